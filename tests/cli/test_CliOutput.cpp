// The output commands of zelbo-cli run as a user runs them: a job made with
// "job new" and "job add-template", exported twice, a template rendered with
// placeholder values and a comment, the demo job, and Ctrl+C during an export.

#include "CliTestSupport.h"
#include "Obj.DocTree.h"
#include "Obj.MatJob.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// Result of one CLI run: the exit code and the whole of stdout and stderr, decoded from the local
// 8-bit encoding.
struct TRun {
  int ExitCode;
  QString Out;
  QString Err;
};

// Starts the binary at ZELBO_CLI_PATH and waits up to 240 s; a timeout fails the test through
// EXPECT_TRUE but still returns whatever was captured. ZELBO_DOCUMENTS is added to the inherited
// environment only when ADocuments is non-empty; otherwise the child gets the test's environment
// unchanged.
TRun Cli(const QStringList &AArgs, const QString &ADocuments = QString()) {
  QProcess p;
  if (!ADocuments.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZELBO_DOCUMENTS"), ADocuments);
    p.setProcessEnvironment(env);
  }
  p.start(QStringLiteral(ZELBO_CLI_PATH), AArgs);
  EXPECT_TRUE(p.waitForFinished(240000));
  return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
          QString::fromLocal8Bit(p.readAllStandardError())};
}

// Runs the external exiftool on the file; -s3 prints the bare UserComment value, so the trimmed
// output can be compared directly with the text given to render's --comment.
QString Exif(const QString &AFile) {
  QProcess p;
  p.start(QStringLiteral("exiftool"), {QStringLiteral("-s3"), QStringLiteral("-UserComment"), AFile});
  EXPECT_TRUE(p.waitForFinished(60000));
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Builds a 120 by 80 page: an image item filling the left half with a placeholder as its file
// name, and a red-filled text item on the right half holding the Firstname placeholder. The tests
// below expect every rendered or exported image at exactly this page size.
void SaveTemplate(const QString &AFile) {
  TDocTree doc;
  doc.ClearWithNewPage();
  doc.Page()->Data()->SizeX = 120;
  doc.Page()->Data()->SizeY = 80;
  PDocNode i = doc.InsertItem(TDocItemKind::Image, false);
  i->Data()->Filename = QStringLiteral("[IndivPhotoLoop]");
  i->Data()->SetBoundsRect({0, 0, 60, 80});
  PDocNode t = doc.InsertItem(TDocItemKind::Text, false);
  t->Data()->Text = QStringLiteral("[Firstname]");
  t->Data()->SetBoundsRect({60, 0, 120, 80});
  t->Data()->Fill.Color = 0xFFFF0000u;
  doc.SaveToFile(AFile);
}

// The template's last item line cut short, as an interrupted copy leaves it.
void CutLastItem(const QString &AFile) {
  // A failed assertion here returns from this helper only, not from the calling test.
  QByteArray bytes = testsupport::ReadFileBytes(AFile);
  // Position of the newline before the last record that starts with "ID=", i.e. the last item;
  // keeping 40 bytes past it leaves that record incomplete.
  const qsizetype lastLine = bytes.lastIndexOf("\nID=");
  ASSERT_GT(lastLine, 0);
  bytes.truncate(lastLine + 40);
  testsupport::WriteFileBytes(AFile, bytes);
}

} // namespace

// Each of three damages to the job's copy of the template (cut last item, unknown version tag,
// empty file) must make export exit 1 with a message naming the template and write no image or
// PDF, and must make render of the same file exit 1 without creating its output.
TEST(CliOutput, DamagedTemplateEndsExportAndRenderWithoutImages) {
  QTemporaryDir dir;
  TRun r = Cli({QStringLiteral("job"), QStringLiteral("new"), dir.path(), QStringLiteral("J")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  const QString job = dir.filePath(QStringLiteral("J"));
  TMatJob names;
  names.FileName = job + QStringLiteral("/Job.ZelboJob");
  // Import folder and CSV name come from TMatJob's own path rules, so the files land where the CLI
  // looks for them.
  QDir().mkpath(names.FolderImport());
  testsupport::WriteFileBytes(names.FilenameCsv(), "album,Type,Access Code,Barcode,photo,photo_id,Firstname\r\n"
                                                   "A,individual,K1,555,dan.jpg,1,Dan\r\n");
  QImage photo(30, 40, QImage::Format_RGB32);
  photo.fill(Qt::darkCyan);
  // The photo is stored under the name MakeImportFilename derives from the CSV's photo file name
  // and photo id.
  ASSERT_TRUE(photo.save(names.MakeImportFilename(QStringLiteral("dan.jpg"), QStringLiteral("1")), "JPG"));
  SaveTemplate(dir.filePath(QStringLiteral("Card.ZLayout")));
  // add-template copies the template into the job folder; jobTemplate below is that copy, which
  // the loop damages.
  ASSERT_EQ(Cli({QStringLiteral("job"), QStringLiteral("add-template"), job, dir.filePath(QStringLiteral("Card.ZLayout"))}).ExitCode, 0);

  const QString jobTemplate = job + QStringLiteral("/Card.ZLayout");
  // The intact bytes are kept so each pass of the loop can start from an undamaged template.
  const QByteArray good = testsupport::ReadFileBytes(jobTemplate);
  QByteArray wrongVersion = good;
  // Only the version tag changes, so any failure in this case comes from the version alone.
  wrongVersion.replace("Version=ZLayout_v2", "Version=ZLayout_v7");
  // Each case pairs a damaging action with text the error must also contain; an empty reason adds
  // no requirement, since every string contains the empty string.
  for (const auto &[damage, reason] : std::initializer_list<std::pair<std::function<void()>, QString>>{
           {[&] { CutLastItem(jobTemplate); }, QString()},
           {[&] { testsupport::WriteFileBytes(jobTemplate, wrongVersion); }, QStringLiteral("ZLayout_v7")},
           {[&] { testsupport::WriteFileBytes(jobTemplate, QByteArray()); }, QString()}}) {
    // Restoring first keeps the cases independent; CutLastItem on an already cut file would cut a
    // different record.
    testsupport::WriteFileBytes(jobTemplate, good);
    damage();
    r = Cli({QStringLiteral("export"), job});
    EXPECT_EQ(r.ExitCode, 1) << r.Out.toStdString();
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Cannot read the template \"%1\"").arg(jobTemplate))) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(reason)) << r.Err.toStdString();
    // Neither the Export folder nor the job folder may gain output from a failed export.
    EXPECT_TRUE(QDir(job + QStringLiteral("/Export")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(job).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());

    const QString out = dir.filePath(QStringLiteral("out.png"));
    r = Cli({QStringLiteral("render"), jobTemplate, QStringLiteral("-o"), out});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Cannot read the template"))) << r.Err.toStdString();
    // A failed render must not leave a partial output file behind.
    EXPECT_FALSE(QFile::exists(out));
  }
}

TEST(CliOutput, TemplateNestedTooDeepIsRefusedNotRendered) {
  // Each rectangle the child of the one before: beyond what the renderer
  // nests, so the render ends with a message instead of a stack overflow.
  QTemporaryDir dir;
  // One record per line: %1 is the item's ID and %2 its ParentID.
  const QString pattern = QStringLiteral(
      "ID=%1,ParentID=%2,Kind=Rectangle,Caption=R,EditLevel=0,IsVisible=True,IsLocked=False,PosX=0,PosY=0,"
      "SizeX=1,SizeY=1,RotationAngle=0,Opacity=1,Fill=Angle=0,\"Stroke=Angle=0,Thickness=1\","
      "\"Corners=RadiusX=0,RadiusY=0\",\"TextSettings=Size=1,WordWrap=False\"\r\n");
  // The page record is made from the same pattern: Kind becomes Page with a DPI, the size becomes
  // 50 by 50, ID 0 and ParentID -1.
  QString text = QStringLiteral("Version=ZLayout_v2\r\n") +
                 QString(pattern).replace(QStringLiteral("Kind=Rectangle"), QStringLiteral("Kind=Page,DPI=300"))
                     .replace(QStringLiteral("SizeX=1,SizeY=1"), QStringLiteral("SizeX=50,SizeY=50"))
                     .arg(0)
                     .arg(-1);
  // Rectangle i has rectangle i-1 as parent, so rectangle 3000 lies 3000 levels below the page,
  // well past the 1000 levels the expected message names.
  for (int i = 1; i <= 3000; ++i) text += pattern.arg(i).arg(i - 1);
  const QString layout = dir.filePath(QStringLiteral("Deep.ZLayout"));
  testsupport::WriteFileBytes(layout, text.toUtf8() + QByteArray(1, '\0'));
  const QString out = dir.filePath(QStringLiteral("out.png"));
  const TRun r = Cli({QStringLiteral("render"), layout, QStringLiteral("-o"), out});
  EXPECT_EQ(r.ExitCode, 1) << r.Err.toStdString();
  EXPECT_TRUE(r.Err.contains(QStringLiteral("nested deeper than 1000 levels"))) << r.Err.toStdString();
  EXPECT_FALSE(QFile::exists(out));
}

TEST(CliOutput, JobNewAddTemplateExportAndExportAgain) {
  QTemporaryDir dir;
  // The name has surrounding spaces plus ':' and '/'; the expected folder below shows the spaces
  // trimmed and both characters turned into '_'.
  TRun r = Cli({QStringLiteral("job"), QStringLiteral("new"), dir.path(), QStringLiteral(" 2026-12-13 A:B/C ")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  const QString job = dir.filePath(QStringLiteral("2026-12-13 A_B_C"));
  // job new prints the path of the created job folder on stdout.
  EXPECT_EQ(r.Out.trimmed(), job);
  // With SkipIfImageMissing on, the row whose photo is missing is skipped in the export instead of
  // failing it.
  EXPECT_TRUE(testsupport::ReadFileBytes(job + QStringLiteral("/Job.ZelboJob")).contains("SkipIfImageMissing=True"));
  // A second "job new" of the name never replaces the job; dots are no job name.
  EXPECT_EQ(Cli({QStringLiteral("job"), QStringLiteral("new"), dir.path(), QStringLiteral("2026-12-13 A:B/C")}).ExitCode, 1);
  // The same name after sanitising must exit 1, as must "..".
  EXPECT_EQ(Cli({QStringLiteral("job"), QStringLiteral("new"), dir.path(), QStringLiteral("..")}).ExitCode, 1);

  // Dan has a photo; Eve's photo file is missing.
  TMatJob names;
  names.FileName = job + QStringLiteral("/Job.ZelboJob");
  QDir().mkpath(names.FolderImport());
  // Two rows; only the first row's photo is written to Import, so the info and export counts below
  // differ by one.
  testsupport::WriteFileBytes(names.FilenameCsv(), "album,Type,Access Code,Barcode,photo,photo_id,Firstname\r\n"
                                                   "A,individual,K1,555,dan.jpg,1,Dan\r\n"
                                                   "A,individual,K2,556,eve.jpg,2,Eve\r\n");
  QImage photo(30, 40, QImage::Format_RGB32);
  photo.fill(Qt::darkCyan);
  ASSERT_TRUE(photo.save(names.MakeImportFilename(QStringLiteral("dan.jpg"), QStringLiteral("1")), "JPG"));

  const QString source = dir.filePath(QStringLiteral("Card.ZLayout"));
  SaveTemplate(source);
  // --format and --album are stored with the template; job info below reports them back.
  r = Cli({QStringLiteral("job"), QStringLiteral("add-template"), job, source, QStringLiteral("--format"),
           QStringLiteral(".png"), QStringLiteral("--album"), QStringLiteral("Cards")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_TRUE(QFile::exists(job + QStringLiteral("/Card.ZLayout")));
  // The name is in the job already.
  r = Cli({QStringLiteral("job"), QStringLiteral("add-template"), job, source});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(r.Err.contains(QStringLiteral("already exists"))) << r.Err.toStdString();

  r = Cli({QStringLiteral("job"), QStringLiteral("info"), job});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_TRUE(r.Out.contains(QStringLiteral("Photos: 2 in the table, 1 in \"Import\""))) << r.Out.toStdString();
  EXPECT_TRUE(r.Out.contains(QStringLiteral("Card.ZLayout: album \"Cards\", .png, individual, composite"))) << r.Out.toStdString();
  EXPECT_TRUE(r.Out.contains(QStringLiteral("Combinations: 2"))) << r.Out.toStdString();

  // Two worker threads; the counts must come out the same as for any export.
  r = Cli({QStringLiteral("export"), job, QStringLiteral("--threads"), QStringLiteral("2")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  // One row rendered, the other skipped because its photo file is absent.
  EXPECT_TRUE(r.Out.contains(QStringLiteral("1 image(s) made, 0 existing image(s) kept, 1 skipped for missing photos")))
      << r.Out.toStdString();
  // Progress goes to stderr and counts the skipped row too, ending at 2/2.
  EXPECT_TRUE(r.Err.contains(QStringLiteral("100% 2/2"))) << r.Err.toStdString();
  // The PDF is written into the job folder, named "ZIDCard" followed by the job folder's name.
  const QString pdf = job + QStringLiteral("/ZIDCard2026-12-13 A_B_C.pdf");
  EXPECT_TRUE(r.Out.contains(pdf)) << r.Out.toStdString();
  ASSERT_TRUE(QFile::exists(pdf));
  // One file per row, sorted by name: the rendered image plus a zero-byte file for the skipped
  // row.
  const QFileInfoList files = QDir(job + QStringLiteral("/Export")).entryInfoList(QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 2);
  for (const QFileInfo &fi : files) {
    ASSERT_TRUE(fi.fileName().endsWith(QStringLiteral("_MM.png")));
    // The row with access code K1 has its photo, so its file is a real image at the page size; the
    // other file must be empty.
    if (fi.fileName().contains(QStringLiteral("_K1_"))) {
      EXPECT_EQ(QImage(fi.filePath()).size(), QSize(120, 80));
    } else {
      EXPECT_EQ(fi.size(), 0);
    }
  }

  // Again: no image is made, the PDF still holds every image of the job, and
  // --quiet prints no progress.
  const int pages = clitest::PdfPages(pdf);
  ASSERT_GT(pages, 0);
  r = Cli({QStringLiteral("export"), job, QStringLiteral("--quiet")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  // Both files count as existing, the zero-byte one included, so nothing is rendered again.
  EXPECT_TRUE(r.Out.contains(QStringLiteral("0 image(s) made, 2 existing image(s) kept"))) << r.Out.toStdString();
  EXPECT_TRUE(r.Out.contains(QStringLiteral("PDF: \"")) && r.Out.contains(QStringLiteral("ZIDCard2026-12-13 A_B_C.pdf")))
      << r.Out.toStdString();
  // Under --quiet no progress percentage reaches stderr.
  EXPECT_FALSE(r.Err.contains(QStringLiteral("%"))) << r.Err.toStdString();
  EXPECT_EQ(clitest::PdfPages(pdf), pages);

  // Usage errors.
  EXPECT_EQ(Cli({QStringLiteral("export"), job, QStringLiteral("--threads"), QStringLiteral("zero")}).ExitCode, 2);
  EXPECT_EQ(Cli({QStringLiteral("export"), job, QStringLiteral("--frob")}).ExitCode, 2);
  EXPECT_EQ(Cli({QStringLiteral("export")}).ExitCode, 2);
  EXPECT_EQ(Cli({QStringLiteral("export"), dir.filePath(QStringLiteral("nojob"))}).ExitCode, 1);
}

TEST(CliOutput, RenderFillsPlaceholdersAndWritesTheComment) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("Card.ZLayout"));
  SaveTemplate(source);
  const QString out = dir.filePath(QStringLiteral("out.jpg"));
  // --set fills the Firstname placeholder, --comment is written into the image's EXIF UserComment
  // and --quality sets the JPEG quality.
  TRun r = Cli({QStringLiteral("render"), source, QStringLiteral("-o"), out, QStringLiteral("--set"),
                QStringLiteral("Firstname=Zoe"), QStringLiteral("--comment"), QStringLiteral("12345"),
                QStringLiteral("--quality"), QStringLiteral("95")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  // Output size equals the template page size, 120 by 80.
  EXPECT_EQ(QImage(out).size(), QSize(120, 80));
  EXPECT_EQ(Exif(out), QStringLiteral("12345"));
  // The picture placeholder is empty, so a picture is missing.
  EXPECT_TRUE(r.Err.contains(QStringLiteral("missing"))) << r.Err.toStdString();

  // The name makes a difference in the painted text.
  const QString other = dir.filePath(QStringLiteral("other.png"));
  ASSERT_EQ(Cli({QStringLiteral("render"), source, QStringLiteral("-o"), other, QStringLiteral("--set"),
                 QStringLiteral("Firstname=Maximilian")}).ExitCode, 0);
  const QString same = dir.filePath(QStringLiteral("same.png"));
  ASSERT_EQ(Cli({QStringLiteral("render"), source, QStringLiteral("-o"), same, QStringLiteral("--set"),
                 QStringLiteral("Firstname=Zoe")}).ExitCode, 0);
  // The two PNGs differ only in the Firstname value, so unequal images show the value reached the
  // painted text.
  EXPECT_NE(QImage(other), QImage(same));

  // An unsupported output extension and a missing -o are usage errors (exit 2); a template that
  // does not exist is a run failure (exit 1).
  EXPECT_EQ(Cli({QStringLiteral("render"), source, QStringLiteral("-o"), dir.filePath(QStringLiteral("x.gif"))}).ExitCode, 2);
  EXPECT_EQ(Cli({QStringLiteral("render"), source}).ExitCode, 2);
  EXPECT_EQ(Cli({QStringLiteral("render"), dir.filePath(QStringLiteral("missing.ZLayout")), QStringLiteral("-o"), out}).ExitCode, 1);
}

TEST(CliOutput, DemoJobExportsAndCtrlCStopsAfterTheCurrentImage) {
  QTemporaryDir dir;
  // demo creates a job folder named "Demo School" inside the given folder.
  TRun r = Cli({QStringLiteral("demo"), dir.path()});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  const QString job = dir.filePath(QStringLiteral("Demo School"));
  r = Cli({QStringLiteral("job"), QStringLiteral("info"), job});
  EXPECT_TRUE(r.Out.contains(QStringLiteral("Templates: 2"))) << r.Out.toStdString();
  // The demo job has 2 templates, 45 combinations and 33 photos, all present in Import.
  EXPECT_TRUE(r.Out.contains(QStringLiteral("Combinations: 45"))) << r.Out.toStdString();
  EXPECT_TRUE(r.Out.contains(QStringLiteral("Photos: 33 in the table, 33 in \"Import\""))) << r.Out.toStdString();
  // A second demo never replaces the first.
  EXPECT_EQ(Cli({QStringLiteral("demo"), dir.path()}).ExitCode, 1);

  // A QProcess is used directly instead of Cli so stderr can be read while the export runs.
  QProcess p;
  p.start(QStringLiteral(ZELBO_CLI_PATH), {QStringLiteral("export"), job, QStringLiteral("--threads"), QStringLiteral("1")});
  // Progress arrives on stderr, so waitForReadyRead must watch that channel.
  p.setReadChannel(QProcess::StandardError);
  QByteArray err;
  // Interrupt once the first image is reported.
  while (!err.contains(" 1/45") && p.waitForReadyRead(120000)) err += p.readAllStandardError();
  ASSERT_TRUE(err.contains(" 1/45")) << err.toStdString();
  // SIGINT is what Ctrl+C sends; kill and pid_t are POSIX, so this test runs only there.
  ASSERT_EQ(::kill(pid_t(p.processId()), SIGINT), 0) << p.processId();
  ASSERT_TRUE(p.waitForFinished(120000));
  const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
  // An interrupted export exits 1 and says where it stopped.
  EXPECT_EQ(p.exitCode(), 1) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("Preparing incomplete, stopped at image"))) << out.toStdString();
  // At least the reported image was kept, and fewer than all 45 were made, so the export stopped
  // early.
  const int made = QDir(job + QStringLiteral("/Export")).entryList(QDir::Files).size();
  EXPECT_GE(made, 1);
  EXPECT_LT(made, 45);
}
