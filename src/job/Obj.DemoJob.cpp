/*
 * Builds a ready-to-open demo job on disk. Create makes the job folder and writes a synthetic JPEG
 * through MakePhoto for every group and individual photo, adding one CSV row per photo. It then
 * builds each template document with a Build function, saves it and registers it in the job's
 * template list, and saves the job file last. The helpers in the unnamed namespace add items to a
 * TDocTree one after another. Background must run first, because it clears the tree and starts a
 * new page, and Finish runs last.
 */
#include "Obj.DemoJob.h"

#include "Obj.JobService.h"

#include "Obj.DocTree.h"
#include "Obj.MatJob.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"

#include <QDir>
#include <QPainter>
#include <QRandomGenerator>

namespace TDemoJob {

QImage MakePhoto(int AWidth, int AHeight, quint32 ASeed, const QString &ALabel) {
  QImage image(AWidth, AHeight, QImage::Format_RGB32);
  QRandomGenerator random(ASeed);
  // The hue comes only from the seed: seed 1 gives 47 and seed 2 gives 94. The quint32 product
  // wraps for huge seeds, but the result still stays in 0..359.
  const int hue = int(ASeed * 47 % 360);
  const QColor base = QColor::fromHsv(hue, 90, 200);
  for (int y = 0; y < AHeight; ++y) {
    QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < AWidth; ++x) {
      // The low four bits give noise of 0..15, added equally to all three channels.
      const int noise = int(random.generate() & 15);
      // Red fades by up to 59 across the width and green by up to 59 down the height. Blue gets a
      // -16..15 pattern from (x ^ y). qBound keeps each channel within 0..255.
      line[x] = qRgb(qBound(0, base.red() - x * 60 / AWidth + noise, 255),
                     qBound(0, base.green() - y * 60 / AHeight + noise, 255),
                     qBound(0, base.blue() + ((x ^ y) & 31) - 16 + noise, 255));
    }
  }
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A figure, so that the picture reads as a portrait or a group.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 90));
  // For an 800 x 1200 photo r is 160, so the head circle is centred at (400, 520) and the body is
  // a 480-wide box starting at y = 706.
  const int r = std::min(AWidth, AHeight) / 5;
  p.drawEllipse(QPoint(AWidth / 2, AHeight / 2 - r / 2), r, r);
  p.drawRoundedRect(QRect(AWidth / 2 - r * 3 / 2, AHeight / 2 + r * 2 / 3, r * 3, r * 3), r / 2, r / 2);
  QFont font(QStringLiteral("DejaVu Sans"));
  // A twelfth of the shorter side, at least 12 pixels: 66 for 800 x 1200.
  font.setPixelSize(std::max(12, std::min(AWidth, AHeight) / 12));
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  // The label is centred in the bottom fifth of the picture.
  p.drawText(QRect(0, AHeight * 4 / 5, AWidth, AHeight / 5), Qt::AlignCenter, ALabel);
  return image;
}

namespace {

// Adds an item of any kind with only its bounds set; the callers fill in the fields for that kind
// through the returned node.
PDocNode AddItem(TDocTree &ADoc, TDocItemKind AKind, const TRectF &ABounds) {
  PDocNode n = ADoc.InsertItem(AKind, false);
  TDocItem &item = *n->Data();
  item.SetBoundsRect(ABounds);
  return n;
}

PDocNode AddText(TDocTree &ADoc, const QString &AText, const TRectF &ABounds, float ASize, bool ABold,
                 TAlphaColor AColor) {
  // Text items get a solid fill in AColor and no stroke; Bold is only ever added, never cleared.
  PDocNode n = AddItem(ADoc, TDocItemKind::Text, ABounds);
  TDocItem &item = *n->Data();
  item.Text = AText;
  item.TextSettings.Name = QStringLiteral("Arial");
  item.TextSettings.Size = ASize;
  if (ABold) item.TextSettings.Style.Include(TDocFontStyle::Bold);
  item.Fill.Kind = TDocBrushKind::Solid;
  item.Fill.Color = AColor;
  item.Stroke.Kind = TDocBrushKind::None;
  return n;
}

PDocNode AddCode(TDocTree &ADoc, TDocCodeKind AKind, const QString &AText, const TRectF &ABounds) {
  PDocNode n = AddItem(ADoc, TDocItemKind::Code, ABounds);
  TDocItem &item = *n->Data();
  item.CodeKind = AKind;
  item.Text = AText;
  item.Fill.Kind = TDocBrushKind::Solid;
  item.Fill.Color = 0xFF000000u;
  return n;
}

PDocNode AddPhoto(TDocTree &ADoc, const QString &AFilename, const TRectF &ABounds, TDocImagePaintMode AMode) {
  PDocNode n = AddItem(ADoc, TDocItemKind::Image, ABounds);
  TDocItem &item = *n->Data();
  item.Filename = AFilename;
  item.ImageSettings.PaintMode = AMode;
  // Automatic rotation is switched off for every photo item made here.
  item.ImageSettings.AutoRotateMode = TDocImageAutoRotateMode::None;
  return n;
}

void Background(TDocTree &ADoc, float AWidth, float AHeight, TAlphaColor AColor) {
  // Every item added before this call is discarded along with the old page.
  ADoc.ClearWithNewPage();
  TDocItem &page = *ADoc.Page()->Data();
  page.SizeX = AWidth;
  page.SizeY = AHeight;
  page.Fill.Kind = TDocBrushKind::Solid;
  page.Fill.Color = AColor;
  // Clients are told of the page change before any item is added on top of it.
  ADoc.ClientsUpdateItem(ADoc.Page(), nullptr);
}

// Items are inserted on top of each other, so the last added is painted last.
void Finish(TDocTree &ADoc) {
  // The document is left with nothing selected, and every client is then refreshed once.
  ADoc.DeSelectAll(true);
  ADoc.ClientsUpdateItems(nullptr);
}

} // namespace

void BuildCompositeTemplate(TDocTree &ADoc) {
  Background(ADoc, 2400, 3000, 0xFFF4F1EAu);
  // The insertion order is the stacking order: the band first, then the photos, texts and code
  // backs, each code after its white back.
  PDocNode band = AddItem(ADoc, TDocItemKind::Rectangle, {0, 1640, 2400, 3000});
  band->Data()->Fill.Color = 0xFF23395Bu;
  band->Data()->Stroke.Kind = TDocBrushKind::None;
  AddPhoto(ADoc, QStringLiteral("[GroupPhotoLoop]"), {100, 100, 2300, 1567}, TDocImagePaintMode::Outside);
  PDocNode indiv =
      AddPhoto(ADoc, QStringLiteral("[IndivPhotoLoop]"), {1500, 1720, 2300, 2920}, TDocImagePaintMode::Outside);
  // Only the individual photo gets a shadow.
  indiv->Data()->MiscSettings.SetValueBool(TDocEffectKey::ShadowEnabled, true);
  indiv->Data()->MiscSettings.SetValueFloat(TDocEffectKey::ShadowDistance, 12);
  AddText(ADoc, QStringLiteral("[Firstname] [Lastname]"), {100, 1720, 1400, 1900}, 48, true, 0xFFFFFFFFu);
  AddText(ADoc, QStringLiteral("[album]"), {100, 1900, 1400, 2020}, 32, false, 0xFFD8E1F0u);
  AddText(ADoc, QStringLiteral("Access code: [Access Code]"), {100, 2020, 1400, 2120}, 24, false, 0xFFD8E1F0u);
  PDocNode qrBack = AddItem(ADoc, TDocItemKind::Rectangle, {100, 2200, 620, 2720});
  qrBack->Data()->Fill.Color = 0xFFFFFFFFu;
  qrBack->Data()->Stroke.Kind = TDocBrushKind::None;
  // The QR code sits 20 units inside its white back on every side.
  AddCode(ADoc, TDocCodeKind::QRCode, QStringLiteral("[Access Code]"), {120, 2220, 600, 2700});
  PDocNode barBack = AddItem(ADoc, TDocItemKind::Rectangle, {700, 2200, 1400, 2720});
  barBack->Data()->Fill.Color = 0xFFFFFFFFu;
  barBack->Data()->Stroke.Kind = TDocBrushKind::None;
  AddCode(ADoc, TDocCodeKind::Barcode128, QStringLiteral("[Barcode]"), {720, 2300, 1380, 2620});
  Finish(ADoc);
}

void BuildIdCardTemplate(TDocTree &ADoc) {
  Background(ADoc, 1013, 638, 0xFFFFFFFFu);
  PDocNode head = AddItem(ADoc, TDocItemKind::Rectangle, {0, 0, 1013, 110});
  head->Data()->Fill.Color = 0xFF23395Bu;
  head->Data()->Stroke.Kind = TDocBrushKind::None;
  AddText(ADoc, QStringLiteral("[album]"), {30, 10, 983, 100}, 28, true, 0xFFFFFFFFu);
  AddPhoto(ADoc, QStringLiteral("[IndivPhoto1]"), {30, 140, 330, 590}, TDocImagePaintMode::Outside);
  AddText(ADoc, QStringLiteral("[Firstname]<BR>[Lastname]"), {370, 140, 983, 330}, 26, true, 0xFF000000u);
  AddCode(ADoc, TDocCodeKind::Barcode128, QStringLiteral("[Barcode]"), {370, 400, 983, 590});
  Finish(ADoc);
}

QString Create(const QString &AWorkDir, const TOptions &AOptions, TnMessageSink *ASink) {
  const QString jobFolder = TnPath::Combine(AWorkDir, kFolderName);
  // Create gives up before writing anything when the job folder cannot be made.
  if (!TnFile::ForceDirectories(jobFolder))
    throw EInOutError(QStringLiteral("Cannot create the folder \"%1\"").arg(jobFolder));

  TMatJob job;
  job.SetMessageSink(ASink);
  job.FileName = TJobService::JobFile(jobFolder);
  TJobService::SetNewJobDefaults(job);
  TJobService::SetAlbumGrouping(job, TOutputAlbumType::Team);
  TnFile::ForceDirectories(job.FolderImport());

  static const char *const kFirst[] = {"Anna", "Ben",   "Clara", "David", "Emma", "Felix", "Greta",  "Hugo",
                                       "Ida",  "Jonas", "Klara", "Leon",  "Mia",  "Noah",  "Olivia", "Paul"};
  static const char *const kLast[] = {"Adler", "Berg", "Conrad", "Dorn", "Engel", "Fuchs",   "Graf", "Hahn",
                                      "Imhof", "Jung", "Keller", "Lang", "Moser", "Neumann", "Ott",  "Pohl"};
  // The column order here must match the join order of each row in the lambda.
  QStringList lines{QStringLiteral("album,Type,Access Code,Barcode,photo,photo_id,Firstname,Lastname")};
  // Each photo, drawn or copied, uses one seed value, so the ids demo-1, demo-2, … are unique.
  quint32 seed = 1;
  // Holds the file paths of the individual photos that were drawn; copies are read from these
  // paths.
  QStringList drawn; // individual photos drawn so far
  auto addPhoto = [&](const QString &AAlbum, const QString &AType, const QString &ACode, const QString &ABarcode,
                      const QString &APhoto, const QString &AFirst, const QString &ALast, const QSize &ASize,
                      const QString &ALabel) {
    const QString id = QStringLiteral("demo-%1").arg(seed);
    const QString target = job.MakeImportFilename(APhoto, id);
    const bool individual = AType == QLatin1String("individual");
    // With DistinctPhotos 3, the first three individual photos are drawn and later ones copy
    // drawn[seed % 3], so seed 7 copies drawn[1]. Group photos are always drawn.
    if (individual && AOptions.DistinctPhotos > 0 && drawn.size() >= AOptions.DistinctPhotos) {
      if (!TnFile::FileCopy(drawn[int(seed) % drawn.size()], target, true))
        throw EInOutError(QStringLiteral("Cannot write \"%1\"").arg(target));
      ++seed;
    } else {
      const QImage photo = MakePhoto(ASize.width(), ASize.height(), seed++, ALabel);
      if (!photo.save(target, "JPG", AOptions.JpegQuality))
        throw EInOutError(QStringLiteral("Cannot write \"%1\"").arg(target));
      // Only drawn individual photos can serve as copy sources.
      if (individual) drawn << target;
    }
    lines << QStringList{AAlbum, AType, ACode, ABarcode, APhoto, id, AFirst, ALast}.join(u',');
  };
  int person = 0;
  for (int a = 0; a < AOptions.Albums; ++a) {
    // Album 0 becomes "Class 1A", 1 becomes "Class 1B" and 2 becomes "Class 2A".
    const QString album = QStringLiteral("Class %1%2").arg(1 + a / 2).arg(QChar(u'A' + a % 2));
    addPhoto(album, QStringLiteral("group"), QString(), QString(), QStringLiteral("group_%1.jpg").arg(a + 1), QString(),
             QString(), AOptions.GroupPhotoSize, album);
    // The person counter runs across albums, so names, codes and barcodes keep counting from one
    // album to the next.
    for (int p = 0; p < AOptions.PeoplePerAlbum; ++p, ++person) {
      const QString first = QString::fromLatin1(kFirst[person % 16]);
      // Because 7 and 16 share no factor, any 16 consecutive persons get all 16 last names. Person
      // 0 is Anna Dorn and person 1 is Ben Keller.
      const QString last = QString::fromLatin1(kLast[(person * 7 + 3) % 16]);
      // Person 0 gets access code DEMO1001 and barcode 4000100000.
      const QString code = QStringLiteral("DEMO%1").arg(1001 + person);
      const QString barcode = QStringLiteral("4000%1").arg(100000 + person);
      // The file names IMG_5000 + person*10 + k stay distinct while PhotosPerPerson is at most 10.
      for (int k = 0; k < AOptions.PhotosPerPerson; ++k)
        addPhoto(album, QStringLiteral("individual"), code, barcode,
                 QStringLiteral("IMG_%1.jpg").arg(5000 + person * 10 + k), first, last, AOptions.IndivPhotoSize,
                 first + u' ' + last);
    }
  }
  // The rows are joined with CRLF, and the last row also ends with one.
  job.CsvList.LoadFromString(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
  job.SaveCsvFile();

  // Each entry pairs a file name and a build function with the flags copied onto its template
  // item.
  struct TTemplate {
    const char *File;
    void (*Build)(TDocTree &);
    bool Composite;
    bool LoopGroup;
    bool LoopIndiv;
  };
  const TTemplate templates[] = {{"Composite.ZLayout", &BuildCompositeTemplate, true, true, true},
                                 {"ID Card.ZLayout", &BuildIdCardTemplate, false, false, false}};
  for (const TTemplate &t : templates) {
    // The ID card entry is recognised by its build function and skipped when the option is off.
    if (t.Build == &BuildIdCardTemplate && !AOptions.IdCardTemplate) continue;
    TDocTree doc;
    doc.SetMessageSink(ASink);
    t.Build(doc);
    const QString file = QString::fromLatin1(t.File);
    doc.SaveToFile(TnPath::Combine(jobFolder, file));
    // AddTemplate returns the new entry's index, which is used to set its output fields.
    const int i = job.TmpList.AddTemplate(file, true);
    TTmpItem &item = job.TmpList[i];
    // "Composite.ZLayout" gives the album name "Composite".
    item.OutputAlbumName = TnPath::ExtractFileNameWithoutExt(file);
    item.OutputFormat = QStringLiteral(".jpg");
    item.OutputImageType = QStringLiteral("individual");
    item.OutputIsComposite = t.Composite;
    item.LoopGroupPhoto = t.LoopGroup;
    item.LoopIndivPhoto = t.LoopIndiv;
  }
  // The job file is written after the CSV and both templates, so everything it refers to already
  // exists.
  if (!job.SaveToFile()) throw EInOutError(QStringLiteral("Cannot write \"%1\"").arg(job.FileName));
  return jobFolder;
}

} // namespace TDemoJob
