#pragma once
// Shared by the command-line tests that split a job into parts: running the
// program, a small demo job, and what the export left behind.

#include "Obj.DemoJob.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace clitest {

struct TRun {
  int ExitCode = -1;
  QString Out;
  QString Err;
};

inline TRun Cli(const QStringList &AArgs, const QProcessEnvironment &AEnv = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(AEnv);
  p.start(QStringLiteral(ZELBO_CLI_PATH), AArgs);
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(240000)) << AArgs.join(u' ').toStdString();
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
          QString::fromLocal8Bit(p.readAllStandardError())};
}

// The environment without any scheduler's part index.
inline QProcessEnvironment PlainEnv() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char *name : {"SLURM_ARRAY_TASK_ID", "SLURM_ARRAY_TASK_MIN", "JOB_COMPLETION_INDEX"})
    env.remove(QLatin1String(name));
  return env;
}

// The demo job, small: two templates over three albums of three people.
inline QString SmallDemo(const QString &AWorkDir) {
  TDemoJob::TOptions o;
  o.Albums = 3;
  o.PeoplePerAlbum = 3;
  o.PhotosPerPerson = 1;
  o.GroupPhotoSize = {600, 400};
  o.IndivPhotoSize = {200, 300};
  return TDemoJob::Create(AWorkDir, o);
}

inline QMap<QString, QByteArray> Files(const QString &AFolder) {
  QMap<QString, QByteArray> r;
  for (const QFileInfo &fi : QDir(AFolder).entryInfoList(QDir::Files))
    r.insert(fi.fileName(), testsupport::ReadFileBytes(fi.filePath()));
  return r;
}

inline int PdfPages(const QString &AFile) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {AFile});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return -1;
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The page images of a PDF as it holds them (pdfimages -all), in page order.
inline QList<QByteArray> PdfImages(const QString &APdf) {
  QTemporaryDir dir;
  QProcess p;
  p.start(QStringLiteral("pdfimages"), {QStringLiteral("-all"), APdf, dir.filePath(QStringLiteral("img"))});
  EXPECT_TRUE(p.waitForFinished(120000));
  EXPECT_EQ(p.exitCode(), 0) << "pdfimages " << APdf.toStdString();
  return Files(dir.path()).values();
}

// The page sizes of a PDF, in order.
inline QStringList PdfPageSizes(const QString &APdf) {
  const int pages = PdfPages(APdf);
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                      QString::number(pages), APdf});
  EXPECT_TRUE(p.waitForFinished(60000));
  QStringList r;
  auto it = QRegularExpression(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+ x [\\d.]+)"))
                .globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
  while (it.hasNext()) r << it.next().captured(1);
  return r;
}

// A one-machine export of a job, put aside as what the parts must make: the
// images and PDF names depend on the job folder, so the parts write to the
// same places, and the reference leaves them empty.
struct TOneMachine {
  QString Pdf;          // the job's PDF, which a merge of the parts writes
  QString FolderExport; // the job's image folder, removed after reading
  QString AsidePdf;     // the one machine's PDF, moved out of the way
  QMap<QString, QByteArray> Images;
  // Images with content: a skipped combination leaves an empty file.
  int Made() const {
    int r = 0;
    for (const QByteArray &bytes : Images) r += bytes.isEmpty() ? 0 : 1;
    return r;
  }
};

// Use under ASSERT_NO_FATAL_FAILURE; AAsideFolder takes the PDF as one.pdf.
inline void ExportOnOneMachine(const QString &AJob, const QString &AAsideFolder, TOneMachine &AResult) {
  TMatJob names;
  names.FileName = TJobService::JobFile(AJob);
  AResult.Pdf = names.PdfFilename();
  AResult.FolderExport = names.FolderExport();
  const TRun whole = Cli({QStringLiteral("export"), AJob, QStringLiteral("--threads"), QStringLiteral("2"),
                          QStringLiteral("--quiet")});
  ASSERT_EQ(whole.ExitCode, 0) << whole.Err.toStdString();
  AResult.Images = Files(AResult.FolderExport);
  ASSERT_GT(AResult.Made(), 0);
  AResult.AsidePdf = QDir(AAsideFolder).filePath(QStringLiteral("one.pdf"));
  ASSERT_TRUE(QFile::rename(AResult.Pdf, AResult.AsidePdf));
  ASSERT_TRUE(QDir(AResult.FolderExport).removeRecursively());
}

// The JSON summary a part printed last on standard output.
inline QJsonObject Summary(const QString &AOut) {
  const QStringList lines = AOut.trimmed().split(u'\n');
  return QJsonDocument::fromJson(lines.last().toUtf8()).object();
}

} // namespace clitest
