// An export killed with SIGKILL at any moment leaves every image and the PDF
// either as the previous run wrote them or absent, never cut off.

#include "Obj.DocTree.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

int Cli(const QStringList &AArgs) {
  QProcess p;
  p.start(QStringLiteral(ZELBO_CLI_PATH), AArgs);
  EXPECT_TRUE(p.waitForFinished(240000));
  return p.exitCode();
}

int PdfPages(const QString &AFile) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {AFile});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return -1;
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QMap<QString, QByteArray> Files(const QString &AFolder) {
  QMap<QString, QByteArray> r;
  for (const QFileInfo &fi : QDir(AFolder).entryInfoList(QDir::Files))
    r.insert(fi.fileName(), testsupport::ReadFileBytes(fi.filePath()));
  return r;
}

} // namespace

TEST(CliCrashSafety, ExportKilledAtRandomMomentsLeavesWholeFiles) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_EQ(Cli({QStringLiteral("job"), QStringLiteral("new"), dir.path(), QStringLiteral("Kill")}), 0);
  const QString job = dir.filePath(QStringLiteral("Kill"));
  TMatJob names;
  names.FileName = TJobService::JobFile(job);
  QDir().mkpath(names.FolderImport());
  QStringList csv{QStringLiteral("album,Type,Access Code,Barcode,photo,photo_id,Firstname")};
  constexpr int kPeople = 12;
  for (int i = 0; i < kPeople; ++i) {
    csv << QStringLiteral("A,individual,K%1,%1,p%1.jpg,%1,Name %1").arg(i);
    QImage photo(300, 400, QImage::Format_RGB32);
    photo.fill(QColor::fromHsv(i * 30, 200, 200));
    ASSERT_TRUE(photo.save(names.MakeImportFilename(QStringLiteral("p%1.jpg").arg(i), QString::number(i)), "JPG"));
  }
  testsupport::WriteFileBytes(names.FilenameCsv(), csv.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
  {
    TDocTree doc;
    doc.ClearWithNewPage();
    doc.Page()->Data()->SizeX = 600;
    doc.Page()->Data()->SizeY = 800;
    PDocNode image = doc.InsertItem(TDocItemKind::Image, false);
    image->Data()->Filename = QStringLiteral("[IndivPhotoLoop]");
    image->Data()->SetBoundsRect({0, 0, 600, 700});
    PDocNode text = doc.InsertItem(TDocItemKind::Text, false);
    text->Data()->Text = QStringLiteral("[Firstname]");
    text->Data()->SetBoundsRect({0, 700, 600, 800});
    doc.SaveToFile(dir.filePath(QStringLiteral("Card.ZLayout")));
  }
  ASSERT_EQ(Cli({QStringLiteral("job"), QStringLiteral("add-template"), job, dir.filePath(QStringLiteral("Card.ZLayout"))}), 0);

  // The reference: a whole run. Every later run writes the same bytes.
  const QStringList exportArgs{QStringLiteral("export"), job, QStringLiteral("--overwrite"), QStringLiteral("--threads"),
                               QStringLiteral("2")};
  ASSERT_EQ(Cli(exportArgs), 0);
  const QString exportFolder = job + QStringLiteral("/Export");
  const QMap<QString, QByteArray> reference = Files(exportFolder);
  ASSERT_EQ(reference.size(), kPeople);
  const QString pdf = names.PdfFilename();
  ASSERT_EQ(PdfPages(pdf), kPeople);

  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    QProcess p;
    p.start(QStringLiteral(ZELBO_CLI_PATH), exportArgs);
    p.setReadChannel(QProcess::StandardError);
    // Kill somewhere within the run, once it is making images.
    QByteArray err;
    while (!err.contains('%') && p.waitForReadyRead(120000)) err += p.readAllStandardError();
    QThread::usleep(QRandomGenerator::global()->bounded(300000));
    p.kill();
    ASSERT_TRUE(p.waitForFinished(60000));

    for (auto it = reference.cbegin(); it != reference.cend(); ++it) {
      const QString file = exportFolder + u'/' + it.key();
      if (QFile::exists(file)) EXPECT_EQ(testsupport::ReadFileBytes(file), it.value()) << it.key().toStdString();
    }
    // Anything else in the folder is an unfinished temporary file, never a name of the export.
    for (const QString &name : QDir(exportFolder).entryList(QDir::Files))
      if (!reference.contains(name))
        EXPECT_TRUE(std::any_of(reference.keyBegin(), reference.keyEnd(),
                                [&](const QString &ARef) { return name.startsWith(ARef + u'.'); }))
            << name.toStdString();
    EXPECT_EQ(PdfPages(pdf), kPeople) << "the PDF is the last whole one";
    if (HasFailure()) break;
  }
}
