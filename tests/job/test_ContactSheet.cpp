// The contact sheet read back as a user and a printer see it: its pages and
// texts through poppler's tools, its small images against the exported
// files, and the red marks of a person whose photo is missing.

#include "JobTestSupport.h"
#include "Obj.CompositeList.h"
#include "Obj.ContactSheet.h"
#include "Obj.DocTree.h"
#include "Obj.ExportEngine.h"
#include "Obj.FilteredLists.h"
#include "NameTemplate.h"
#include "ToolClass.nFile.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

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

// Album A: eleven people (nearly a page), A02 without a photo; album B: six
// people on a new page, B01's image removed after the export; album C:
// thirteen people, more than the rest of that page holds.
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
    for (const auto &[album, count] : {std::pair{"A", 11}, std::pair{"B", 6}, std::pair{"C", 13}})
      for (int i = 1; i <= count; ++i)
        add(QLatin1String(album), QStringLiteral("%1%2").arg(QLatin1String(album)).arg(i, 2, 10, QLatin1Char('0')));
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

// A name that no text box holds whole: a run of the layout may be 32767
// pixels wide.
const QString kEndlessName = QStringLiteral("Ann").repeated(400);

// Names in Cyrillic and Polish, and two people whose name cannot show whole
// in the template's name box: T03's image exported, T04's removed after the
// export (so painted small for the sheet).
struct TTextJob : TJobFixture {
  TTextJob() {
    QStringList csv{kHeader};
    for (const auto &[code, first, last] :
         {std::tuple{"T01", "Ирина", "Петрова"}, std::tuple{"T02", "Łukasz", "Żółć"},
          std::tuple{"T03", "Ann", ""}, std::tuple{"T04", "Bob", ""}})
      csv << QStringList{QStringLiteral("T"), QStringLiteral("individual"), S(code), S(code) + QStringLiteral(".jpg"),
                         QStringLiteral("id-") + S(code), S(first), *last ? S(last) : kEndlessName}
                 .join(u',');
    QDir().mkpath(Job.FolderImport());
    Job.CsvList.LoadFromString(csv.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    Job.SaveCsvFile();

    const QString file = Dir.filePath(QStringLiteral("Names.ZLayout"));
    testsupport::SaveNameTemplate(file);
    Job.AddTemplateFile(file);
    EXPECT_TRUE(Job.SaveToFile());
    Job.Lists.Init();

    TExportEngine engine(Job);
    engine.MessageSink = &Messages;
    engine.Options.MakePdf = false;
    EXPECT_TRUE(engine.Run());
    for (const TComposite &c : TnCompositeList::Collect(Job, false))
      if (c.Code == QLatin1String("T04")) {
        EXPECT_TRUE(QFile::remove(c.FileName));
      }
  }
};

} // namespace

TEST(CompositeWalk, PartsMakeTheWholeListAndTheJobsListsStayPut) {
  TSheetJob f;
  // A screen shows the third combination.
  TFilteredLists &lists = f.Job.Lists;
  ASSERT_TRUE(lists.First());
  ASSERT_TRUE(lists.Next());
  ASSERT_TRUE(lists.Next());
  const auto Shown = [&] {
    return QStringList{QString::number(lists.GroupList.ItemIndex()), QString::number(lists.IndivList.ItemIndex()),
                       lists.PlaceholderList.Lines().join(u'|')};
  };
  const QStringList shown = Shown();
  const std::vector<TComposite> whole = TnCompositeList::Collect(f.Job, true);
  ASSERT_EQ(whole.size(), 30u);
  EXPECT_EQ(Shown(), shown);
  // A part that ends exactly at the last combination takes one more call to find the end.
  for (const auto &[part, expectedCalls] : {std::pair{1, 31}, std::pair{7, 5}, std::pair{30, 2}, std::pair{31, 1}}) {
    TCompositeWalk walk(f.Job, true);
    std::vector<TComposite> parts;
    int calls = 1;
    while (walk.More(parts, part)) ++calls;
    EXPECT_TRUE(walk.Done());
    EXPECT_EQ(calls, expectedCalls) << part;
    ASSERT_EQ(parts.size(), whole.size()) << part;
    for (size_t i = 0; i < whole.size(); ++i) {
      const TComposite &a = whole[i], &b = parts[i];
      EXPECT_EQ(b.Index, int(i));
      EXPECT_EQ(std::tie(a.Code, a.Name, a.Album, a.FileName, a.Problems),
                std::tie(b.Code, b.Name, b.Album, b.FileName, b.Problems))
          << part << " " << i;
      EXPECT_EQ(a.Position, b.Position);
      EXPECT_EQ(a.State, b.State);
      ASSERT_TRUE(a.Render && b.Render);
      EXPECT_EQ(a.Render->Placeholders.Lines(), b.Render->Placeholders.Lines());
    }
    EXPECT_EQ(Shown(), shown) << part;
  }
  // The walk's own view of the job: the skipped person and their photo.
  const auto skipped = std::find_if(whole.begin(), whole.end(), [](const TComposite &c) { return c.Code == "A02"; });
  ASSERT_NE(skipped, whole.end());
  EXPECT_EQ(skipped->State, TCompositeState::Skipped);
  EXPECT_EQ(skipped->Problems, QStringList{TnCompositeList::SkippedText({f.ImportName(QStringLiteral("A02"))})});
}

TEST(ContactSheet, PagesHoldEveryCombinationInWalkOrderGroupedByAlbum) {
  TSheetJob f;
  ASSERT_TRUE(QFile::remove(f.ExportOf(QStringLiteral("B01"))));
  const QString pdf = f.Dir.filePath(QStringLiteral("sheet.pdf"));
  TContactSheet sheet(f.Job);
  sheet.Options.Paper = QPageSize::A4;
  sheet.Options.Threads = 2;
  ASSERT_TRUE(sheet.Write(pdf));

  const QString info = PdfInfo(pdf);
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("595 x 842 pts (A4)"))) << info.toStdString();

  const QStringList pages{PageText(pdf, 1), PageText(pdf, 2), PageText(pdf, 3)};
  const QString job = QFileInfo(f.Dir.path()).fileName();
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Contact sheet: ") + job)) << pages[0].toStdString();
  EXPECT_TRUE(pages[0].contains(QStringLiteral("30 images, 1 with problems"))) << pages[0].toStdString();
  // Walk order across the pages; an album that does not fit the rest of a
  // page starts on the next, one that runs over goes on under "(continued)".
  QStringList names;
  for (auto it = QRegularExpression(QStringLiteral("First (\\w+) Last")).globalMatch(pages.join(u'\n')); it.hasNext();)
    names << it.next().captured(1);
  QStringList expected;
  for (const auto &[album, count] : {std::pair{"A", 11}, std::pair{"B", 6}, std::pair{"C", 13}})
    for (int i = 1; i <= count; ++i) expected << QStringLiteral("%1%2").arg(QLatin1String(album)).arg(i, 2, 10, QLatin1Char('0'));
  EXPECT_EQ(names, expected);
  const QList<int> perPage{int(pages[0].count(QStringLiteral("Code: "))), int(pages[1].count(QStringLiteral("Code: "))),
                           int(pages[2].count(QStringLiteral("Code: ")))};
  EXPECT_EQ(perPage, (QList<int>{11, 10, 9}));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Album: B"))) << pages[1].toStdString();
  EXPECT_TRUE(pages[2].startsWith(QStringLiteral("C (continued)"))) << pages[2].toStdString();
  // No two people share a place on a page.
  for (int page = 1; page <= 3; ++page) {
    const QString box = Tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                                            QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    QSet<QString> places;
    int codes = 0;
    for (auto it = QRegularExpression(QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>Code:<")).globalMatch(box);
         it.hasNext(); ++codes) {
      const auto m = it.next();
      places.insert(m.captured(1) + u',' + m.captured(2));
    }
    EXPECT_EQ(places.size(), codes) << "page " << page;
  }
  for (const char *line : {"Code: A01", "Album: A", "Template: Portrait.ZLayout"})
    EXPECT_TRUE(pages[0].contains(QLatin1String(line))) << line;
  // The reason is broken over two lines, the photo's name whole.
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Skipped: photo missing\n(") + f.ImportName(QStringLiteral("A02")) + u')'))
      << pages[0].toStdString();
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Not exported yet"))) << pages[1].toStdString();
  EXPECT_EQ(pages.join(u'\n').count(QStringLiteral("Not exported yet")), 1);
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
  ASSERT_EQ(files.size(), 30);
  for (int k : {0, 2, 10}) {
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
  // Letter is shorter than A4: A's last row goes on a page of its own.
  EXPECT_TRUE(out.contains(QStringLiteral("30 image(s), 1 with problems, on 4 page(s)"))) << out.toStdString();
  EXPECT_TRUE(PdfInfo(expected).contains(QStringLiteral("612 x 792 pts")));
  // Nothing but the sheet is left beside it.
  const QStringList pdfs = QDir(f.Dir.path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files);
  EXPECT_EQ(pdfs, QStringList{QFileInfo(expected).fileName()});
}

TEST(ContactSheet, TextThatDoesNotFitIsMarkedAndNamesKeepTheirLetters) {
  TTextJob f;
  const QString pdf = f.Dir.filePath(QStringLiteral("sheet.pdf"));
  TContactSheet sheet(f.Job);
  sheet.Options.Paper = QPageSize::A4;
  sheet.Options.Threads = 2;
  ASSERT_TRUE(sheet.Write(pdf));

  // Exported or painted, the cut text is found; names that fit are not marked.
  const QString cut = TnCompositeList::TextCutText({QStringLiteral("Name")});
  QStringList problems;
  for (const TComposite &c : sheet.Entries()) problems << c.Code + u'=' + c.Problems.join(u';');
  EXPECT_EQ(problems, (QStringList{QStringLiteral("T01="), QStringLiteral("T02="), QStringLiteral("T03=") + cut,
                                   QStringLiteral("T04=") + cut}));
  const QString text = PageText(pdf, 1);
  EXPECT_EQ(text.count(cut), 2) << text.toStdString();
  // The title counts what only the small images turned up.
  EXPECT_TRUE(text.contains(QStringLiteral("4 images, 2 with problems"))) << text.toStdString();
  // The names as written, not as a Latin-1 font would show them.
  for (const char *name : {"Ирина Петрова", "Łukasz Żółć"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name << "\n" << text.toStdString();
  EXPECT_FALSE(text.contains(u'?')) << text.toStdString();
}
