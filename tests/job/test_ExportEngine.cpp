// The export end to end: a small job made here (two albums with group photos,
// people with several photos, one photo file missing, an album without
// people, a looping composite template and a non-composite ID card template
// of another page size) is exported; file names, empty markers, comments
// (read back with exiftool), the PDF (read back with pdfinfo) and the upload
// list are checked, and runs with one and with two workers must agree byte
// for byte.

#include "Obj.DocRenderer.h"
#include "Obj.DocTree.h"
#include "Obj.ExportEngine.h"
#include "Obj.MatJob.h"
#include "Obj.OutputImage.h"
#include "Obj.nErrors.h"
#include "TestSupport.h"
#include "ToolClass.nFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

QString RunTool(const QString &AProgram, const QStringList &AArgs) {
  QProcess p;
  p.start(AProgram, AArgs);
  EXPECT_TRUE(p.waitForStarted()) << AProgram.toStdString() << " is missing";
  EXPECT_TRUE(p.waitForFinished(120000)) << AProgram.toStdString() << " did not finish";
  return QString::fromUtf8(p.readAllStandardOutput());
}

// File name (without folder) -> user comment, for every image of a folder.
std::map<QString, QString> Comments(const QString &AFolder) {
  const QString out = RunTool(QStringLiteral("exiftool"),
                              {QStringLiteral("-j"), QStringLiteral("-q"), QStringLiteral("-EXIF:UserComment"),
                               QStringLiteral("-XMP-exif:UserComment"), QStringLiteral("-ext"), QStringLiteral("jpg"),
                               QStringLiteral("-ext"), QStringLiteral("png"), AFolder});
  std::map<QString, QString> r;
  for (const QJsonValue &v : QJsonDocument::fromJson(out.toUtf8()).array()) {
    const QJsonObject o = v.toObject();
    const QJsonValue c = o.value(QStringLiteral("UserComment"));
    r[QFileInfo(o.value(QStringLiteral("SourceFile")).toString()).fileName()] =
        c.isDouble() ? QString::number(qint64(c.toDouble())) : c.toString();
  }
  return r;
}

// "W x H" of every page, in order.
QStringList PdfPageSizes(const QString &APdf) {
  const QString info = RunTool(QStringLiteral("pdfinfo"), {APdf});
  const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
  const QString sizes = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QString::number(pages), APdf});
  QStringList r;
  auto it = QRegularExpression(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts")).globalMatch(sizes);
  while (it.hasNext()) {
    const auto m = it.next();
    r << m.captured(1) + QStringLiteral(" x ") + m.captured(2);
  }
  return r;
}

// Page APage (from 1) as poppler draws it on white paper at one pixel per PDF
// unit: ATool is pdftoppm or pdftocairo (whose drawing of an image at its
// own size is exact).
QImage PdfPageImage(const QString &APdf, int APage, const QString &ATool = QStringLiteral("pdftoppm")) {
  QTemporaryDir dir;
  const QString prefix = dir.filePath(QStringLiteral("page"));
  RunTool(ATool, {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                                       QString::number(APage), QStringLiteral("-l"), QString::number(APage),
                                       QStringLiteral("-singlefile"), QStringLiteral("-png"), APdf, prefix});
  return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Mean and largest difference of the colour channels of two images of one size.
std::pair<double, int> Difference(const QImage &A, const QImage &B) {
  const QImage a = A.convertToFormat(QImage::Format_RGB32), b = B.convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(a.size(), b.size());
  if (a.size() != b.size()) return {1e9, 255};
  double sum = 0;
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
        sum += std::abs(d);
        most = std::max(most, std::abs(d));
      }
    }
  return {sum / (3.0 * a.width() * a.height()), most};
}

// Name -> bytes of every file of a folder.
std::map<QString, QByteArray> Files(const QString &AFolder) {
  std::map<QString, QByteArray> r;
  for (const QFileInfo &fi : QDir(AFolder).entryInfoList(QDir::Files))
    r[fi.fileName()] = testsupport::ReadFileBytes(fi.absoluteFilePath());
  return r;
}

QImage Photo(int AW, int AH, QRgb AColor) {
  QImage image(AW, AH, QImage::Format_RGB32);
  image.fill(AColor);
  QPainter p(&image);
  p.fillRect(0, 0, AW / 2, AH / 2, Qt::white);
  return image;
}

PDocNode Add(TDocTree &ADoc, TDocItemKind AKind, TRectF ABounds) {
  PDocNode n = ADoc.InsertItem(AKind, false);
  n->Data()->SetBoundsRect(ABounds);
  return n;
}

void SaveTemplate(const QString &AFile, float AW, float AH, bool ALoops, float ADpi = 300) {
  TDocTree doc;
  doc.ClearWithNewPage();
  doc.Page()->Data()->DPI = ADpi;
  doc.Page()->Data()->SizeX = AW;
  doc.Page()->Data()->SizeY = AH;
  PDocNode g = Add(doc, TDocItemKind::Image, {0, 0, AW / 2, AH / 2});
  g->Data()->Filename = ALoops ? QStringLiteral("[GroupPhotoLoop]") : QStringLiteral("[GroupPhoto1]");
  g->Data()->ImageSettings.AutoRotateMode = TDocImageAutoRotateMode::None;
  PDocNode i = Add(doc, TDocItemKind::Image, {AW / 2, 0, AW, AH / 2});
  i->Data()->Filename = ALoops ? QStringLiteral("[IndivPhotoLoop]") : QStringLiteral("[IndivPhoto1]");
  i->Data()->ImageSettings.AutoRotateMode = TDocImageAutoRotateMode::None;
  PDocNode t = Add(doc, TDocItemKind::Text, {2, AH / 2, AW / 2, AH});
  t->Data()->Text = QStringLiteral("[Firstname]");
  t->Data()->Fill.Color = 0xFF000000u;
  PDocNode c = Add(doc, TDocItemKind::Code, {AW / 2, AH / 2, AW, AH});
  c->Data()->Text = QStringLiteral("[Access Code]");
  c->Data()->Fill.Color = 0xFF000000u;
  doc.SaveToFile(AFile);
}

// Album "A": a group photo, Ann with two photos, Bob with one whose file is
// missing. Album "B": two group photos, Cy with one photo. Album "C": a group
// photo and nobody.
struct TExportJob {
  TExportJob() {
    Job.SetMessageSink(&Messages);
    Job.FileName = Dir.filePath(QStringLiteral("Job.ZelboJob"));
    QDir().mkpath(Job.FolderImport());
    const QStringList rows{
        QStringLiteral("album,Type,Access Code,Barcode,photo,photo_id,Firstname"),
        QStringLiteral("A,group,,,ga.jpg,g1,"),
        QStringLiteral("A,individual,AAA1,1001,ann1.jpg,p1,Ann"),
        QStringLiteral("A,individual,AAA1,1001,ann2.jpg,p2,Ann"),
        QStringLiteral("A,individual,BBB2,1002,bob.jpg,p3,Bob"),
        QStringLiteral("B,group,,,gb1.jpg,g2,"),
        QStringLiteral("B,group,,,gb2.jpg,g3,"),
        QStringLiteral("B,individual,CCC3,1003,cy.jpg,p4,Cy"),
        QStringLiteral("C,group,,,gc.jpg,g4,"),
    };
    Job.CsvList.LoadFromString(rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    const QRgb colours[] = {0xFF336699u, 0xFF993366u, 0xFF669933u, 0xFF999933u, 0xFF339999u, 0xFF666666u};
    int k = 0;
    for (const auto &[photo, id] : std::initializer_list<std::pair<const char *, const char *>>{
             {"ga.jpg", "g1"}, {"ann1.jpg", "p1"}, {"ann2.jpg", "p2"}, {"gb1.jpg", "g2"}, {"gb2.jpg", "g3"}, {"cy.jpg", "p4"}})
      Photo(40, 30, colours[k++]).save(Job.MakeImportFilename(QLatin1String(photo), QLatin1String(id)), "JPG", 90);
    // bob.jpg is missing; so is the group photo of the empty album C, which never matters.
    Job.SaveCsvFile();

    SaveTemplate(Dir.filePath(QStringLiteral("Comp.ZLayout")), 160, 120, true);
    SaveTemplate(Dir.filePath(QStringLiteral("Card.ZLayout")), 90, 60, false, 150);
    const int comp = Job.AddTemplateFile(Dir.filePath(QStringLiteral("Comp.ZLayout")));
    const int card = Job.AddTemplateFile(Dir.filePath(QStringLiteral("Card.ZLayout")));
    Job.TmpList[card].OutputIsComposite = false;
    Job.TmpList[card].OutputFormat = QStringLiteral(".png");
    Job.TmpList[card].OutputImageType = QStringLiteral("group");
    Job.TmpList[card].LoopGroupPhoto = false;
    Job.TmpList[card].LoopIndivPhoto = false;
    (void)comp;
    Job.JobData.SetValue(QStringLiteral("ExportAlbumNames"), QStringLiteral("Team"));
    EXPECT_TRUE(Job.SaveToFile());
    Job.Lists.Init();
  }

  bool Export(int AThreads, bool AOverwrite, bool APlatform = false) {
    Engine = std::make_unique<TExportEngine>(Job);
    Engine->MessageSink = &Messages;
    Engine->Options.Threads = AThreads;
    Engine->Options.Overwrite = AOverwrite;
    Engine->Options.PlatformMode = APlatform;
    return Engine->Run();
  }

  QString ExportDir() const { return TnPath::ExcludeTrailingPathDelimiter(Job.FolderExport()); }

  QTemporaryDir Dir;
  TnRecordingMessageSink Messages;
  TMatJob Job;
  std::unique_ptr<TExportEngine> Engine;
};

// Composite: A has 1 group photo x (Ann 2 + Bob 1) = 3, B 2 x Cy 1 = 2; the
// card: one per person = 3; C has nobody.
constexpr int kCombinationsWithPeople = 8;

} // namespace

TEST(ExportEngine, LocalExportMakesNamedImagesMarkersCommentsAndPdf) {
  TExportJob f;
  ASSERT_TRUE(f.Export(1, false));
  const TExportProgress &p = f.Engine->Progress();
  EXPECT_EQ(p.Total, f.Job.Lists.Count());
  EXPECT_EQ(p.Done, p.Total);
  EXPECT_EQ(p.Made, 6);
  EXPECT_EQ(p.MissingPhotos, 2); // Bob on both templates
  EXPECT_EQ(p.Existing, 0);
  EXPECT_EQ(f.Engine->ResultText(), QStringLiteral("Preparing of %1 images finished.").arg(p.Done));

  const std::map<QString, QByteArray> files = Files(f.ExportDir());
  ASSERT_EQ(int(files.size()), kCombinationsWithPeople);
  int empty = 0, mm = 0, misc = 0;
  for (const auto &[name, bytes] : files) {
    if (bytes.isEmpty()) {
      ++empty;
      EXPECT_TRUE(name.contains(QStringLiteral("_BBB2_"))) << name.toStdString();
    }
    if (name.endsWith(QStringLiteral("_MM.jpg"))) ++mm;
    if (name.endsWith(QStringLiteral("_MISC.png"))) ++misc;
  }
  EXPECT_EQ(empty, 2);
  EXPECT_EQ(mm, 5);
  EXPECT_EQ(misc, 3);

  // The composite carries the barcode; the "group" card carries none.
  const std::map<QString, QString> comments = Comments(f.ExportDir());
  int withComment = 0;
  for (const auto &[name, bytes] : files) {
    if (bytes.isEmpty()) continue;
    const QString comment = comments.count(name) ? comments.at(name) : QString();
    if (name.endsWith(QStringLiteral(".jpg"))) {
      ++withComment;
      EXPECT_EQ(comment, name.contains(QStringLiteral("_AAA1_")) ? QStringLiteral("1001") : QStringLiteral("1003"))
          << name.toStdString();
    } else {
      EXPECT_TRUE(comment.isEmpty()) << name.toStdString();
    }
  }
  EXPECT_EQ(withComment, 4);

  // One page per image made, in walk order: the four composites, then the two cards.
  ASSERT_EQ(f.Engine->PdfWritten(), f.Job.PdfFilename());
  EXPECT_TRUE(f.Job.PdfFilename().endsWith(QStringLiteral("ZIDCard") + QDir(f.Dir.path()).dirName() + QStringLiteral(".pdf")));
  EXPECT_EQ(PdfPageSizes(f.Engine->PdfWritten()),
            QStringList({"160 x 120", "160 x 120", "160 x 120", "160 x 120", "90 x 60", "90 x 60"}));

  // The same images in walk order as the job's own naming gives them.
  f.Job.Lists.First();
  const QString firstName = f.Job.MakeExportFilename(f.Job.TmpList.FilenameWithAbsPath(0));
  EXPECT_EQ(TnFile::FileSize(firstName), files.at(QFileInfo(firstName).fileName()).size());
  EXPECT_TRUE(f.Messages.Entries().isEmpty());
}

TEST(ExportEngine, ImagesWhoseTextIsCutAreListedPerPerson) {
  TExportJob f;
  // Ann's name is longer than any line of text can be laid out.
  const QString longName = QStringLiteral("Ann").repeated(1500);
  QString csv = f.Job.CsvList.SaveToString();
  csv.replace(QStringLiteral(",p1,Ann"), QStringLiteral(",p1,") + longName)
      .replace(QStringLiteral(",p2,Ann"), QStringLiteral(",p2,") + longName);
  f.Job.CsvList.LoadFromString(csv);
  f.Job.SaveCsvFile();
  f.Job.Lists.Init();
  ASSERT_TRUE(f.Export(2, false));
  // Ann's two composites and her card; nobody else's.
  const std::vector<TTextCut> &cut = f.Engine->TextsCut();
  ASSERT_EQ(cut.size(), 3u);
  for (const TTextCut &c : cut) {
    EXPECT_TRUE(QFileInfo(c.FileName).fileName().contains(QStringLiteral("_AAA1_"))) << c.FileName.toStdString();
    EXPECT_EQ(c.Layers.size(), 1);
  }
  ASSERT_EQ(f.Messages.Entries().size(), 1);
  const QString message = f.Messages.Entries()[0].Message;
  EXPECT_TRUE(message.startsWith(QStringLiteral("Text does not fit and is cut off in 3 images:"))) << message.toStdString();
  for (const TTextCut &c : cut)
    EXPECT_TRUE(message.contains(QFileInfo(c.FileName).fileName() + QStringLiteral(": ") + c.Layers[0]));

  // With ordinary names the run names nothing.
  TExportJob plain;
  ASSERT_TRUE(plain.Export(1, false));
  EXPECT_TRUE(plain.Engine->TextsCut().empty());
}

TEST(ExportEngine, TwoWorkersWriteWhatOneWorkerWrites) {
  TExportJob one;
  ASSERT_TRUE(one.Export(1, false));
  TExportJob two;
  // The job folders differ, so the names do too: compare by walk position.
  ASSERT_TRUE(two.Export(2, false));
  auto inWalkOrder = [](TExportJob &AJob) {
    QList<QByteArray> r;
    TFilteredLists &l = AJob.Job.Lists;
    for (bool ok = l.First(); ok; ok = l.Next()) {
      if (l.IndivList.Count() == 0) continue;
      const QString name =
          AJob.Job.MakeExportFilename(l.TmpList.CurrentItem()->NameValues.GetValue(QStringLiteral("Filename")));
      r << testsupport::ReadFileBytes(name);
    }
    return r;
  };
  const QList<QByteArray> a = inWalkOrder(one);
  const QList<QByteArray> b = inWalkOrder(two);
  ASSERT_EQ(a.size(), kCombinationsWithPeople);
  ASSERT_EQ(a.size(), b.size());
  for (qsizetype i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i] == b[i]) << "combination " << i;
  EXPECT_EQ(PdfPageSizes(one.Engine->PdfWritten()), PdfPageSizes(two.Engine->PdfWritten()));
}

TEST(ExportEngine, SecondRunKeepsExistingImagesUnlessOverwriting) {
  TExportJob f;
  ASSERT_TRUE(f.Export(2, false));
  const QString pdf = f.Engine->PdfWritten();
  const QByteArray pdfBytes = testsupport::ReadFileBytes(pdf);
  // Mark every file so a rewrite shows.
  for (const auto &[name, bytes] : Files(f.ExportDir()))
    testsupport::WriteFileBytes(QDir(f.ExportDir()).filePath(name), bytes + "MARK");

  ASSERT_TRUE(f.Export(2, false));
  EXPECT_EQ(f.Engine->Progress().Made, 0);
  EXPECT_EQ(f.Engine->Progress().Existing, kCombinationsWithPeople);
  EXPECT_EQ(f.Engine->ResultText(), QStringLiteral("Preparing of %1 images finished.%2 existing images skipped")
                                         .arg(f.Engine->Progress().Done)
                                         .arg(kCombinationsWithPeople));
  for (const auto &[name, bytes] : Files(f.ExportDir())) EXPECT_TRUE(bytes.endsWith("MARK")) << name.toStdString();
  // No image made, yet the PDF holds every image of the job, as their files are.
  EXPECT_EQ(f.Engine->PdfWritten(), pdf);
  EXPECT_NE(testsupport::ReadFileBytes(pdf), pdfBytes);
  EXPECT_EQ(PdfPageSizes(pdf).size(), 6);

  ASSERT_TRUE(f.Export(2, true));
  EXPECT_EQ(f.Engine->Progress().Made, 6);
  for (const auto &[name, bytes] : Files(f.ExportDir())) EXPECT_FALSE(bytes.endsWith("MARK")) << name.toStdString();
  EXPECT_EQ(PdfPageSizes(f.Engine->PdfWritten()).size(), 6);
}

// A rerun without overwriting makes the missing images only, and its PDF
// still holds every image of the job in walk order: the kept ones go in as
// their files are (a JPEG's bytes unchanged), the new one as made.
TEST(ExportEngine, RerunPdfHoldsEveryImageInWalkOrder) {
  TExportJob f;
  ASSERT_TRUE(f.Export(2, false));
  const QString pdf = f.Engine->PdfWritten();
  const QStringList sizes = PdfPageSizes(pdf);
  ASSERT_EQ(sizes.size(), 6);
  std::map<QString, QByteArray> files = Files(f.ExportDir());
  const auto removed = std::find_if(files.begin(), files.end(), [](const auto &AFile) {
    return AFile.first.endsWith(QLatin1String(".jpg")) && !AFile.second.isEmpty();
  });
  ASSERT_NE(removed, files.end());
  ASSERT_TRUE(QFile::remove(QDir(f.ExportDir()).filePath(removed->first)));
  files.erase(removed);

  ASSERT_TRUE(f.Export(2, false));
  EXPECT_EQ(f.Engine->Progress().Made, 1);
  EXPECT_EQ(f.Engine->Progress().PdfPages, 6);
  ASSERT_EQ(f.Engine->PdfWritten(), pdf);
  EXPECT_EQ(PdfPageSizes(pdf), sizes);

  // The page images as the PDF holds them: every kept JPEG is one of them, byte for byte.
  QTemporaryDir pages;
  RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-all"), pdf, pages.filePath(QStringLiteral("p"))});
  QSet<QByteArray> embedded;
  for (const auto &[name, bytes] : Files(pages.path())) embedded.insert(bytes);
  int kept = 0;
  for (const auto &[name, bytes] : files)
    if (name.endsWith(QLatin1String(".jpg")) && !bytes.isEmpty()) {
      ++kept;
      EXPECT_TRUE(embedded.contains(bytes)) << name.toStdString();
    }
  EXPECT_GE(kept, 2);
}

TEST(ExportEngine, PlatformModeHandsNonEmptyFilesToTheUploadByAlbum) {
  TExportJob f;
  ASSERT_TRUE(f.Export(2, false, true));
  EXPECT_TRUE(f.Engine->PdfWritten().isEmpty());
  EXPECT_FALSE(QFile::exists(f.Job.PdfFilename()));
  const std::vector<TExportedImage> &list = f.Engine->UploadList();
  ASSERT_EQ(list.size(), 6u);
  QStringList albums;
  for (const TExportedImage &e : list) {
    EXPECT_GT(TnFile::FileSize(e.FileName), 0);
    albums << e.GalleryName + u':' + e.PhotoType;
  }
  EXPECT_EQ(albums, QStringList({"A:individual", "A:individual", "B:individual", "B:individual", "A:group", "B:group"}));

  // Existing files (not overwritten) still go to the upload; Code grouping names albums by access code.
  f.Job.JobData.SetValue(QStringLiteral("ExportAlbumNames"), QStringLiteral("Code"));
  ASSERT_TRUE(f.Export(2, false, true));
  EXPECT_EQ(f.Engine->Progress().Made, 0);
  albums.clear();
  for (const TExportedImage &e : f.Engine->UploadList()) albums << e.GalleryName;
  EXPECT_EQ(albums, QStringList({"AAA1", "AAA1", "CCC3", "CCC3", "AAA1", "CCC3"}));

  // No valid grouping: nothing to upload.
  f.Job.JobData.SetValue(QStringLiteral("ExportAlbumNames"), QStringLiteral("Nonsense"));
  ASSERT_TRUE(f.Export(1, false, true));
  EXPECT_TRUE(f.Engine->UploadList().empty());
}

TEST(ExportEngine, StopEndsAfterTheImagesBeingMade) {
  TExportJob f;
  f.Engine = std::make_unique<TExportEngine>(f.Job);
  f.Engine->Options.Threads = 1;
  auto stopper = std::make_unique<QObject>();
  QObject::connect(f.Engine.get(), &TExportEngine::ProgressChanged, stopper.get(),
                   [&](const TExportProgress &) { f.Engine->Stop(); });
  EXPECT_FALSE(f.Engine->Run());
  const int done = f.Engine->Progress().Done;
  EXPECT_GE(done, 1);
  EXPECT_LT(done, f.Engine->Progress().Total);
  EXPECT_EQ(f.Engine->ResultText(), QStringLiteral("Preparing incomplete, stopped at image %1.").arg(done));
  // What was made is complete and in the PDF.
  EXPECT_EQ(PdfPageSizes(f.Engine->PdfWritten()).size(), f.Engine->Progress().Made);
  for (const auto &[name, bytes] : Files(f.ExportDir())) EXPECT_FALSE(bytes.isEmpty() && !name.contains("_BBB2_"));

  // The same engine runs again to the end and makes only what is missing.
  const int madeBefore = f.Engine->Progress().Made;
  stopper.reset();
  EXPECT_TRUE(f.Engine->Run());
  EXPECT_EQ(f.Engine->Progress().Made, 6 - madeBefore);
  EXPECT_EQ(int(Files(f.ExportDir()).size()), kCombinationsWithPeople);
}

TEST(ExportEngine, EditedImageChangesOnlyItsOwnOutput) {
  TExportJob plain;
  ASSERT_TRUE(plain.Export(1, false));
  TExportJob edited;
  // Edit the first combination: its text turns red.
  TFilteredLists &l = edited.Job.Lists;
  ASSERT_TRUE(l.First());
  const QString templateFile = l.TmpList.CurrentItem()->NameValues.GetValue(QStringLiteral("Filename"));
  TDocRenderer r;
  r.LoadTemplate(templateFile);
  for (PDocNode n = r.Doc().DITree().First(); n; n = n->Next())
    if (n->Data()->Kind == TDocItemKind::Text) n->Data()->Fill.Color = 0xFFFF0000u;
  edited.Job.SaveEditedDoc(r.Doc(), templateFile);
  ASSERT_TRUE(edited.Export(1, false));

  auto walk = [](TExportJob &AJob) {
    QList<QByteArray> out;
    TFilteredLists &lists = AJob.Job.Lists;
    for (bool ok = lists.First(); ok; ok = lists.Next())
      if (lists.IndivList.Count() > 0)
        out << testsupport::ReadFileBytes(
            AJob.Job.MakeExportFilename(lists.TmpList.CurrentItem()->NameValues.GetValue(QStringLiteral("Filename"))));
    return out;
  };
  const QList<QByteArray> a = walk(plain), b = walk(edited);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_NE(a[0], b[0]);
  for (qsizetype i = 1; i < a.size(); ++i) EXPECT_TRUE(a[i] == b[i]) << "combination " << i;
}

TEST(ExportEngine, ErrorsEndTheRunWithoutAPdf) {
  TExportJob f;
  QFile::remove(f.Dir.filePath(QStringLiteral("Card.ZLayout")));
  EXPECT_THROW(f.Export(2, false), EInOutError);
  EXPECT_FALSE(QFile::exists(f.Job.PdfFilename()));

  // An access code that would leave the Export folder is refused before anything is written for it.
  TExportJob g;
  g.Job.CsvList.SetValueStr(2, QStringLiteral("Access Code"), QStringLiteral("../x"));
  g.Job.Lists.Init();
  EXPECT_THROW(g.Export(1, false), EArgumentError);
  EXPECT_FALSE(QFile::exists(g.Dir.filePath(QStringLiteral("x"))));
}

TEST(ExportEngine, AnErrorOutsideTheWorkersEndsTheRunAndLeavesNoThread) {
  auto threads = [] { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
  const qsizetype before = threads();
  // The last combinations are taken while the workers are being waited for
  // at the end of the walk; an error there must end the run like any other.
  for (int workers : {1, 2}) {
    TExportJob f;
    f.Engine = std::make_unique<TExportEngine>(f.Job);
    f.Engine->Options.Threads = workers;
    QObject::connect(f.Engine.get(), &TExportEngine::ProgressChanged, [](const TExportProgress &AProgress) {
      if (AProgress.Done == AProgress.Total) throw EInOutError(QStringLiteral("progress display failed"));
    });
    try {
      f.Engine->Run();
      ADD_FAILURE() << "no error";
    } catch (const EInOutError &e) {
      EXPECT_EQ(e.Message(), QStringLiteral("progress display failed"));
    }
    EXPECT_FALSE(QFile::exists(f.Job.PdfFilename()));
    EXPECT_EQ(threads(), before) << workers << " worker(s)";
  }
}

TEST(ExportEngine, DamagedTemplateEndsTheRunBeforeAnyImage) {
  for (bool platform : {false, true}) {
    TExportJob f;
    // The card is the second template: the composites would come first.
    const QString card = f.Dir.filePath(QStringLiteral("Card.ZLayout"));
    QByteArray bytes = testsupport::ReadFileBytes(card);
    bytes.truncate(bytes.lastIndexOf("\nID=") + 40);
    testsupport::WriteFileBytes(card, bytes);
    try {
      f.Export(2, false, platform);
      ADD_FAILURE() << "no error";
    } catch (const EInOutError &e) {
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot read the template \"%1\": ").arg(card)))
          << e.Message().toStdString();
    }
    EXPECT_TRUE(QDir(f.ExportDir()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(f.Engine->UploadList().empty());
    EXPECT_FALSE(QFile::exists(f.Job.PdfFilename()));
  }
}

TEST(ExportEngine, OverwritingKeepsAGoodImageWhosePhotoNoLongerDecodes) {
  TExportJob f;
  ASSERT_TRUE(f.Export(2, false));
  const std::map<QString, QByteArray> before = Files(f.ExportDir());
  testsupport::WriteFileBytes(f.Job.MakeImportFilename(QStringLiteral("ann1.jpg"), QStringLiteral("p1")),
                              "not a JPEG at all");
  ASSERT_TRUE(f.Export(2, true));
  const TExportProgress &p = f.Engine->Progress();
  // Ann's first photo is on a composite and on her card.
  EXPECT_EQ(p.MissingPhotos, 2 + 2);
  EXPECT_EQ(p.Made, 6 - 2);
  const std::map<QString, QByteArray> after = Files(f.ExportDir());
  ASSERT_EQ(after.size(), before.size());
  int kept = 0;
  for (const auto &[name, bytes] : before) {
    EXPECT_EQ(after.at(name).isEmpty(), bytes.isEmpty()) << name.toStdString();
    if (!bytes.isEmpty() && after.at(name) == bytes) ++kept;
  }
  // Output is the same for the same input, so every image is as it was.
  EXPECT_EQ(kept, 6);
}

TEST(ExportEngine, OneNameMadeTwiceEndsWithTheLaterInWalkOrder) {
  // Zed is Ann's second photo under the same photo file name: both
  // combinations get one export name, and a run one image after the other
  // leaves the second.
  auto make = [](TExportJob &AJob) {
    AJob.Job.CsvList.LoadFromString(QStringLiteral("album,Type,Access Code,Barcode,photo,photo_id,Firstname\r\n"
                                                   "A,group,,,ga.jpg,g1,\r\n"
                                                   "A,individual,AAA1,1001,ann1.jpg,p1,Ann\r\n"
                                                   "A,individual,AAA1,1001,ann1.jpg,p9,Zed\r\n"));
    Photo(40, 30, 0xFFCC2222u).save(AJob.Job.MakeImportFilename(QStringLiteral("ann1.jpg"), QStringLiteral("p9")), "JPG", 90);
    AJob.Job.SaveCsvFile();
    AJob.Job.Lists.Init();
  };
  // The job folders differ, so the names do: compare by walk position.
  auto inWalkOrder = [](TExportJob &AJob) {
    QList<QByteArray> r;
    QSet<QString> seen;
    TFilteredLists &l = AJob.Job.Lists;
    for (bool ok = l.First(); ok; ok = l.Next()) {
      if (l.IndivList.Count() == 0) continue;
      const QString name =
          AJob.Job.MakeExportFilename(l.TmpList.CurrentItem()->NameValues.GetValue(QStringLiteral("Filename")));
      if (seen.contains(name)) continue;
      seen.insert(name);
      r << testsupport::ReadFileBytes(name);
    }
    return r;
  };
  TExportJob serial;
  make(serial);
  ASSERT_TRUE(serial.Export(1, true));
  const QList<QByteArray> expected = inWalkOrder(serial);
  // The composite of both photos has one name, the card (first photo) another.
  ASSERT_EQ(expected.size(), 2);
  TExportJob f;
  make(f);
  for (int round = 0; round < 8; ++round) {
    ASSERT_TRUE(f.Export(2, true));
    EXPECT_TRUE(inWalkOrder(f) == expected) << "round " << round;
  }
}

TEST(ExportEngine, SaveDocImageFollowsOverwriteMissingAndGroupRules) {
  TExportJob f;
  TDocRenderer r;
  TFilteredLists &l = f.Job.Lists;
  ASSERT_TRUE(l.First());
  const QString tmpl = l.TmpList.CurrentItem()->NameValues.GetValue(QStringLiteral("Filename"));
  r.LoadTemplate(tmpl);
  const QString name = f.Job.MakeExportFilename(tmpl);
  EXPECT_TRUE(f.Job.SaveDocImage(r, tmpl, QStringLiteral("individual"), true, 80, QStringLiteral("1001"), false, true, nullptr));
  const QByteArray first = testsupport::ReadFileBytes(name);
  EXPECT_FALSE(f.Job.SaveDocImage(r, tmpl, QStringLiteral("individual"), true, 80, QStringLiteral("1001"), false, true, nullptr));
  EXPECT_EQ(testsupport::ReadFileBytes(name), first);
  // Overwriting as a "group" image: same picture, no comment.
  TPdfOutput pdf(f.Dir.filePath(QStringLiteral("x.pdf")));
  EXPECT_TRUE(f.Job.SaveDocImage(r, tmpl, QStringLiteral("group"), true, 80, QStringLiteral("1001"), true, true, &pdf));
  EXPECT_LT(testsupport::ReadFileBytes(name).size(), first.size());
  EXPECT_EQ(pdf.PageCount(), 1);
  EXPECT_TRUE(pdf.Finish());
  EXPECT_EQ(PdfPageSizes(f.Dir.filePath(QStringLiteral("x.pdf"))), QStringList{"160 x 120"});

  // Bob's photo is missing: an empty marker with skipping, the placeholder picture without.
  while (l.IndivList.CurrentItem()->NameValues.GetValue(QStringLiteral("Access Code")) != QLatin1String("BBB2"))
    ASSERT_TRUE(l.Next());
  const QString bob = f.Job.MakeExportFilename(tmpl);
  EXPECT_FALSE(f.Job.SaveDocImage(r, tmpl, QStringLiteral("individual"), true, 80, QStringLiteral("1002"), false, true, nullptr));
  EXPECT_EQ(TnFile::FileSize(bob), 0);
  EXPECT_TRUE(f.Job.SaveDocImage(r, tmpl, QStringLiteral("individual"), true, 80, QStringLiteral("1002"), true, false, nullptr));
  EXPECT_GT(TnFile::FileSize(bob), 0);
}

TEST(ExportEngine, PdfWithoutPagesIsNeverWritten) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("none.pdf"));
  testsupport::WriteFileBytes(name, "old");
  {
    TPdfOutput pdf(name);
    EXPECT_FALSE(pdf.Finish());
  }
  {
    // Abandoned after a page: the old file stays.
    TPdfOutput pdf(name);
    pdf.AddPage(Photo(10, 20, 0xFF000000u));
  }
  EXPECT_EQ(testsupport::ReadFileBytes(name), QByteArray("old"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"none.pdf"});
  TPdfOutput pdf(name);
  pdf.AddPage(Photo(10, 20, 0xFF000000u));
  pdf.AddPage(Photo(30, 5, 0xFF000000u));
  EXPECT_TRUE(pdf.Finish());
  EXPECT_EQ(PdfPageSizes(name), QStringList({"10 x 20", "30 x 5"}));
}

TEST(ExportEngine, PdfPagesShowTheirImages) {
  TExportJob f;
  ASSERT_TRUE(f.Export(2, false));
  const QString pdf = f.Engine->PdfWritten();
  // Page 1 is the first composite in walk order (a JPEG at the export
  // quality); page 5 the first card (a PNG, so its page is lossless).
  TFilteredLists &l = f.Job.Lists;
  QString composite, card;
  for (bool ok = l.First(); ok; ok = l.Next()) {
    const QString name = f.Job.MakeExportFilename(l.TmpList.CurrentItem()->NameValues.GetValue(QStringLiteral("Filename")));
    if (composite.isEmpty() && name.endsWith(QStringLiteral(".jpg"))) composite = name;
    if (card.isEmpty() && name.endsWith(QStringLiteral(".png"))) card = name;
  }
  // pdftoppm places images a fraction of a pixel off, which fine detail
  // shows; pdftocairo draws them where they are.
  const QImage drawn = PdfPageImage(pdf, 1);
  EXPECT_EQ(drawn.size(), QSize(160, 120));
  EXPECT_LT(Difference(drawn, QImage(composite)).first, 20.0);
  const auto [mean, most] = Difference(PdfPageImage(pdf, 1, QStringLiteral("pdftocairo")), QImage(composite));
  EXPECT_LT(mean, 3.0);
  EXPECT_LT(most, 80);
  EXPECT_EQ(Difference(PdfPageImage(pdf, 5, QStringLiteral("pdftocairo")), QImage(card)), std::make_pair(0.0, 0));
  for (int page = 1; page <= 6; ++page)
    EXPECT_EQ(PdfPageImage(pdf, page).size(), page <= 4 ? QSize(160, 120) : QSize(90, 60)) << page;

  // The JPEG pages went in as JPEG, the PNG pages deflated.
  const QString list = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
  QStringList encodings;
  for (auto it = QRegularExpression(QStringLiteral("\\s(jpeg|image)\\s+no\\s")).globalMatch(list); it.hasNext();)
    encodings << it.next().captured(1);
  EXPECT_EQ(encodings, QStringList({"jpeg", "jpeg", "jpeg", "jpeg", "image", "image"})) << list.toStdString();
}

TEST(ExportEngine, PdfPagesKeepTransparencyAndLoseNothingWhenLossless) {
  QTemporaryDir dir;
  // A gradient with every kind of alpha: clear on the left, half in the middle, opaque on the right.
  QImage image(64, 24, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgba(200, 4 * x, 10 * y, x < 16 ? 0 : x < 48 ? 128 : 255));
  QImage opaque(33, 17, QImage::Format_RGB32);
  for (int y = 0; y < opaque.height(); ++y)
    for (int x = 0; x < opaque.width(); ++x) opaque.setPixel(x, y, qRgb(7 * x, 13 * y, (x * y) % 256));

  const QString name = dir.filePath(QStringLiteral("t.pdf"));
  TPdfOutput pdf(name);
  pdf.AddPage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  pdf.AddPage(TPdfPage::Encode(opaque, false));
  ASSERT_TRUE(pdf.Finish());
  EXPECT_EQ(PdfPageSizes(name), QStringList({"64 x 24", "33 x 17"}));
  EXPECT_TRUE(RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), name}).contains(QStringLiteral("smask")));

  // On white paper, as the image drawn over white.
  QImage expected(image.size(), QImage::Format_RGB32);
  expected.fill(Qt::white);
  QPainter(&expected).drawImage(0, 0, image);
  EXPECT_LT(Difference(PdfPageImage(name, 1, QStringLiteral("pdftocairo")), expected).second, 3);
  EXPECT_EQ(Difference(PdfPageImage(name, 2, QStringLiteral("pdftocairo")), opaque), std::make_pair(0.0, 0));
  // Nothing is left beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"t.pdf"});
}

TEST(ExportEngine, ImagesCarryTheirTemplatesResolution) {
  TExportJob f;
  ASSERT_TRUE(f.Export(1, false));
  const QString out = RunTool(QStringLiteral("exiftool"),
                              {QStringLiteral("-j"), QStringLiteral("-q"), QStringLiteral("-JFIF:ResolutionUnit#"),
                               QStringLiteral("-JFIF:XResolution"), QStringLiteral("-JFIF:YResolution"),
                               QStringLiteral("-PNG:PixelsPerUnitX"), QStringLiteral("-PNG:PixelsPerUnitY"),
                               QStringLiteral("-PNG:PixelUnits#"), QStringLiteral("-ext"), QStringLiteral("jpg"),
                               QStringLiteral("-ext"), QStringLiteral("png"), f.ExportDir()});
  int jpegs = 0, pngs = 0;
  for (const QJsonValue &v : QJsonDocument::fromJson(out.toUtf8()).array()) {
    const QJsonObject o = v.toObject();
    const QString file = o.value(QStringLiteral("SourceFile")).toString();
    if (file.contains(QStringLiteral("_BBB2_"))) continue; // missing photo: an empty marker
    if (file.endsWith(QStringLiteral(".jpg"))) {
      ++jpegs;
      EXPECT_EQ(o.value(QStringLiteral("ResolutionUnit")).toInt(), 1) << file.toStdString(); // inches
      EXPECT_EQ(o.value(QStringLiteral("XResolution")).toInt(), 300) << file.toStdString();
      EXPECT_EQ(o.value(QStringLiteral("YResolution")).toInt(), 300) << file.toStdString();
    } else {
      ++pngs;
      EXPECT_EQ(o.value(QStringLiteral("PixelUnits")).toInt(), 1) << file.toStdString(); // metres
      // 150 per inch.
      EXPECT_EQ(o.value(QStringLiteral("PixelsPerUnitX")).toInt(), 5906) << file.toStdString();
      EXPECT_EQ(o.value(QStringLiteral("PixelsPerUnitY")).toInt(), 5906) << file.toStdString();
    }
  }
  EXPECT_EQ(jpegs, 4);
  EXPECT_EQ(pngs, 2);
  // The comment is still there.
  int comments = 0;
  for (const auto &[name, comment] : Comments(f.ExportDir())) comments += comment.isEmpty() ? 0 : 1;
  EXPECT_EQ(comments, 4);
}

// Rows that give the encoder work: gradients, hard edges and noise.
QImage Busy(QImage::Format AFormat, int AW, int AH) {
  QImage image(AW, AH, QImage::Format_RGB32);
  quint32 noise = 12345;
  for (int y = 0; y < AH; ++y)
    for (int x = 0; x < AW; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int n = int((noise >> 16) & 0x3F);
      image.setPixel(x, y, qRgb((7 * x + n) & 0xFF, (x / 5 % 2 ? 230 : 20) + (y & 15), (3 * y + x * y / 4) & 0xFF));
    }
  // Palettes built from the picture (greys for a grey palette).
  if (AFormat == QImage::Format_Indexed8 || AFormat == QImage::Format_Mono)
    return image.convertToFormat(AFormat, Qt::ThresholdDither);
  return image.convertToFormat(AFormat);
}

// The JPEG files and PDF pages are byte for byte what Qt's own writer makes
// of the same pixels (libjpeg, baseline 4:2:0, accurate DCT), resolution
// included, for the pixel formats a page can come in and sizes that are no
// multiple of the 16-pixel blocks.
TEST(ExportEngine, JpegEncodingMatchesQtsWriterByteForByte) {
  QImage greyPalette = Busy(QImage::Format_Grayscale8, 21, 13).convertToFormat(QImage::Format_Indexed8);
  QImage colourPalette = Busy(QImage::Format_Indexed8, 19, 11);
  ASSERT_TRUE(greyPalette.isGrayscale());
  ASSERT_FALSE(colourPalette.isGrayscale());
  struct TCase {
    const char *Name;
    QImage Image;
    int Quality;
    int DpmX, DpmY;
  } cases[] = {
      {"page", Busy(QImage::Format_ARGB32_Premultiplied, 243, 301), 80, 11811, 11811},
      {"page of whole blocks across, odd height", Busy(QImage::Format_ARGB32_Premultiplied, 64, 301), 80, 11811, 11811},
      {"rgb32 of whole blocks across", Busy(QImage::Format_RGB32, 2400, 37), 92, 11811, 11811},
      {"rgb32, other y resolution", Busy(QImage::Format_RGB32, 37, 23), 95, 11811, 5906},
      {"one pixel, lowest quality", Busy(QImage::Format_RGB32, 1, 1), 0, 3780, 3780},
      {"large again (buffer reused)", Busy(QImage::Format_RGB32, 400, 17), 100, 5906, 5906},
      {"rgb888", Busy(QImage::Format_RGB888, 31, 9), 75, 11811, 11811},
      {"bgr888", Busy(QImage::Format_BGR888, 16, 16), 90, 11811, 11811},
      {"rgbx8888", Busy(QImage::Format_RGBX8888, 17, 33), 50, 11811, 11811},
      {"rgb16 (converted)", Busy(QImage::Format_RGB16, 9, 40), 85, 11811, 11811},
      {"grey", Busy(QImage::Format_Grayscale8, 33, 17), 80, 11811, 11811},
      {"grey 16-bit", Busy(QImage::Format_Grayscale16, 15, 15), 80, 11811, 11811},
      {"grey palette", greyPalette, 80, 11811, 11811},
      {"colour palette", colourPalette, 80, 11811, 11811},
      {"mono", Busy(QImage::Format_Mono, 29, 3), 80, 11811, 11811},
  };
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("x.jpg"));
  for (TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    c.Image.setDotsPerMeterX(c.DpmX);
    c.Image.setDotsPerMeterY(c.DpmY);
    const auto qtJpeg = [&](int AQuality) {
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      QImageWriter writer(&buffer, "jpeg");
      writer.setQuality(AQuality);
      EXPECT_TRUE(writer.write(c.Image));
      return bytes;
    };
    TPdfPage page;
    TOutputImage::SaveBitmapWithMetaData(file, c.Image, c.Quality, QString(), &page);
    const QByteArray expected = qtJpeg(c.Quality);
    EXPECT_EQ(testsupport::ReadFileBytes(file), expected);
    // A page above the file's quality has the bytes a separate encode at
    // print quality gives, though both came from one colour conversion.
    ASSERT_TRUE(page.Jpeg);
    EXPECT_EQ(page.Colour, c.Quality >= TPdfPage::kJpegQuality ? expected : qtJpeg(TPdfPage::kJpegQuality));
    // The PDF's colour space follows the JPEG's channels.
    EXPECT_EQ(page.Gray, QImage::fromData(page.Colour, "JPG").format() == QImage::Format_Grayscale8);
  }
}

// A grey JPEG page is one channel, which the PDF has to call grey.
TEST(ExportEngine, GreyPdfPagesShowTheirImages) {
  QTemporaryDir dir;
  QImage grey = Busy(QImage::Format_Grayscale8, 45, 27);
  const QString name = dir.filePath(QStringLiteral("g.pdf"));
  const QString file = dir.filePath(QStringLiteral("g.jpg"));
  TPdfPage fromFile;
  TOutputImage::SaveBitmapWithMetaData(file, grey, 100, QStringLiteral("7"), &fromFile);
  TPdfOutput pdf(name);
  pdf.AddPage(grey);
  pdf.AddPage(fromFile);
  ASSERT_TRUE(pdf.Finish());
  EXPECT_EQ(PdfPageSizes(name), QStringList({"45 x 27", "45 x 27"}));
  for (int pageNo : {1, 2}) {
    SCOPED_TRACE(pageNo);
    const auto [mean, most] = Difference(PdfPageImage(name, pageNo, QStringLiteral("pdftocairo")), grey);
    EXPECT_LT(mean, 3.0);
    EXPECT_LT(most, 40);
  }
}

TEST(ExportEngine, OpaqueViewSharesPixelsOnlyWhenEveryPixelIsOpaque) {
  QImage page(8, 4, QImage::Format_ARGB32_Premultiplied);
  page.fill(qRgba(10, 20, 30, 255));
  const QImage view = TOutputImage::OpaqueView(page);
  EXPECT_EQ(view.format(), QImage::Format_RGB32);
  EXPECT_EQ(view.constBits(), page.constBits());
  EXPECT_EQ(view.pixel(3, 2), qRgb(10, 20, 30));
  page.setDotsPerMeterX(5906);
  EXPECT_EQ(TOutputImage::OpaqueView(page).dotsPerMeterX(), 5906);
  page.setPixel(7, 3, qRgba(0, 0, 0, 0));
  EXPECT_EQ(TOutputImage::OpaqueView(page).format(), QImage::Format_ARGB32_Premultiplied);
}
