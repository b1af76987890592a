// Code items on a photo: a new code brings its own white ground and quiet
// zone, so a scanner reads it over a dark, busy picture; codes of existing
// templates keep the look they were stored with.

#include "test_RenderSupport.h"

#include "TestSupport.h"
#include "ZXingSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace rendertest;
using zxingsupport::TSymbology;

namespace {

// Dark noise: no pixel of it is light, and every one differs from the next.
QString SaveBusyDarkPhoto(const QTemporaryDir &ADir, int AWidth, int AHeight) {
  QImage photo(AWidth, AHeight, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x)
      photo.setPixel(x, y, qRgb(int(random.bounded(110)), int(random.bounded(110)), int(random.bounded(110))));
  const QString file = ADir.filePath(QStringLiteral("dark.png"));
  EXPECT_TRUE(photo.save(file));
  return file;
}

int LightPixels(const QImage &AImage, const QRect &ARect) {
  int n = 0;
  for (int y = ARect.top(); y <= ARect.bottom(); ++y)
    for (int x = ARect.left(); x <= ARect.right(); ++x) {
      const QRgb p = AImage.pixel(x, y);
      if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) ++n;
    }
  return n;
}

} // namespace

TEST(DocCode, NewCodesScanOnADarkBusyPhotoStoredOnesKeepTheirLook) {
  struct TCase {
    TDocCodeKind Kind;
    TSymbology Symbology;
    QRect Bounds;
  };
  const TCase cases[] = {{TDocCodeKind::QRCode, TSymbology::QRCode, {150, 100, 220, 220}},
                         {TDocCodeKind::Barcode128, TSymbology::Code128, {60, 140, 400, 140}}};
  QTemporaryDir dir;
  const QString photo = SaveBusyDarkPhoto(dir, 520, 420);
  for (const TCase &c : cases) {
    SCOPED_TRACE(int(c.Kind));
    TRenderDoc r(520, 420);
    PDocNode picture = r.Add(TDocItemKind::Image, {0, 0, 520, 420});
    picture->Data()->Fill.Kind = TDocBrushKind::None;
    picture->Data()->Filename = photo;
    r.Update(picture);

    // Made as the designer makes a new one.
    PDocNode code = r.Doc.InsertItem(TDocItemKind::Code, false);
    TDocItem &item = *code->Data();
    item.CodeKind = c.Kind;
    item.Text = QStringLiteral("AC-20931");
    item.SetBoundsRect({float(c.Bounds.left()), float(c.Bounds.top()), float(c.Bounds.right() + 1),
                        float(c.Bounds.bottom() + 1)});
    r.Update(code);
    const QImage fresh = r.Shot();
    const auto read = zxingsupport::Decode(fresh, c.Symbology);
    EXPECT_TRUE(read.Valid);
    EXPECT_EQ(read.Text, item.Text);
    // The ground reaches the item's edges: the quiet zone is light all round.
    for (const QPoint p : {c.Bounds.topLeft() + QPoint(2, 2), c.Bounds.bottomRight() - QPoint(2, 2),
                           QPoint(c.Bounds.left() + 2, c.Bounds.center().y()),
                           QPoint(c.Bounds.right() - 2, c.Bounds.center().y())})
      EXPECT_EQ(fresh.pixel(p), kWhite) << p.x() << "," << p.y();

    // The same item as a template stored before: the photo shows between the bars.
    const QString stored = item.AsStr();
    ASSERT_TRUE(stored.contains(QStringLiteral("CodeQuietZone")));
    item.MiscSettings.SetAsStr(QString());
    r.Update(code);
    EXPECT_EQ(LightPixels(r.Shot(), c.Bounds), 0);
    // Read back from its text, the new one keeps its ground.
    item.SetAsStr(stored);
    r.Update(code);
    EXPECT_EQ(r.Shot(), fresh);
  }
}
