// Picture placement: the rectangle rules, the paint rectangles of every
// mode, the content rectangle of cut-out pictures and outline text fitting.

#include "Fmx.nImage.h"
#include "ToolClass.nBmpFmx.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QPainterPath>

namespace {

QString RectText(const TRectF &R) {
  return QStringLiteral("%1,%2,%3,%4").arg(R.Left).arg(R.Top).arg(R.Right).arg(R.Bottom);
}

} // namespace

TEST(BmpFmx, FitPlaceAndLandscapeRules) {
  // Fitting enlarges as well as shrinks and centres on the target.
  EXPECT_EQ(RectText(TnBmpFmx::FitRect({0, 0, 30, 20}, {0, 0, 600, 600})), "0,100,600,500");
  EXPECT_EQ(RectText(TnBmpFmx::FitRect({0, 0, 3000, 2000}, {10, 10, 310, 210})), "10,10,310,210");
  // An empty target leaves the rectangle as it was.
  EXPECT_EQ(RectText(TnBmpFmx::FitRect({5, 5, 30, 20}, {0, 0, 0, 600})), "5,5,30,20");
  EXPECT_EQ(RectText(TnBmpFmx::FitRect({5, 5, 30, 55}, {0, 0, 100, 100})), "25,0,75,100");

  // Placing moves a smaller rectangle without scaling it ...
  const TRectF small{0, 0, 100, 50};
  const TRectF area{10, 20, 410, 320};
  EXPECT_EQ(RectText(TnBmpFmx::PlaceRect(small, area, TBmpAlignH::Left, TBmpAlignV::Top)), "10,20,110,70");
  EXPECT_EQ(RectText(TnBmpFmx::PlaceRect(small, area, TBmpAlignH::Right, TBmpAlignV::Bottom)), "310,270,410,320");
  EXPECT_EQ(RectText(TnBmpFmx::PlaceRect(small, area, TBmpAlignH::Center, TBmpAlignV::Center)), "160,145,260,195");
  // ... and fits a larger one first.
  EXPECT_EQ(RectText(TnBmpFmx::PlaceRect({0, 0, 800, 200}, area, TBmpAlignH::Left, TBmpAlignV::Bottom)),
            "10,220,410,320");

  EXPECT_TRUE(TnBmpFmx::IsLandscape(3, 2));
  EXPECT_TRUE(TnBmpFmx::IsLandscape(2, 2)); // square counts as landscape
  EXPECT_FALSE(TnBmpFmx::IsLandscape(2, 3));
  EXPECT_FALSE(TnBmpFmx::IsLandscape(5, 0));
}

TEST(BmpFmx, CalcPaintRectsForEveryMode) {
  struct TCase {
    const char *Name;
    QSize Bitmap;
    TRectF Src, Dst;
    TBmpPaintMode Mode;
    TBmpAlignH H;
    TBmpAlignV V;
    float Scale, DX, DY;
    const char *OutSrc, *OutDst;
  };
  using M = TBmpPaintMode;
  using H = TBmpAlignH;
  using V = TBmpAlignV;
  const QSize land(3000, 2000);
  const TRectF frame{0, 0, 600, 600};
  const TCase cases[] = {
      {"stretch", land, {}, frame, M::Stretch, H::Center, V::Center, 1, 0, 0, "0,0,3000,2000", "0,0,600,600"},
      {"inside centred", land, {}, frame, M::Inside, H::Center, V::Center, 1, 0, 0, "0,0,3000,2000", "0,100,600,500"},
      {"inside top left", land, {}, frame, M::Inside, H::Left, V::Top, 1, 0, 0, "0,0,3000,2000", "0,0,600,400"},
      {"inside bottom", land, {}, frame, M::Inside, H::Right, V::Bottom, 1, 0, 0, "0,0,3000,2000", "0,200,600,600"},
      {"inside portrait", QSize(2000, 3000), {}, frame, M::Inside, H::Center, V::Center, 1, 0, 0, "0,0,2000,3000",
       "100,0,500,600"},
      {"outside centred", land, {}, frame, M::Outside, H::Center, V::Center, 1, 0, 0, "500,0,2500,2000", "0,0,600,600"},
      {"outside left", land, {}, frame, M::Outside, H::Left, V::Center, 1, 0, 0, "0,0,2000,2000", "0,0,600,600"},
      {"outside right", land, {}, frame, M::Outside, H::Right, V::Top, 1, 0, 0, "1000,0,3000,2000", "0,0,600,600"},
      {"outside wide frame bottom", land, {}, TRectF{0, 0, 600, 100}, M::Outside, H::Center, V::Bottom, 1, 0, 0,
       "0,1500,3000,2000", "0,0,600,100"},
      {"scaled 2", land, {}, frame, M::Scaled, H::Center, V::Center, 2, 0, 0, "1000,500,2000,1500", "0,0,600,600"},
      {"scaled 2 top left", land, {}, frame, M::Scaled, H::Center, V::Center, 2, -1, -1, "0,0,1000,1000",
       "-1,-1,599,599"},
      {"scaled 2 bottom right", land, {}, frame, M::Scaled, H::Center, V::Center, 2, 1, 1, "2000,1000,3000,2000",
       "1,1,601,601"},
      // Below 1 the scale cannot show more than the fitted part.
      {"scaled 0.5", land, {}, frame, M::Scaled, H::Center, V::Center, 0.5f, 0, 0, "500,0,2500,2000", "0,0,600,600"},
      {"scaled 1 pans", land, {}, frame, M::Scaled, H::Center, V::Center, 1, 0.5f, 0, "750,0,2750,2000",
       "0.5,0,600.5,600"},
      // The frame's position and the deltas move the destination in every mode.
      {"inside offset", land, {}, TRectF{10, 20, 610, 620}, M::Inside, H::Center, V::Center, 1, 0, 0,
       "0,0,3000,2000", "10,120,610,520"},
      {"stretch delta", land, {}, TRectF{10, 20, 610, 620}, M::Stretch, H::Center, V::Center, 1, 0.5f, -0.25f,
       "0,0,3000,2000", "10.5,19.75,610.5,619.75"},
      // A wanted source part replaces the whole bitmap.
      {"source part", land, TRectF{100, 100, 400, 400}, frame, M::Inside, H::Center, V::Center, 1, 0, 0,
       "100,100,400,400", "0,0,600,600"},
      {"source part outside", land, TRectF{100, 100, 700, 400}, frame, M::Outside, H::Left, V::Center, 1, 0, 0,
       "100,100,400,400", "0,0,600,600"},
  };
  for (const TCase &c : cases) {
    TRectF src, dst;
    TnBmpFmx::CalcPaintRects(c.Bitmap, c.Src, c.Dst, c.Mode, c.H, c.V, c.Scale, c.DX, c.DY, src, dst);
    EXPECT_EQ(RectText(src), c.OutSrc) << c.Name;
    EXPECT_EQ(RectText(dst), c.OutDst) << c.Name;
  }

  // No bitmap: the outputs stay as they were.
  TRectF src{1, 2, 3, 4}, dst{5, 6, 7, 8};
  TnBmpFmx::CalcPaintRects(QSize(), {}, frame, M::Stretch, H::Center, V::Center, 1, 0, 0, src, dst);
  EXPECT_EQ(RectText(src), "1,2,3,4");
  EXPECT_EQ(RectText(dst), "5,6,7,8");
  TnBmpFmx::CalcPaintRects(static_cast<const QImage *>(nullptr), {}, frame, M::Stretch, H::Center, V::Center, 1, 0,
                           0, src, dst);
  EXPECT_EQ(RectText(src), "1,2,3,4");
}

TEST(BmpFmx, ContentRectOfCutOutPictures) {
  // Content from (100,100) to (300,300) exclusive in a 400 x 400 picture.
  QImage cutout(400, 400, QImage::Format_ARGB32_Premultiplied);
  cutout.fill(Qt::transparent);
  for (int y = 100; y < 300; ++y)
    for (int x = 100; x < 300; ++x) cutout.setPixel(x, y, 0xFF00FF00u);
  const TRectF c = TnCustomImage::ContentRect(cutout, 0);
  EXPECT_EQ(c.Left, 100);
  EXPECT_EQ(c.Top, 100);
  EXPECT_GE(c.Right, 296); // the search steps by 4 and treats the found edge as exclusive
  EXPECT_LE(c.Right, 300);
  EXPECT_GE(c.Bottom, 296);
  EXPECT_LE(c.Bottom, 300);

  // Faint pixels (alpha 5 and below) are no content.
  QImage faint(400, 400, QImage::Format_ARGB32_Premultiplied);
  faint.fill(qRgba(0, 0, 0, 5));
  EXPECT_EQ(RectText(TnCustomImage::ContentRect(faint, 0)), "0,0,400,400");
  // Opaque pictures lose the last row and column (exclusive found edges).
  QImage opaque(40, 30, QImage::Format_RGB32);
  opaque.fill(Qt::red);
  EXPECT_EQ(RectText(TnCustomImage::ContentRect(opaque, 0)), "0,0,39,29");

  // The search runs on the turned picture: content in the top band of a
  // landscape picture lies in the left band after a counter-clockwise turn
  // and in the right band after a clockwise one.
  QImage band(300, 200, QImage::Format_ARGB32_Premultiplied);
  band.fill(Qt::transparent);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 300; ++x) band.setPixel(x, y, 0xFFFF0000u);
  const TRectF left = TnCustomImage::ContentRect(band, -90);
  EXPECT_EQ(left.Left, 0);
  EXPECT_GE(left.Right, 36);
  EXPECT_LE(left.Right, 40);
  EXPECT_EQ(left.Top, 0);
  const TRectF right = TnCustomImage::ContentRect(band, 90);
  EXPECT_GE(right.Left, 160);
  EXPECT_LE(right.Left, 163);
  EXPECT_EQ(right.Right, 199);
}

TEST(BmpFmx, OutlineTextAlwaysFitsItsRectangle) {
  QFont font;
  font.setPixelSize(222);
  font.setBold(true);
  struct TCase {
    TDocTextAlign H, V;
  };
  const TCase cases[] = {{TDocTextAlign::Center, TDocTextAlign::Center},
                         {TDocTextAlign::Leading, TDocTextAlign::Leading},
                         {TDocTextAlign::Trailing, TDocTextAlign::Trailing}};
  for (const TCase &c : cases) {
    QPainterPath path = TnBmpFmx::TextPath(QSizeF(400, 300), QStringLiteral("/photos/missing_photo.jpg"), font, false,
                                           c.H, c.V);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_GT(path.boundingRect().width(), 400); // far too wide before fitting
    TnBmpFmx::FitPath(path, 400, 300, c.H, c.V);
    const QRectF b = path.boundingRect();
    EXPECT_NEAR(b.width(), 400, 0.01); // the width limits: the text is shrunk to it
    EXPECT_GE(b.left(), -0.01);
    EXPECT_LE(b.bottom(), 300.01);
    const double expected = c.V == TDocTextAlign::Leading ? b.height() / 2
                            : c.V == TDocTextAlign::Trailing ? 300 - b.height() / 2
                                                              : 150;
    EXPECT_NEAR(b.center().y(), expected, 0.01);
  }

  // A text that fits keeps its size and its laid-out alignment.
  font.setPixelSize(20);
  QPainterPath small = TnBmpFmx::TextPath(QSizeF(400, 300), QStringLiteral("OK"), font, false, TDocTextAlign::Trailing,
                                          TDocTextAlign::Leading);
  const QRectF before = small.boundingRect();
  TnBmpFmx::FitPath(small, 400, 300, TDocTextAlign::Trailing, TDocTextAlign::Leading);
  EXPECT_EQ(small.boundingRect(), before);
  EXPECT_GT(before.left(), 300);
  EXPECT_LT(before.top(), 20);

  // Word wrap breaks a long text into lines within the width.
  QPainterPath wrapped = TnBmpFmx::TextPath(QSizeF(120, 300), QStringLiteral("one two three four five six"), font,
                                            true, TDocTextAlign::Leading, TDocTextAlign::Leading);
  EXPECT_LE(wrapped.boundingRect().width(), 120);
  EXPECT_GT(wrapped.boundingRect().height(), 40);
}
