// A job of N CSV rows (100 rows per album: 2 group photos and 49 people with
// 2 photos each, about 250 bytes per row): opening it (job file, CSV and
// filtered lists), counting every combination of a template that loops over
// group and individual photos, and saving it unchanged. All three must grow
// linearly with the rows.

#include "Obj.JobService.h"
#include "Obj.MatJob.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

constexpr int kRowsPerAlbum = 100;

QString MakeCsv(int ARows) {
  QStringList lines{QStringLiteral("album,Type,Access Code,photo,photo_id,Firstname,Lastname,Birthdate,Institution,"
                                   "Group,Barcode,Email,Street,City,Notes")};
  lines.reserve(ARows + 1);
  for (int r = 0; r < ARows; ++r) {
    const int album = r / kRowsPerAlbum;
    const int inAlbum = r % kRowsPerAlbum;
    const bool group = inAlbum < 2;
    const int person = (inAlbum - 2) / 2;
    const QString code = group ? QString() : QStringLiteral("AC%1-%2").arg(album, 4, 10, QLatin1Char('0')).arg(person);
    lines << QStringLiteral("Class %1,%2,%3,IMG_%4.jpg,%5,Firstname%6,\"Lastname, %6\",2012-03-04,Primary School "
                            "Northfield,Class %1,%7,someone%6@example.org,Long Street %6,Sometown,\"Note %8 about "
                            "the photo \"\"as taken\"\" on the day, kept for the album\"")
                 .arg(album)
                 .arg(group ? QStringLiteral("group") : QStringLiteral("individual"))
                 .arg(code)
                 .arg(r, 6, 10, QLatin1Char('0'))
                 .arg(900000 + r)
                 .arg(person)
                 .arg(4000000000LL + r)
                 .arg(QString(40, QLatin1Char('x')));
  }
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// The folder of a generated job of ARows rows; made once per size.
QString JobFolder(int ARows) {
  static std::map<int, std::unique_ptr<QTemporaryDir>> dirs;
  auto &dir = dirs[ARows];
  if (!dir) {
    dir = std::make_unique<QTemporaryDir>();
    TMatJob job;
    job.FileName = TJobService::JobFile(dir->path());
    TJobService::SetNewJobDefaults(job);
    const int t = job.TmpList.AddTemplate(QStringLiteral("Class.ZLayout"), true);
    job.TmpList.SetAsStr(t, QStringLiteral("Filename=Class.ZLayout,OutputFormat=.jpg,OutputImageType=individual"));
    job.CsvList.LoadFromString(MakeCsv(ARows));
    job.SaveToFile();
    job.SaveCsvFile();
  }
  return dir->path();
}

void Open(TMatJob &AJob, const QString &AFolder) {
  TJobService::LoadJob(AJob, AFolder);
  TJobService::InitLists(AJob);
}

void Finish(benchmark::State &AState) {
  AState.SetItemsProcessed(AState.iterations() * AState.range(0));
  AState.SetComplexityN(AState.range(0));
}

} // namespace

static void BM_JobOpen(benchmark::State &state) {
  const QString folder = JobFolder(int(state.range(0)));
  for (auto _ : state) {
    TMatJob job;
    Open(job, folder);
    benchmark::DoNotOptimize(job.Lists.GroupList.Count());
  }
  Finish(state);
}

static void BM_JobCountBothLoops(benchmark::State &state) {
  TMatJob job;
  Open(job, JobFolder(int(state.range(0))));
  int count = 0;
  for (auto _ : state) {
    count = job.Lists.Count();
    benchmark::DoNotOptimize(count);
  }
  // Per album: 2 group photos x 49 people x 2 photos.
  state.counters["combinations"] = count;
  Finish(state);
}

static void BM_JobSaveUnchanged(benchmark::State &state) {
  TMatJob job;
  Open(job, JobFolder(int(state.range(0))));
  job.Lists.Count();
  for (auto _ : state) {
    job.SaveToFile();
    job.SaveCsvFile();
  }
  Finish(state);
}

#define ZELBO_JOB_SIZES Arg(5000)->Arg(10000)->Arg(20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond)

BENCHMARK(BM_JobOpen)->ZELBO_JOB_SIZES;
BENCHMARK(BM_JobCountBothLoops)->ZELBO_JOB_SIZES;
BENCHMARK(BM_JobSaveUnchanged)->ZELBO_JOB_SIZES;

BENCHMARK_MAIN();
