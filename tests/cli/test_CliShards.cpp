// One job made by several machines: zelbo-cli export --shard in the forms a
// Kubernetes Indexed Job and GNU parallel run it, merge, and what goes wrong
// between parts (a bad index, a missing or unfinished part, a job changed
// between parts). The Slurm form runs on a real cluster in test_CliSlurm.

#include "CliTestSupport.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace clitest;

namespace {

constexpr int kParts = 4;

QStringList ShardArgs(const QString &AJob, const QString &AShard) {
  return {QStringLiteral("export"), AJob, QStringLiteral("--shard"), AShard, QStringLiteral("--threads"),
          QStringLiteral("1"), QStringLiteral("--json"), QStringLiteral("--quiet")};
}

// Part K as a Kubernetes Indexed Job runs it: the index in JOB_COMPLETION_INDEX.
QProcess *StartKubernetesPart(const QString &AJob, int AIndex, QObject *AParent) {
  QProcessEnvironment env = PlainEnv();
  env.insert(QStringLiteral("JOB_COMPLETION_INDEX"), QString::number(AIndex));
  auto *p = new QProcess(AParent);
  p->setProcessEnvironment(env);
  p->start(QStringLiteral(ZELBO_CLI_PATH), ShardArgs(AJob, QString::number(kParts)));
  return p;
}

// Part K as the README's GNU parallel line runs it: "--shard {}/4" with {} the index.
QProcess *StartParallelPart(const QString &AJob, int AIndex, QObject *AParent) {
  auto *p = new QProcess(AParent);
  p->setProcessEnvironment(PlainEnv());
  const QString shard = QStringLiteral("{}/%1").arg(kParts).replace(QStringLiteral("{}"), QString::number(AIndex));
  p->start(QStringLiteral(ZELBO_CLI_PATH), ShardArgs(AJob, shard));
  return p;
}

// Runs the started parts to their end; their JSON summaries.
QList<QJsonObject> Finish(const QList<QProcess *> &AParts) {
  QList<QJsonObject> r;
  for (QProcess *p : AParts) {
    EXPECT_TRUE(p->waitForFinished(240000));
    const QString out = QString::fromLocal8Bit(p->readAllStandardOutput());
    EXPECT_EQ(p->exitCode(), 0) << out.toStdString() << p->readAllStandardError().toStdString();
    r << Summary(out);
  }
  return r;
}

QString Merge(const QString &AJob, int AExpectedExit) {
  const TRun r = Cli({QStringLiteral("merge"), AJob}, PlainEnv());
  EXPECT_EQ(r.ExitCode, AExpectedExit) << r.Out.toStdString() << r.Err.toStdString();
  return r.Err;
}

} // namespace

TEST(CliShards, BadPartIndexesAreUsageErrors) {
  struct TCase {
    const char *Shard;
    QList<QPair<const char *, const char *>> Env;
    const char *Says;
  };
  const TCase cases[] = {
      {"4/4", {}, "part index 4 is outside 0 to 3"},
      {"-1/4", {}, "part index -1 is outside 0 to 3"},
      {"0/0", {}, "number of parts must be at least 1"},
      {"0", {{"JOB_COMPLETION_INDEX", "0"}}, "number of parts must be at least 1"},
      {"x/4", {}, "is not a whole number"},
      {"4", {}, "SLURM_ARRAY_TASK_ID or JOB_COMPLETION_INDEX"},
      {"4", {{"SLURM_ARRAY_TASK_ID", "9"}, {"SLURM_ARRAY_TASK_MIN", "5"}}, "part index 4 is outside 0 to 3"},
      {"4", {{"JOB_COMPLETION_INDEX", "7"}}, "part index 7 is outside 0 to 3"},
      {"4", {{"JOB_COMPLETION_INDEX", "two"}}, "JOB_COMPLETION_INDEX is not a whole number"},
  };
  QTemporaryDir dir;
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Shard);
    QProcessEnvironment env = PlainEnv();
    for (const auto &[name, value] : c.Env) env.insert(QLatin1String(name), QLatin1String(value));
    const TRun r = Cli({QStringLiteral("export"), dir.path(), QStringLiteral("--shard"), QLatin1String(c.Shard)}, env);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_TRUE(r.Err.contains(QLatin1String(c.Says))) << r.Err.toStdString();
  }
}

// The four parts, two at a time, make exactly the images of a one-machine
// export, each once, and their merge is its PDF page for page. A rerun of the
// one-machine export after an image was deleted keeps every page.
TEST(CliShards, PartsMakeWhatOneMachineMakes) {
  QTemporaryDir dir;
  const QString job = SmallDemo(dir.path());
  TOneMachine one;
  ASSERT_NO_FATAL_FAILURE(ExportOnOneMachine(job, dir.path(), one));
  const QString &pdf = one.Pdf, &onePdf = one.AsidePdf;
  const QMap<QString, QByteArray> &reference = one.Images;
  const int pages = PdfPages(onePdf);
  ASSERT_GT(pages, 4);

  QObject owner;
  QList<QJsonObject> parts = Finish({StartKubernetesPart(job, 0, &owner), StartKubernetesPart(job, 1, &owner)});
  parts += Finish({StartParallelPart(job, 2, &owner), StartParallelPart(job, 3, &owner)});
  int made = 0, existing = 0;
  QSet<int> indexes;
  for (const QJsonObject &s : parts) {
    EXPECT_TRUE(s.value(QStringLiteral("complete")).toBool());
    EXPECT_EQ(s.value(QStringLiteral("parts")).toInt(), kParts);
    EXPECT_EQ(s.value(QStringLiteral("failed")).toInt(-1), 0);
    made += s.value(QStringLiteral("made")).toInt();
    existing += s.value(QStringLiteral("existing")).toInt();
    indexes.insert(s.value(QStringLiteral("part")).toInt());
  }
  EXPECT_EQ(indexes, QSet<int>({0, 1, 2, 3}));
  EXPECT_EQ(existing, 0);
  const QMap<QString, QByteArray> union_ = Files(one.FolderExport);
  EXPECT_EQ(union_.keys(), reference.keys());
  EXPECT_TRUE(union_ == reference) << "the parts' images are the one machine's, byte for byte";
  EXPECT_EQ(made, one.Made()) << "every image made once";
  EXPECT_FALSE(QFile::exists(pdf)) << "a part never writes the job's PDF";

  Merge(job, 0);
  EXPECT_EQ(PdfPageSizes(pdf), PdfPageSizes(onePdf));
  EXPECT_TRUE(PdfImages(pdf) == PdfImages(onePdf)) << "the same pages in the same order";

  // Rerun without overwriting after one image was deleted: the PDF keeps every page.
  const auto first = std::find_if(reference.keyBegin(), reference.keyEnd(),
                                  [&](const QString &AName) { return !reference.value(AName).isEmpty(); });
  ASSERT_TRUE(QFile::remove(QDir(one.FolderExport).filePath(*first)));
  const TRun again = Cli({QStringLiteral("export"), job, QStringLiteral("--quiet")});
  ASSERT_EQ(again.ExitCode, 0) << again.Err.toStdString();
  EXPECT_TRUE(again.Out.contains(QStringLiteral("1 image(s) made"))) << again.Out.toStdString();
  EXPECT_EQ(PdfPages(pdf), pages);
  EXPECT_EQ(PdfPageSizes(pdf), PdfPageSizes(onePdf));
}

// Merge names every part it cannot join and writes nothing then: parts not
// run, parts made before the job changed, a part killed midway (even when an
// earlier run of it had finished). Its rerun completes it.
TEST(CliShards, MergeNamesMissingStaleAndUnfinishedParts) {
  QTemporaryDir dir;
  const QString job = SmallDemo(dir.path());
  TMatJob names;
  names.FileName = TJobService::JobFile(job);
  QObject owner;
  Finish({StartKubernetesPart(job, 0, &owner), StartKubernetesPart(job, 1, &owner)});
  QString err = Merge(job, 1);
  EXPECT_TRUE(err.contains(QStringLiteral("part 2/4 is missing"))) << err.toStdString();
  EXPECT_TRUE(err.contains(QStringLiteral("part 3/4 is missing"))) << err.toStdString();
  EXPECT_FALSE(err.contains(QStringLiteral("part 0/4"))) << err.toStdString();
  EXPECT_FALSE(QFile::exists(names.PdfFilename()));

  // The job changes between parts: a name in the table.
  QByteArray csv = testsupport::ReadFileBytes(names.FilenameCsv());
  const qsizetype at = csv.indexOf(",individual,");
  ASSERT_GT(at, 0);
  const qsizetype end = csv.indexOf('\n', at);
  csv.insert(end - 1, "x");
  testsupport::WriteFileBytes(names.FilenameCsv(), csv);
  Finish({StartParallelPart(job, 2, &owner), StartParallelPart(job, 3, &owner)});
  err = Merge(job, 1);
  for (int k : {0, 1})
    EXPECT_TRUE(err.contains(QStringLiteral("part %1/4 is older than the job").arg(k))) << err.toStdString();
  for (int k : {2, 3}) EXPECT_FALSE(err.contains(QStringLiteral("part %1/4").arg(k))) << err.toStdString();
  EXPECT_FALSE(QFile::exists(names.PdfFilename()));

  // Part 0 again; part 1 again, killed once it is making images.
  Finish({StartKubernetesPart(job, 0, &owner)});
  auto *dying = new QProcess(&owner);
  QProcessEnvironment env = PlainEnv();
  env.insert(QStringLiteral("JOB_COMPLETION_INDEX"), QStringLiteral("1"));
  dying->setProcessEnvironment(env);
  dying->setReadChannel(QProcess::StandardError);
  // Without --quiet: the progress line shows when images are being made.
  dying->start(QStringLiteral(ZELBO_CLI_PATH), ShardArgs(job, QString::number(kParts)).mid(0, 6));
  QByteArray progress;
  while (!progress.contains('%') && dying->waitForReadyRead(120000)) progress += dying->readAllStandardError();
  ASSERT_TRUE(progress.contains('%')) << "the part began making images";
  dying->kill();
  ASSERT_TRUE(dying->waitForFinished(60000));
  ASSERT_EQ(dying->exitStatus(), QProcess::CrashExit) << "the kill landed while the part ran";
  err = Merge(job, 1);
  EXPECT_TRUE(err.contains(QStringLiteral("part 1/4 is missing or incomplete"))) << err.toStdString();
  EXPECT_FALSE(err.contains(QStringLiteral("part 0/4"))) << err.toStdString();

  const QList<QJsonObject> rerun = Finish({StartKubernetesPart(job, 1, &owner)});
  ASSERT_EQ(rerun.size(), 1);
  EXPECT_TRUE(rerun[0].value(QStringLiteral("complete")).toBool());
  EXPECT_GT(rerun[0].value(QStringLiteral("existing")).toInt(), 0) << "what the killed run made stays";
  Merge(job, 0);
  int pages = 0;
  for (int k = 0; k < kParts; ++k) {
    const QString part = names.PdfFilename().chopped(4) + QStringLiteral(".part-%1-of-4.pdf").arg(k);
    if (QFile::exists(part)) pages += PdfPages(part);
  }
  EXPECT_GT(pages, 0);
  EXPECT_EQ(PdfPages(names.PdfFilename()), pages);
}
