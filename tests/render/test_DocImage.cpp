// Image items: placement of each paint mode, quarter turns, cropping, the
// missing-picture placeholder, fixed pictures kept in the template, files
// that do not decode, and large photos decoded at a reduced scale.

#include "Obj.DecodeAhead.h"
#include "test_RenderSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <climits>
#include <cmath>

using namespace rendertest;

namespace {

constexpr QRgb kYellow = 0xFFFFFF00u;
constexpr QRgb kMagenta = 0xFFFF00FFu;

// Fills the rectangle of an image with a colour.
void FillRect(QImage &AImage, const QRect &ARect, QRgb AColor) {
  for (int y = ARect.top(); y <= ARect.bottom(); ++y)
    for (int x = ARect.left(); x <= ARect.right(); ++x) AImage.setPixel(x, y, AColor);
}

QString SavePicture(const QTemporaryDir &ADir, const QString &AName, const QImage &AImage, int AQuality = -1) {
  const QString file = ADir.filePath(AName);
  EXPECT_TRUE(AImage.save(file, nullptr, AQuality)) << file.toStdString();
  return file;
}

// An image item showing AFile in (0, 0, AWidth, AHeight) on a page of that size.
struct TImageDoc : TRenderDoc {
  TImageDoc(float AWidth, float AHeight, const QString &AFile) : TRenderDoc(AWidth, AHeight) {
    Node = Add(TDocItemKind::Image, {0, 0, AWidth, AHeight});
    Item().Fill.Kind = TDocBrushKind::None;
    Item().Filename = AFile;
    Update(Node);
  }
  TDocItem &Item() { return *Node->Data(); }
  TDocImage &Control() { return *dynamic_cast<TDocImage *>(ControlOf(Node)); }
  PDocNode Node = nullptr;
};

} // namespace

TEST(DocImage, PaintModesOfTheStripedExample) {
  // 3000 x 2000 in stripes: green [0, 500), red [500, 1000), yellow [1000,
  // 2000), blue [2000, 2500), magenta [2500, 3000); a 600 x 600 frame.
  QTemporaryDir dir;
  QImage stripes(3000, 2000, QImage::Format_RGB32);
  FillRect(stripes, QRect(0, 0, 500, 2000), kGreen);
  FillRect(stripes, QRect(500, 0, 500, 2000), kRed);
  FillRect(stripes, QRect(1000, 0, 1000, 2000), kYellow);
  FillRect(stripes, QRect(2000, 0, 500, 2000), kBlue);
  FillRect(stripes, QRect(2500, 0, 500, 2000), kMagenta);
  TImageDoc r(600, 600, SavePicture(dir, QStringLiteral("stripes.png"), stripes));

  struct TProbe {
    int X, Y;
    QRgb Color;
  };
  struct TCase {
    const char *Name;
    TDocImagePaintMode Mode;
    TDocHorzRectAlign H;
    float Scale, DX, DY;
    std::vector<TProbe> Probes;
  };
  using PM = TDocImagePaintMode;
  using HA = TDocHorzRectAlign;
  const TCase cases[] = {
      {"stretch", PM::Stretch, HA::Center, 1, 0, 0, {{50, 10, kGreen}, {150, 590, kRed}, {590, 300, kMagenta}}},
      {"inside", PM::Inside, HA::Center, 1, 0, 0, {{300, 50, kWhite}, {50, 300, kGreen}, {550, 590, kWhite}}},
      {"outside", PM::Outside, HA::Center, 1, 0, 0, {{50, 300, kRed}, {300, 10, kYellow}, {580, 590, kBlue}}},
      {"outside left", PM::Outside, HA::Left, 1, 0, 0, {{50, 300, kGreen}, {580, 300, kYellow}}},
      {"scaled 2", PM::Scaled, HA::Center, 2, 0, 0, {{5, 5, kYellow}, {595, 595, kYellow}}},
      {"scaled 2 top left", PM::Scaled, HA::Center, 2, -1, -1, {{100, 300, kGreen}, {500, 300, kRed}}},
  };
  for (const TCase &c : cases) {
    TDocImageSettings &s = r.Item().ImageSettings;
    s.PaintMode = c.Mode;
    s.AlignH = c.H;
    s.Scale = c.Scale;
    s.DeltaX = c.DX;
    s.DeltaY = c.DY;
    r.Update(r.Node);
    const QImage shot = r.Shot();
    for (const TProbe &p : c.Probes)
      EXPECT_TRUE(Near(Px(shot, p.X, p.Y), p.Color, 2)) << c.Name << " at " << p.X << "," << p.Y << ": "
                                                        << Hex(Px(shot, p.X, p.Y));
  }
}

TEST(DocImage, QuarterTurnWhenOrientationsDiffer) {
  // A 200 x 300 portrait picture: top-left quarter green, top-right red,
  // bottom half blue.
  QTemporaryDir dir;
  QImage portrait(200, 300, QImage::Format_RGB32);
  FillRect(portrait, QRect(0, 0, 100, 150), kGreen);
  FillRect(portrait, QRect(100, 0, 100, 150), kRed);
  FillRect(portrait, QRect(0, 150, 200, 150), kBlue);
  const QString file = SavePicture(dir, QStringLiteral("portrait.png"), portrait);

  struct TProbe {
    int X, Y;
    QRgb Color;
  };
  struct TCase {
    const char *Name;
    float W, H;
    TDocImageAutoRotateMode Mode;
    std::vector<TProbe> Probes;
  };
  using AR = TDocImageAutoRotateMode;
  const TCase cases[] = {
      // Counter-clockwise: the picture's top goes left, its top-left corner bottom-left.
      {"left", 300, 200, AR::Left, {{50, 50, kRed}, {50, 150, kGreen}, {250, 100, kBlue}}},
      // Clockwise: the top goes right, the top-left corner top-right.
      {"right", 300, 200, AR::Right, {{250, 50, kGreen}, {250, 150, kRed}, {50, 100, kBlue}}},
      {"none", 300, 200, AR::None, {{50, 50, kGreen}, {250, 50, kRed}, {150, 150, kBlue}}},
      {"same orientation", 200, 300, AR::Left, {{50, 50, kGreen}, {150, 50, kRed}, {100, 250, kBlue}}},
  };
  for (const TCase &c : cases) {
    TImageDoc r(c.W, c.H, file);
    r.Item().ImageSettings.PaintMode = TDocImagePaintMode::Stretch;
    r.Item().ImageSettings.AutoRotateMode = c.Mode;
    r.Update(r.Node);
    const QImage shot = r.Shot();
    for (const TProbe &p : c.Probes)
      EXPECT_EQ(Px(shot, p.X, p.Y), p.Color) << c.Name << " at " << p.X << "," << p.Y;
    EXPECT_EQ(r.Control().BitmapSize(), QSize(200, 300)); // the stored picture is not turned
  }

  // A square picture counts as landscape: in a portrait frame it turns.
  QImage square(200, 200, QImage::Format_RGB32);
  FillRect(square, QRect(0, 0, 200, 100), kRed);
  FillRect(square, QRect(0, 100, 200, 100), kBlue);
  TImageDoc r(200, 300, SavePicture(dir, QStringLiteral("square.png"), square));
  r.Item().ImageSettings.PaintMode = TDocImagePaintMode::Stretch;
  r.Item().ImageSettings.AutoRotateMode = AR::Right;
  r.Update(r.Node);
  const QImage shot = r.Shot();
  EXPECT_EQ(Px(shot, 150, 150), kRed);
  EXPECT_EQ(Px(shot, 50, 150), kBlue);
}

TEST(DocImage, CropToContentAndFrameOpacity) {
  QTemporaryDir dir;
  QImage cutout(400, 400, QImage::Format_ARGB32);
  cutout.fill(Qt::transparent);
  FillRect(cutout, QRect(100, 100, 200, 200), kGreen);
  TImageDoc r(200, 200, SavePicture(dir, QStringLiteral("cutout.png"), cutout));
  r.Item().ImageSettings.PaintMode = TDocImagePaintMode::Stretch;
  r.Update(r.Node);
  QImage shot = r.Shot();
  EXPECT_EQ(Px(shot, 5, 5), kWhite);
  EXPECT_EQ(Px(shot, 100, 100), kGreen);

  r.Item().ImageSettings.CropMode = TDocImageCropMode::Image;
  r.Update(r.Node);
  shot = r.Shot();
  EXPECT_EQ(Px(shot, 2, 2), kGreen);
  EXPECT_EQ(Px(shot, 197, 197), kGreen);

  // Only the picture takes the item's opacity; fill and outline stay opaque.
  r.Item().Opacity = 0.5f;
  r.Item().Fill = TDocBrush(TDocBrushKind::Solid, kRed);
  r.Item().Stroke = TDocStrokeBrush(TDocBrushKind::Solid, kBlue);
  r.Item().Stroke.Thickness = 4;
  r.Update(r.Node);
  shot = r.Shot();
  EXPECT_TRUE(Near(Px(shot, 100, 100), 0xFF808000u, 2)) << Hex(Px(shot, 100, 100));
  EXPECT_EQ(Px(shot, 0, 100), kBlue);
}

TEST(DocImage, MissingPictureIsCountedPerUpdateAndDrawnAsPlaceholder) {
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("nobody.jpg"));
  TImageDoc r(400, 300, QStringLiteral("[IndivPhoto1]"));
  r.Doc.PlaceHolderList.SetValue(QStringLiteral("IndivPhoto1"), missing);
  r.Viewer.MissingImageCount = 0;
  r.Doc.ClientsUpdateItems(nullptr);
  EXPECT_EQ(r.Viewer.MissingImageCount, 1);
  r.Doc.ClientsUpdateItems(nullptr);
  EXPECT_EQ(r.Viewer.MissingImageCount, 2);
  EXPECT_TRUE(r.Item().ImageStream.isEmpty());
  EXPECT_TRUE(r.Item().ImageStreamFilename.isEmpty());
  EXPECT_EQ(r.Control().FileName, missing);

  // Red cross, red border, and the name in grey outlined in black, shrunk
  // to the frame's width. A short name gives letters large enough to count.
  r.Doc.PlaceHolderList.SetValue(QStringLiteral("IndivPhoto1"), QStringLiteral("no_such/kid.jpg"));
  r.Doc.ClientsUpdateItems(nullptr);
  EXPECT_EQ(r.Viewer.MissingImageCount, 3);
  const QImage shot = r.Shot();
  EXPECT_EQ(Px(shot, 3, 60), kRed);
  EXPECT_EQ(Px(shot, 200, 3), kRed);
  EXPECT_EQ(Px(shot, 40, 30), kRed); // on the diagonal
  int grey = 0, dark = 0, left = 400, right = 0;
  for (int y = 60; y < 240; ++y)
    for (int x = 10; x < 390; ++x) {
      const QRgb p = Px(shot, x, y);
      if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) continue;
      if (qRed(p) >= 205 && qRed(p) <= 225) ++grey; // D3D3D3 at 0.9 over white
      if (qRed(p) < 40) {
        ++dark;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  EXPECT_GT(grey, 500);
  EXPECT_GT(dark, 500);
  EXPECT_LT(left, 15); // as wide as the frame
  EXPECT_GT(right, 385);
  r.Doc.PlaceHolderList.SetValue(QStringLiteral("IndivPhoto1"), missing);

  // Without replacement the raw name is looked up, and counted as well.
  r.Viewer.SetReplacePlaceholders(false);
  EXPECT_EQ(r.Control().FileName, "[IndivPhoto1]");
  EXPECT_EQ(r.Viewer.MissingImageCount, 4);

  // A photo that exists is read from its file; the template keeps no bytes.
  QImage photo(40, 30, QImage::Format_RGB32);
  photo.fill(Qt::red);
  photo.save(missing);
  r.Viewer.SetReplacePlaceholders(true);
  EXPECT_EQ(r.Viewer.MissingImageCount, 4);
  EXPECT_TRUE(r.Control().HasBitmap());
  EXPECT_TRUE(r.Item().ImageStream.isEmpty());
  EXPECT_TRUE(Near(Px(r.Shot(), 200, 150), kRed, 4)); // a JPEG now
}

TEST(DocImage, FixedPictureRendersFromStoredBytesAfterTheFileIsGone) {
  QTemporaryDir dir;
  QImage logo(30, 30, QImage::Format_RGB32);
  logo.fill(Qt::red);
  const QString logoFile = SavePicture(dir, QStringLiteral("logo.png"), logo);
  const QString layout = dir.filePath(QStringLiteral("card.ZLayout"));
  {
    TImageDoc r(100, 100, logoFile);
    EXPECT_EQ(r.Item().ImageStreamFilename, logoFile);
    EXPECT_EQ(r.Item().ImageStream, testsupport::ReadFileBytes(logoFile));
    r.Doc.SaveToFile(layout);
  }
  ASSERT_TRUE(QFile::remove(logoFile));

  TRenderDoc r(10, 10);
  r.Doc.LoadFromFile(layout);
  r.Viewer.MissingImageCount = 0;
  r.Doc.ClientsUpdateItems(nullptr);
  EXPECT_EQ(r.Viewer.MissingImageCount, 0);
  EXPECT_EQ(Px(r.Shot(), 50, 50), kRed);
}

TEST(DocImage, UndecodablePictureCountsAsMissing) {
  QTemporaryDir dir;
  const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
  testsupport::WriteFileBytes(broken, QByteArray("\xFF\xD8\xFF\xE0 this is no JPEG at all"));

  // Through a placeholder ...
  TImageDoc r(100, 100, QStringLiteral("[IndivPhoto1]"));
  r.Doc.PlaceHolderList.SetValue(QStringLiteral("IndivPhoto1"), broken);
  r.Viewer.MissingImageCount = 0;
  r.Doc.ClientsUpdateItems(nullptr);
  r.Doc.ClientsUpdateItems(nullptr);
  EXPECT_EQ(r.Viewer.MissingImageCount, 2);
  EXPECT_FALSE(r.Control().HasBitmap());
  EXPECT_EQ(Px(r.Shot(), 3, 20), kRed); // the placeholder

  // ... and as a fixed name, whose bytes are not kept either.
  TImageDoc f(100, 100, broken);
  f.Viewer.MissingImageCount = 0;
  f.Doc.ClientsUpdateItems(nullptr);
  EXPECT_EQ(f.Viewer.MissingImageCount, 1);
  EXPECT_TRUE(f.Item().ImageStream.isEmpty());
}

TEST(DocImage, LargePhotoLoadsAndDecodesAtTheScaleItIsShown) {
  // A 60-megapixel camera photo with a smooth gradient.
  QTemporaryDir dir;
  QImage big(9000, 6700, QImage::Format_RGB32);
  ASSERT_FALSE(big.isNull());
  for (int y = 0; y < big.height(); ++y) {
    QRgb *line = reinterpret_cast<QRgb *>(big.scanLine(y));
    const int g = y * 255 / big.height();
    for (int x = 0; x < big.width(); ++x) line[x] = qRgb(x * 255 / big.width(), g, 128);
  }
  const QString file = SavePicture(dir, QStringLiteral("camera.jpg"), big, 30);
  big = QImage();

  TImageDoc r(300, 224, QStringLiteral("[IndivPhoto1]"));
  r.Doc.PlaceHolderList.SetValue(QStringLiteral("IndivPhoto1"), file);
  r.Viewer.MissingImageCount = 0;
  r.Doc.ClientsUpdateItems(nullptr);
  EXPECT_EQ(r.Viewer.MissingImageCount, 0);
  TDocImage &control = r.Control();
  ASSERT_TRUE(control.HasBitmap());
  EXPECT_EQ(control.BitmapSize(), QSize(9000, 6700));
  EXPECT_EQ(control.DecodeFactor(), 1.0 / 16); // shown at 1/30
  EXPECT_EQ(control.Bitmap().size(), QSize(563, 419));
  const QImage reduced = r.Shot();

  // Decoded in full the picture looks the same, up to resampling.
  control.AllowReducedDecode = false;
  const QImage full = r.Shot();
  EXPECT_EQ(control.DecodeFactor(), 1);
  EXPECT_EQ(control.Bitmap().size(), QSize(9000, 6700));
  double sum = 0;
  int worst = 0;
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 300; ++x) {
      const QRgb a = Px(reduced, x, y), b = Px(full, x, y);
      const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
      sum += d;
      worst = std::max(worst, d);
    }
  EXPECT_LT(sum / (300 * 224), 2.0);
  EXPECT_LE(worst, 16);
  EXPECT_NEAR(qRed(Px(reduced, 150, 112)), 128, 6);
  EXPECT_NEAR(qGreen(Px(reduced, 150, 112)), 128, 6);

  // Zoomed in, the view asks for more pixels: decoded again, finer.
  control.AllowReducedDecode = true;
  r.Item().Filename = QStringLiteral("[IndivPhoto1] ");
  r.Update(r.Node); // another name: loaded anew at the reduced scale
  r.Item().Filename = QStringLiteral("[IndivPhoto1]");
  r.Update(r.Node);
  ASSERT_EQ(control.DecodeFactor(), 1.0 / 16);
  r.Viewer.ControlViewer().SetControlScale(2);
  QImage view(600, 448, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&view);
  r.Viewer.ControlViewer().PaintTo(p);
  EXPECT_EQ(control.DecodeFactor(), 1.0 / 8);
}

TEST(DocImage, LargePictureDecodesNoFinerThanTheItemShowsOnThePage) {
  // A green square on transparent margins: cropping to content and the
  // look of the page can both be checked after a reduced decode.
  QTemporaryDir dir;
  QImage cutout(4096, 4096, QImage::Format_ARGB32);
  cutout.fill(Qt::transparent);
  {
    QPainter p(&cutout);
    p.fillRect(QRect(1024, 1024, 2048, 2048), QColor::fromRgba(kGreen));
  }
  const QString file = SavePicture(dir, QStringLiteral("cutout.png"), cutout);
  cutout = QImage();

  struct TCase {
    const char *What;
    QSizeF Page;
    TRectF Item;
    TDocImageCropMode Crop;
    QPoint Inside; // a page pixel the green square covers
  };
  const TCase cases[] = {
      // Cropping once needed the full picture: 16 megapixels for 200 × 200.
      {"cropped to content in a small item", {200, 200}, {0, 0, 200, 200}, TDocImageCropMode::Image, {5, 5}},
      // An item far larger than the page shows no more than the page.
      {"item beyond the page", {200, 200}, {-9900, -9900, 10100, 10100}, TDocImageCropMode::None, {100, 100}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.What);
    TRenderDoc r(float(c.Page.width()), float(c.Page.height()));
    const PDocNode node = r.Add(TDocItemKind::Image, c.Item);
    TDocItem &item = *node->Data();
    item.Fill.Kind = TDocBrushKind::None;
    item.ImageSettings.PaintMode = TDocImagePaintMode::Stretch;
    item.ImageSettings.CropMode = c.Crop;
    item.Filename = file;
    r.Update(node);
    const QImage shot = r.Shot();
    const auto &control = *dynamic_cast<TDocImage *>(r.ControlOf(node));
    ASSERT_TRUE(control.HasBitmap());
    EXPECT_EQ(control.BitmapSize(), QSize(4096, 4096));
    const qint64 decoded = qint64(control.Bitmap().width()) * control.Bitmap().height();
    EXPECT_LE(decoded, TnCustomImage::kSmallPicturePixels);
    EXPECT_LT(control.DecodeFactor(), 1);
    EXPECT_EQ(Px(shot, c.Inside.x(), c.Inside.y()), kGreen);
  }
}

TEST(DocImage, MissingPictureNameReadsOrIsLeftOut) {
  // The letters of the name: grey fill (D3D3D3 at 0.9 over white) and black
  // outline; the frame's cross and border are red.
  struct TLabel {
    int Grey = 0, Dark = 0, Top = INT_MAX, Bottom = -1;
  };
  auto label = [](const QImage &AShot) {
    TLabel l;
    for (int y = 0; y < AShot.height(); ++y)
      for (int x = 0; x < AShot.width(); ++x) {
        const QRgb p = AShot.pixel(x, y);
        if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) continue;
        const bool grey = qRed(p) >= 205 && qRed(p) <= 225, dark = qRed(p) < 40;
        l.Grey += grey;
        l.Dark += dark;
        if (grey || dark) {
          l.Top = std::min(l.Top, y);
          l.Bottom = std::max(l.Bottom, y);
        }
      }
    return l;
  };
  const QString longName = QStringLiteral("/media/photographer/Sommerfest 2026/Klasse 4b/Einzelbilder/") +
                           QString(12, u'x') + QStringLiteral("_Schmidt-Mueller_Anna-Katharina_0042.jpg");
  struct TCase {
    const char *Name;
    float W, H;
    QString File;
    bool Shown;
  };
  const TCase cases[] = {
      {"long name, narrow frame", 300, 420, longName, true},
      {"long name, wide frame", 900, 300, longName, true},
      {"frame too low", 400, 10, QStringLiteral("nobody.jpg"), false},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TImageDoc r(c.W, c.H, c.File);
    const TLabel l = label(r.Shot());
    if (!c.Shown) {
      EXPECT_EQ(l.Grey + l.Dark, 0);
      continue;
    }
    // Letters of a readable height, not a line of outline.
    EXPECT_GE(l.Bottom - l.Top, 10);
    EXPECT_GT(l.Grey, 100);
    EXPECT_LE(l.Grey + l.Dark, int(c.W * c.H / 2));
  }
}

TEST(DocImage, PictureDecodedAheadIsTheOneShownUnlessTheFileChanged) {
  // Camera-sized, so that the frame decodes them reduced.
  QTemporaryDir dir;
  auto Photo = [&](const QString &AName, QSize ASize, QRgb AColor) {
    QImage image(ASize, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
      QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) line[x] = (x / 64 + y / 64) % 2 ? AColor : 0xFF202020u;
    }
    return SavePicture(dir, AName, image, 90);
  };
  const QString first = Photo(QStringLiteral("first.jpg"), {2400, 1600}, 0xFFE04030u);
  const QString second = Photo(QStringLiteral("second.jpg"), {2400, 1600}, 0xFF3060E0u);
  // The same picture under a name nothing decoded ahead: read from disk.
  const QString copy = dir.filePath(QStringLiteral("copy.jpg"));
  ASSERT_TRUE(QFile::copy(second, copy));

  TImageDoc r(300, 200, QStringLiteral("[IndivPhoto1]"));
  r.Doc.PlaceHolderList.SetValue(QStringLiteral("IndivPhoto1"), first);
  r.Doc.ClientsUpdateItems(nullptr);
  ASSERT_LT(r.Control().DecodeFactor(), 1);
  TnStringList next;
  next.SetValue(QStringLiteral("IndivPhoto1"), second);
  // The picture shown needs no reading; the next one does, at the shown factor.
  EXPECT_TRUE(r.Viewer.PictureLoadsFor(r.Doc.PlaceHolderList).empty());
  const std::vector<TDocViewer::TPictureLoad> loads = r.Viewer.PictureLoadsFor(next);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].FileName, second);
  EXPECT_EQ(loads[0].Factor, r.Control().DecodeFactor());

  TDecodeAhead ahead;
  ahead.Request(loads);
  ASSERT_TRUE(ahead.WaitIdle(30000));
  ASSERT_TRUE(TnCustomImage::DecodedAhead(second, loads[0].Factor));
  r.Doc.PlaceHolderList.SetValue(QStringLiteral("IndivPhoto1"), second);
  r.Doc.ClientsUpdateItems(nullptr);
  EXPECT_FALSE(r.Control().Bitmap().isDetached()) << "the pixels decoded ahead are shown";
  const QImage fromAhead = r.Shot();
  r.Doc.PlaceHolderList.SetValue(QStringLiteral("IndivPhoto1"), copy);
  r.Doc.ClientsUpdateItems(nullptr);
  EXPECT_TRUE(r.Control().Bitmap().isDetached());
  EXPECT_EQ(r.Shot(), fromAhead) << "decoded ahead or on demand, the page is the same";

  // Decoded ahead, then changed on disk (another editor): the new picture shows.
  ahead.Request(r.Viewer.PictureLoadsFor(next));
  ASSERT_TRUE(ahead.WaitIdle(30000));
  Photo(QStringLiteral("second.jpg"), {1600, 2400}, 0xFF30E060u);
  r.Doc.PlaceHolderList.SetValue(QStringLiteral("IndivPhoto1"), second);
  r.Doc.ClientsUpdateItems(nullptr);
  EXPECT_EQ(r.Control().BitmapSize(), QSize(1600, 2400));
}
