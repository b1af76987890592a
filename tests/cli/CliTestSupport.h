#pragma once
// Shared by the command-line tests that split a job into parts: running the
// program, a small demo job, and what the export left behind.

#include "Obj.DemoJob.h"
#include "TestSupport.h"

#include <QDir>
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

// The JSON summary a part printed last on standard output.
inline QJsonObject Summary(const QString &AOut) {
  const QStringList lines = AOut.trimmed().split(u'\n');
  return QJsonDocument::fromJson(lines.last().toUtf8()).object();
}

} // namespace clitest
