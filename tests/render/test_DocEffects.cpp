// Items with effects and code items as the viewer paints them: the opacity
// rule of the first child, opacity shown once, effects following the item's
// settings, codes in their fill colour.

#include "test_RenderSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace rendertest;

namespace {

// A 300 x 300 square, so that its centre lies further from the edges than
// any rim effect reaches.
PDocNode AddBlackSquare(TRenderDoc &r, float AOpacity) {
  PDocNode n = r.Add(TDocItemKind::Rectangle, {50, 50, 350, 350}, kBlack);
  n->Data()->Opacity = AOpacity;
  r.Update(n);
  return n;
}

} // namespace

TEST(DocEffects, SquareRootControlOpacityWhileTheItemShowsItOnce) {
  TRenderDoc r(400, 400);
  PDocNode n = AddBlackSquare(r, 0.25f);
  n->Data()->MiscSettings.SetValueBool(QStringLiteral("BevelEnabled"), true);
  r.Update(n);
  TnControl &control = *r.ControlOf(n);
  ASSERT_NE(control.FindEffect(TnEffectKind::Bevel), nullptr);
  EXPECT_EQ(control.Opacity(), 0.25f); // as updated ...
  QImage shot = r.Shot();
  EXPECT_EQ(control.Opacity(), 0.5f); // ... and as adjusted before painting
  // A flat interior keeps its colour under the bevel: black at 0.25 once.
  EXPECT_NEAR(qRed(Px(shot, 200, 200)), 191, 2);

  // With a shadow as well, the shadow is the first child: no square root.
  n->Data()->MiscSettings.SetValueBool(QStringLiteral("BevelEnabled"), false);
  r.Update(n);
  EXPECT_EQ(control.FindEffect(TnEffectKind::Bevel), nullptr);
  n->Data()->MiscSettings.SetValueBool(QStringLiteral("ShadowEnabled"), true);
  n->Data()->MiscSettings.SetValueBool(QStringLiteral("BevelEnabled"), true);
  r.Update(n);
  shot = r.Shot();
  EXPECT_EQ(control.Opacity(), 0.25f);
  EXPECT_NEAR(qRed(Px(shot, 200, 200)), 191, 2);
}

TEST(DocEffects, ShadowFallsOutsideTheItemAndOpacityShowsOnce) {
  TRenderDoc r(400, 400);
  PDocNode n = AddBlackSquare(r, 0.5f);
  TDocMiscSettings &misc = n->Data()->MiscSettings;
  misc.SetValueBool(QStringLiteral("ShadowEnabled"), true);
  misc.SetValueFloat(QStringLiteral("ShadowDistance"), 20);
  misc.SetValueColor(QStringLiteral("ShadowColor"), kRed);
  r.Update(n);
  const QImage shot = r.Shot();
  EXPECT_NEAR(qRed(Px(shot, 200, 200)), 128, 3); // 0.5 once, not 0.25
  // Direction 45 (y down): the shadow lies below and right of the square.
  for (QPoint p : {QPoint(200, 357), QPoint(357, 200)}) {
    const QRgb shadow = Px(shot, p.x(), p.y());
    EXPECT_GT(qRed(shadow), qBlue(shadow) + 40) << Hex(shadow);
  }
  EXPECT_EQ(Px(shot, 200, 43), kWhite);
  EXPECT_EQ(Px(shot, 43, 200), kWhite);

  // Switched off, the effect goes and the square paints plainly.
  misc.SetValueBool(QStringLiteral("ShadowEnabled"), false);
  r.Update(n);
  EXPECT_EQ(r.ControlOf(n)->ChildCount(), 0);
  EXPECT_EQ(Px(r.Shot(), 200, 357), kWhite);
}

TEST(DocEffects, CodesPaintOpaqueInTheFillColourOnly) {
  for (TDocCodeKind kind : {TDocCodeKind::QRCode, TDocCodeKind::Barcode128}) {
    TRenderDoc r(300, 300);
    PDocNode n = r.Add(TDocItemKind::Code, {20, 20, 280, 280}, kRed);
    TDocItem &item = *n->Data();
    item.CodeKind = kind;
    item.Text = QStringLiteral("[Access Code]");
    item.Opacity = 0.3f;
    item.Fill.Kind = TDocBrushKind::Gradient;
    item.Fill.Gradient.Stops[0] = {kRed, 0};
    item.Fill.Gradient.Stops[1] = {kBlue, 1};
    r.Doc.PlaceHolderList.SetValue(QStringLiteral("Access Code"), QStringLiteral("AB12-CD34"));
    r.Update(n);
    const QImage shot = r.Shot();
    int red = 0, other = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 300; ++x) {
        const QRgb p = Px(shot, x, y);
        if (p == kRed)
          ++red;
        else if (qBlue(p) != qGreen(p) || qRed(p) < qGreen(p)) // anything but red mixed with white
          ++other;
      }
    EXPECT_GT(red, 1000) << int(kind);
    EXPECT_EQ(other, 0) << int(kind);
  }
}

TEST(DocEffects, AViewKeepsAnEffectPictureWhileOnlyThePositionChanges) {
  for (const bool cache : {true, false}) {
    SCOPED_TRACE(cache);
    TRenderDoc r(400, 400);
    r.Viewer.CachePictures = cache;
    PDocNode n = r.Add(TDocItemKind::Rectangle, {50, 50, 150, 150}, kBlack);
    n->Data()->MiscSettings.SetValueBool(QStringLiteral("ShadowEnabled"), true);
    n->Data()->MiscSettings.SetValueFloat(QStringLiteral("ShadowDistance"), 20);
    r.Update(n);
    const TnControl &control = *r.ControlOf(n);
    const QImage first = r.Shot();
    // Moved by whole pixels: the same picture at another place.
    n->Data()->PosX += 100;
    r.Update(n);
    const QImage moved = r.Shot();
    EXPECT_EQ(control.EffectRuns(), cache ? 1 : 2);
    EXPECT_EQ(moved.copy(150, 50, 200, 200), first.copy(50, 50, 200, 200));
    // Another colour: the effects run again and show it.
    n->Data()->Fill.Color = kBlue;
    r.Update(n);
    const QImage recoloured = r.Shot();
    EXPECT_EQ(control.EffectRuns(), cache ? 2 : 3);
    EXPECT_EQ(Px(recoloured, 200, 100), kBlue);
  }
}
