// The export's memory budget as a user meets it: a job of large pages runs
// with fewer workers and its peak stays within the budget, and a page no
// worker can make within it ends the run with a message before any image.

#include "Obj.DocTree.h"
#include "Obj.MatJob.h"
#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct TMeasuredRun {
  int ExitCode = -1;
  QString Out;
  QString Err;
  qint64 PeakKb = 0; // the child's own peak resident memory
};

// Runs zelbo-cli as a child of its own, so that its peak is not mixed with
// other children's. ASan's quarantine is kept small: freed pages it holds
// back are no memory the program uses.
TMeasuredRun CliMeasured(const QStringList &AArgs, const QTemporaryDir &ADir) {
  const QByteArray outFile = ADir.filePath(QStringLiteral("cli.out")).toLocal8Bit();
  const QByteArray errFile = ADir.filePath(QStringLiteral("cli.err")).toLocal8Bit();
  QList<QByteArray> args{QByteArray(ZELBO_CLI_PATH)};
  for (const QString &a : AArgs) args << a.toLocal8Bit();
  std::vector<char *> argv;
  for (QByteArray &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Made before the fork: the child of a program with threads only execs.
  QByteArray asan = qgetenv("ASAN_OPTIONS");
  asan = "ASAN_OPTIONS=" + asan + (asan.isEmpty() ? "" : ":") + "quarantine_size_mb=4";
  QList<QByteArray> env{asan};
  for (char **e = environ; *e; ++e)
    if (!QByteArray(*e).startsWith("ASAN_OPTIONS=")) env << QByteArray(*e);
  std::vector<char *> envp;
  for (QByteArray &e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  TMeasuredRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  EXPECT_GT(pid, 0);
  if (pid <= 0) return run;
  int status = 0;
  rusage usage{};
  EXPECT_EQ(wait4(pid, &status, 0, &usage), pid);
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.PeakKb = usage.ru_maxrss;
  run.Out = QString::fromLocal8Bit(testsupport::ReadFileBytes(QString::fromLocal8Bit(outFile)));
  run.Err = QString::fromLocal8Bit(testsupport::ReadFileBytes(QString::fromLocal8Bit(errFile)));
  return run;
}

int Cli(const QStringList &AArgs) {
  QProcess p;
  p.start(QStringLiteral(ZELBO_CLI_PATH), AArgs);
  EXPECT_TRUE(p.waitForFinished(240000));
  return p.exitCode();
}

// A template whose page is one image item showing the person's photo.
void SavePhotoPage(const QString &AFile, float AWidth, float AHeight) {
  TDocTree doc;
  doc.ClearWithNewPage();
  doc.Page()->Data()->SizeX = AWidth;
  doc.Page()->Data()->SizeY = AHeight;
  PDocNode i = doc.InsertItem(TDocItemKind::Image, false);
  i->Data()->Filename = QStringLiteral("[IndivPhotoLoop]");
  i->Data()->SetBoundsRect({0, 0, AWidth, AHeight});
  doc.SaveToFile(AFile);
}

// A job of four people with 4000 × 4000 photos and the template ALayout.
QString MakeJob(const QTemporaryDir &ADir, const QString &AName, const QString &ALayout) {
  EXPECT_EQ(Cli({QStringLiteral("job"), QStringLiteral("new"), ADir.path(), AName}), 0);
  const QString job = ADir.filePath(AName);
  TMatJob names;
  names.FileName = job + QStringLiteral("/Job.ZelboJob");
  QDir().mkpath(names.FolderImport());
  QByteArray csv = "album,Type,Access Code,Barcode,photo,photo_id\r\n";
  QImage photo(4000, 4000, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y) {
    QRgb *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
    for (int x = 0; x < photo.width(); ++x) line[x] = qRgb(x / 16, y / 16, (x + y) / 32);
  }
  for (int n = 1; n <= 4; ++n) {
    const QString name = QStringLiteral("p%1.jpg").arg(n);
    csv += QStringLiteral("A,individual,K%1,55%1,%2,%1\r\n").arg(n).arg(name).toUtf8();
    EXPECT_TRUE(photo.save(names.MakeImportFilename(name, QString::number(n)), "JPG", 70));
  }
  testsupport::WriteFileBytes(names.FilenameCsv(), csv);
  EXPECT_EQ(Cli({QStringLiteral("job"), QStringLiteral("add-template"), job, ALayout}), 0);
  return job;
}

} // namespace

TEST(CliMemory, LargePagesGetFewerWorkersAndStayWithinTheBudget) {
  QTemporaryDir dir;
  const QString small = dir.filePath(QStringLiteral("Small.ZLayout"));
  const QString large = dir.filePath(QStringLiteral("Large.ZLayout"));
  SavePhotoPage(small, 100, 100);
  SavePhotoPage(large, 2000, 2000);
  const QString smallJob = MakeJob(dir, QStringLiteral("S"), small);
  const QString largeJob = MakeJob(dir, QStringLiteral("L"), large);

  // The same photos on small pages: what the program needs besides its images.
  const TMeasuredRun base = CliMeasured({QStringLiteral("export"), smallJob, QStringLiteral("--threads"),
                                         QStringLiteral("2"), QStringLiteral("--quiet")},
                                        dir);
  ASSERT_EQ(base.ExitCode, 0) << base.Err.toStdString();
  EXPECT_FALSE(base.Out.contains(QStringLiteral("workers used"))) << base.Out.toStdString();

  // A worker's pages of 2000 × 2000 with their photo are estimated at about
  // 120 MB: two would not fit 200 MB.
  const int budgetMb = 200;
  const TMeasuredRun run =
      CliMeasured({QStringLiteral("export"), largeJob, QStringLiteral("--threads"), QStringLiteral("2"),
                   QStringLiteral("--memory-budget"), QString::number(budgetMb), QStringLiteral("--quiet")},
                  dir);
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_TRUE(run.Out.contains(QStringLiteral("4 image(s) made"))) << run.Out.toStdString();
  EXPECT_TRUE(run.Out.contains(QStringLiteral("1 of 2 workers used"))) << run.Out.toStdString();
  EXPECT_EQ(QDir(largeJob + QStringLiteral("/Export")).entryList(QDir::Files).size(), 4);
  EXPECT_LE(run.PeakKb - base.PeakKb, qint64(budgetMb) * 1024)
      << "peak " << run.PeakKb << " kB, without large pages " << base.PeakKb << " kB";
}

TEST(CliMemory, PageBeyondTheBudgetEndsTheExportWithAMessage) {
  QTemporaryDir dir;
  const QString layout = dir.filePath(QStringLiteral("Huge.ZLayout"));
  // The largest bitmap a page gets: 1 GiB for the page alone.
  SavePhotoPage(layout, 16384, 16384);
  const QString job = MakeJob(dir, QStringLiteral("H"), layout);

  const TMeasuredRun run = CliMeasured({QStringLiteral("export"), job, QStringLiteral("--quiet")}, dir);
  EXPECT_EQ(run.ExitCode, 1) << run.Out.toStdString();
  EXPECT_TRUE(run.Err.contains(QStringLiteral("Cannot export the template \"%1/Huge.ZLayout\"").arg(job)))
      << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(QStringLiteral("16384 × 16384 pixels"))) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(QStringLiteral("memory budget of 1792 MB"))) << run.Err.toStdString();
  EXPECT_TRUE(QDir(job + QStringLiteral("/Export")).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(QDir(job).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
  // Refused before any page was made: far below the gigabyte one page takes.
  EXPECT_LT(run.PeakKb, 512 * 1024);
}
