// The contact sheet read back as a user and a printer see it: its pages and
// texts through poppler's tools, its small images against the exported
// files, and the red marks of a person whose photo is missing.

#include "JobTestSupport.h"
#include "Obj.CompositeList.h"
#include "Obj.ContactSheet.h"
#include "Obj.DocTree.h"
#include "Obj.ExportEngine.h"
#include "ToolClass.nFile.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace jobtest;

namespace {

QString Tool(const QString &AProgram, const QStringList &AArgs, int *AExit = nullptr) {
  QProcess p;
  p.start(AProgram, AArgs);
  EXPECT_TRUE(p.waitForStarted()) << AProgram.toStdString() << " is missing";
  EXPECT_TRUE(p.waitForFinished(120000)) << AProgram.toStdString() << " did not finish";
  if (AExit) *AExit = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput());
}

QString PageText(const QString &APdf, int APage) {
  // In the order the page draws its texts: the walk order.
  return Tool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-f"), QString::number(APage),
                                             QStringLiteral("-l"), QString::number(APage), APdf, QStringLiteral("-")});
}

QString PdfInfo(const QString &APdf) { return Tool(QStringLiteral("pdfinfo"), {APdf}); }

// A photo without any red, so that red on the sheet is only its marks.
QImage Photo(int ASeed) {
  QImage image(240, 300, QImage::Format_RGB32);
  image.fill(QColor::fromHsv(90 + (ASeed * 37) % 150, 120, 200));
  QPainter p(&image);
  p.fillRect(30 + ASeed * 7 % 100, 40, 90, 120, Qt::white);
  p.fillRect(0, 250, 240, 50, QColor(40, 40, 60));
  return image;
}

// Album A: thirteen people (more than a page holds), A02 without a photo;
// album B: B01, whose image is removed after the export.
struct TSheetJob : TJobFixture {
  TSheetJob() {
    QStringList csv{kHeader};
    const auto add = [&](const QString &AAlbum, const QString &ACode) {
      const QString photo = ACode.toLower() + QStringLiteral(".jpg");
      csv << QStringList{AAlbum, QStringLiteral("individual"), ACode, photo, QStringLiteral("id-") + photo,
                         QStringLiteral("First ") + ACode, QStringLiteral("Last ") + ACode}
                 .join(u',');
      if (ACode != QLatin1String("A02"))
        Photo(csv.size()).save(Job.MakeImportFilename(photo, QStringLiteral("id-") + photo), "JPG", 92);
    };
    QDir().mkpath(Job.FolderImport());
    for (int i = 1; i <= 13; ++i) add(QStringLiteral("A"), QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0')));
    add(QStringLiteral("B"), QStringLiteral("B01"));
    Job.CsvList.LoadFromString(csv.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    Job.SaveCsvFile();

    TDocTree doc;
    doc.ClearWithNewPage();
    doc.Page()->Data()->SizeX = 600;
    doc.Page()->Data()->SizeY = 750;
    PDocNode image = doc.InsertItem(TDocItemKind::Image, false);
    image->Data()->Filename = QStringLiteral("[IndivPhotoLoop]");
    image->Data()->SetBoundsRect({0, 0, 600, 750});
    image->Data()->ImageSettings.AutoRotateMode = TDocImageAutoRotateMode::None;
    const QString file = Dir.filePath(QStringLiteral("Portrait.ZLayout"));
    doc.SaveToFile(file);
    Job.AddTemplateFile(file);
    EXPECT_TRUE(Job.SaveToFile());
    Job.Lists.Init();

    TExportEngine engine(Job);
    engine.MessageSink = &Messages;
    engine.Options.MakePdf = false;
    engine.Options.SkipImagesWithMissingPhotos = true;
    EXPECT_TRUE(engine.Run());
  }

  QString ExportOf(const QString &ACode) {
    for (const TComposite &c : TnCompositeList::Collect(Job, false))
      if (c.Code == ACode) return c.FileName;
    return {};
  }
  QString ImportName(const QString &ACode) {
    const QString photo = ACode.toLower() + QStringLiteral(".jpg");
    return QFileInfo(Job.MakeImportFilename(photo, QStringLiteral("id-") + photo)).fileName();
  }
};

} // namespace

TEST(ContactSheet, PagesHoldEveryCombinationInWalkOrderGroupedByAlbum) {
  TSheetJob f;
  ASSERT_TRUE(QFile::remove(f.ExportOf(QStringLiteral("B01"))));
  const QString pdf = f.Dir.filePath(QStringLiteral("sheet.pdf"));
  TContactSheet sheet(f.Job);
  sheet.Options.Paper = QPageSize::A4;
  sheet.Options.Threads = 2;
  ASSERT_TRUE(sheet.Write(pdf));

  const QString info = PdfInfo(pdf);
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("595 x 842 pts (A4)"))) << info.toStdString();

  const QString one = PageText(pdf, 1), two = PageText(pdf, 2);
  const QString job = QFileInfo(f.Dir.path()).fileName();
  EXPECT_TRUE(one.contains(QStringLiteral("Contact sheet: ") + job)) << one.toStdString();
  EXPECT_TRUE(one.contains(QStringLiteral("14 images, 1 with problems"))) << one.toStdString();
  EXPECT_TRUE(one.contains(QStringLiteral("Album: A"))) << one.toStdString();
  // A page holds three rows of four: twelve people, the rest on page two.
  QStringList names;
  for (auto it = QRegularExpression(QStringLiteral("First (\\w+) Last")).globalMatch(one + two); it.hasNext();)
    names << it.next().captured(1);
  QStringList expected;
  for (int i = 1; i <= 13; ++i) expected << QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0'));
  expected << QStringLiteral("B01");
  EXPECT_EQ(names, expected);
  EXPECT_EQ(one.count(QStringLiteral("First ")), 12);
  EXPECT_TRUE(two.contains(QStringLiteral("A (continued)"))) << two.toStdString();
  EXPECT_TRUE(two.indexOf(QStringLiteral("First A13")) < two.indexOf(QStringLiteral("Album: B")));
  for (const char *line : {"Code: A01", "Album: A", "Template: Portrait.ZLayout"})
    EXPECT_TRUE(one.contains(QLatin1String(line))) << line;
  // The reason is broken over two lines, the photo's name whole.
  EXPECT_TRUE(one.contains(QStringLiteral("Skipped: photo missing\n(") + f.ImportName(QStringLiteral("A02")) + u')'))
      << one.toStdString();
  EXPECT_TRUE(two.contains(QStringLiteral("Not exported yet"))) << two.toStdString();
  EXPECT_FALSE(two.contains(QStringLiteral("Skipped")));
}

TEST(ContactSheet, SkippedPersonIsMarkedInRedAndImagesMatchTheirFiles) {
  TSheetJob f;
  const QString pdf = f.Dir.filePath(QStringLiteral("sheet.pdf"));
  TContactSheet sheet(f.Job);
  sheet.Options.Paper = QPageSize::A4;
  ASSERT_TRUE(sheet.Write(pdf));

  // Red only in A02's cell: the second of the first row.
  QTemporaryDir out;
  Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                                     QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                     QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf,
                                     out.filePath(QStringLiteral("page"))});
  const QImage page = QImage(out.filePath(QStringLiteral("page.png"))).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(page.size(), QSize(595, 842));
  const double cell = (595.28 - 2 * 36 - 3 * 10) / 4;
  QRect red;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QRgb p = page.pixel(x, y);
      if (qRed(p) > 170 && qGreen(p) < 90 && qBlue(p) < 90) red |= QRect(x, y, 1, 1);
    }
  ASSERT_FALSE(red.isEmpty()) << "no red mark";
  EXPECT_GE(red.left(), int(36 + cell + 10) - 3);
  EXPECT_LE(red.right(), int(36 + 2 * cell + 10) + 3);
  EXPECT_GT(red.height(), int(cell)) << "the frame runs around the whole image";
  EXPECT_LT(red.bottom(), 842 / 2) << "in the first row";

  // The images are at 150 dpi, in walk order, and show the exported files.
  QTemporaryDir images;
  Tool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf, images.filePath(QStringLiteral("i"))});
  const QStringList files = QDir(images.path()).entryList({QStringLiteral("i-*.png")}, QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 14);
  for (int k : {0, 2, 12}) {
    const QImage shown = QImage(images.filePath(files[k])).convertToFormat(QImage::Format_RGB32);
    EXPECT_NEAR(shown.width(), std::lround(cell / 72 * 150), 1) << k;
    const QString code = QStringLiteral("A%1").arg(k + 1, 2, 10, QLatin1Char('0'));
    const QImage file =
        QImage(f.ExportOf(code)).scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb a = shown.pixel(x, y), b = file.pixel(x, y);
        sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
      }
    EXPECT_LT(sum / (3.0 * shown.width() * shown.height()), 4.0) << code.toStdString();
  }
}

TEST(ContactSheet, CommandLineWritesTheDefaultFileOnLetterPaperAtomically) {
  TSheetJob f;
  const QString expected = f.Dir.filePath(QStringLiteral("Contact sheet") + QFileInfo(f.Dir.path()).fileName() +
                                          QStringLiteral(".pdf"));
  EXPECT_EQ(TContactSheet::DefaultFilename(f.Job), expected);
  int exit = -1;
  const QString out = Tool(QStringLiteral(ZELBO_CLI_PATH),
                           {QStringLiteral("contact-sheet"), f.Dir.path(), QStringLiteral("--paper"),
                            QStringLiteral("letter"), QStringLiteral("--quiet")},
                           &exit);
  EXPECT_EQ(exit, 0) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("14 image(s), 1 with problems, on 2 page(s)"))) << out.toStdString();
  EXPECT_TRUE(PdfInfo(expected).contains(QStringLiteral("612 x 792 pts")));
  // Nothing but the sheet is left beside it.
  const QStringList pdfs = QDir(f.Dir.path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files);
  EXPECT_EQ(pdfs, QStringList{QFileInfo(expected).fileName()});
}
