// Joining the PDF parts of a job made on several machines: 2,000 pages in
// four parts, each page an encoded image copied as it is (goal: within 10 s).
//
// bench_shards [--pages N] (default 2000) plus Google Benchmark's options.

#include "BenchSupport.h"
#include "Obj.ExportPlan.h"
#include "Obj.MatJob.h"
#include "Obj.OutputImage.h"
#include "Obj.PdfParts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

int gPages = 2000;
constexpr int kParts = 4;

// A job folder with its four parts, pages of an ID card (1013 x 638) photo
// at print quality.
struct TPartsJob {
  TPartsJob() {
    Job.FileName = Dir.filePath(QStringLiteral("Job.ZelboJob"));
    Fingerprint = TExportPlan::Make(Job).Fingerprint(Job);
    const TPdfPage page = TPdfPage::Encode(TDemoJob::MakePhoto(1013, 638, 7, QStringLiteral("Card")), true);
    for (int k = 0; k < kParts; ++k) {
      TPdfOutput part(TPdfParts::PartPdf(Job, k, kParts));
      const int pages = gPages / kParts + (k < gPages % kParts ? 1 : 0);
      for (int i = 0; i < pages; ++i) part.AddPage(page);
      part.Finish();
      TPdfParts::TRecord record;
      record.Index = k;
      record.Count = kParts;
      record.Fingerprint = Fingerprint;
      record.Pages = pages;
      TPdfParts::WriteRecord(Job, record);
    }
    PageBytes = page.Colour.size();
  }
  QTemporaryDir Dir;
  TMatJob Job;
  QByteArray Fingerprint;
  qint64 PageBytes = 0;
};

void BM_MergeParts(benchmark::State &AState) {
  TPartsJob job;
  for (auto _ : AState) {
    const TPdfParts::TMergeResult r = TPdfParts::Merge(job.Job, job.Fingerprint, 0);
    if (r.Pages != gPages) AState.SkipWithError("the merge lost pages");
  }
  AState.counters["pages"] = gPages;
  AState.counters["page_kB"] = double(job.PageBytes) / 1024;
  AState.counters["pdf_MB"] = double(QFileInfo(job.Job.PdfFilename()).size()) / 1e6;
}
BENCHMARK(BM_MergeParts)->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--pages") == 0) gPages = std::max(kParts, std::atoi(argv[i + 1]));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
