// An export killed with SIGKILL at any moment leaves every image and the PDF
// either as the previous run wrote them or absent, never cut off.

#include "CliTestSupport.h"
#include "Obj.DocTree.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"
#include "TestSupport.h"

#include <QDateTime>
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

using clitest::Files;
using clitest::PdfPages;

namespace {

// Unlike clitest::Cli, returns only the exit code and runs with the inherited environment.
int Cli(const QStringList &AArgs) {
  QProcess p;
  p.start(QStringLiteral(ZELBO_CLI_PATH), AArgs);
  EXPECT_TRUE(p.waitForFinished(240000));
  return p.exitCode();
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
  // Twelve individual rows, each with its own photo whose hue steps by 30, so every exported image
  // has different bytes.
  QStringList csv{QStringLiteral("album,Type,Access Code,Barcode,photo,photo_id,Firstname")};
  constexpr int kPeople = 12;
  for (int i = 0; i < kPeople; ++i) {
    csv << QStringLiteral("A,individual,K%1,%1,p%1.jpg,%1,Name %1").arg(i);
    QImage photo(300, 400, QImage::Format_RGB32);
    photo.fill(QColor::fromHsv(i * 30, 200, 200));
    ASSERT_TRUE(photo.save(names.MakeImportFilename(QStringLiteral("p%1.jpg").arg(i), QString::number(i)), "JPG"));
  }
  // Rows end in CRLF, including a final CRLF after the last row.
  testsupport::WriteFileBytes(names.FilenameCsv(), csv.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
  {
    // The template is a 600 × 800 page with the person's photo in the top 700 units and the first
    // name in the bottom 100.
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
  // Exit code 0 only says the run ended normally; the size and page checks below confirm that one
  // image per person and a 12-page PDF were made.
  ASSERT_EQ(Cli(exportArgs), 0);
  const QString exportFolder = job + QStringLiteral("/Export");
  const QMap<QString, QByteArray> reference = Files(exportFolder);
  ASSERT_EQ(reference.size(), kPeople);
  const QString pdf = names.PdfFilename();
  ASSERT_EQ(PdfPages(pdf), kPeople);

  // Runs whose kill came while images were still being made: some files of
  // the run written, others not yet.
  int midway = 0;
  // Each run starts with every export file backdated one day, so a modification time more than 60
  // seconds after this moment marks a file that the run rewrote.
  const QDateTime before = QDateTime::currentDateTimeUtc().addDays(-1);
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    for (const QString &name : reference.keys()) {
      QFile f(exportFolder + u'/' + name);
      // The file is opened first because setFileTime works only on an open file.
      ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(before, QFileDevice::FileModificationTime));
    }
    QProcess p;
    p.start(QStringLiteral(ZELBO_CLI_PATH), exportArgs);
    p.setReadChannel(QProcess::StandardError);
    // Kill somewhere within the run, once it is making images.
    QByteArray err;
    while (!err.contains('%') && p.waitForReadyRead(120000)) err += p.readAllStandardError();
    ASSERT_TRUE(err.contains('%')) << "the export began making images";
    // A random delay from 0 to 199,999 microseconds, so the kill falls at a different point of
    // each run.
    QThread::usleep(QRandomGenerator::global()->bounded(200000));
    p.kill();
    ASSERT_TRUE(p.waitForFinished(60000));
    // A run counts as killed only when it ended by crash and its standard output holds no
    // "Preparing of".
    const bool killed = p.exitStatus() == QProcess::CrashExit && !p.readAllStandardOutput().contains("Preparing of");
    int rewritten = 0;
    for (const QString &name : reference.keys())
      rewritten += QFileInfo(exportFolder + u'/' + name).lastModified() > before.addSecs(60) ? 1 : 0;
    // Only killed runs that left at least one of the twelve files unrewritten count towards the
    // midway check below.
    if (killed && rewritten < kPeople) ++midway;

    for (auto it = reference.cbegin(); it != reference.cend(); ++it) {
      const QString file = exportFolder + u'/' + it.key();
      if (QFile::exists(file)) {
        // A file may be missing, but any file that exists must hold exactly the reference bytes.
        EXPECT_EQ(testsupport::ReadFileBytes(file), it.value()) << it.key().toStdString();
      }
    }
    // Anything else in the folder is an unfinished temporary file, never a name of the export.
    for (const QString &name : QDir(exportFolder).entryList(QDir::Files))
      if (!reference.contains(name)) {
        // An extra file passes only if its name is a reference name followed by a dot and more
        // characters.
        EXPECT_TRUE(std::any_of(reference.keyBegin(), reference.keyEnd(),
                                [&](const QString &ARef) { return name.startsWith(ARef + u'.'); }))
            << name.toStdString();
      }
    // The PDF must still open with all 12 pages after every kill.
    EXPECT_EQ(PdfPages(pdf), kPeople) << "the PDF is the last whole one";
    // Ends the loop at the first failing iteration, so one fault is not reported for each of the
    // remaining runs.
    if (HasFailure()) break;
  }
  // At least 3 of the 10 kills must have come midway, or the checks above would say little about
  // interrupted writes.
  EXPECT_GE(midway, 3) << "the kills landed while the export was making images";
}
