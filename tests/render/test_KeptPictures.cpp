// What a view keeps between paints: text, codes and photos are painted once
// and copied while only their position changes, painted again as soon as
// anything they show changes, and snapshots (saved images, output) stay
// exact whatever the view keeps.

#include "test_RenderSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QPixmap>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

using namespace rendertest;

namespace {

// The page painted as a view paints it (on a pixmap) at AScale.
QImage ViewShot(TRenderDoc &r, float AScale) {
  TnControlViewer &viewer = r.Viewer.ControlViewer();
  viewer.SetControlScale(AScale);
  const TnControl &page = *r.Viewer.Page();
  QPixmap pixmap(int(std::ceil(page.Width() * AScale)), int(std::ceil(page.Height() * AScale)));
  pixmap.fill(Qt::black);
  {
    QPainter p(&pixmap);
    viewer.PaintTo(p);
  }
  return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

QString SaveColour(const QTemporaryDir &ADir, const QString &AName, QRgb AColor) {
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(AColor);
  const QString file = ADir.filePath(AName);
  EXPECT_TRUE(picture.save(file));
  return file;
}

int MaxChannelDifference(const QImage &A, const QImage &B) {
  EXPECT_EQ(A.size(), B.size());
  int worst = 0;
  for (int y = 0; y < std::min(A.height(), B.height()); ++y)
    for (int x = 0; x < std::min(A.width(), B.width()); ++x) {
      const QRgb a = A.pixel(x, y), b = B.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
    }
  return worst;
}

// A page with one of each kind of kept item, a shadowed photo among them,
// at positions that are not whole pixels.
struct TMixedDoc : TRenderDoc {
  TMixedDoc(bool ACache, const QString &APhoto) : TRenderDoc(300, 240) {
    Viewer.CachePictures = ACache;
    PDocNode text = Add(TDocItemKind::Text, {10.3f, 10.6f, 150.3f, 60.6f}, kBlack);
    text->Data()->Text = QStringLiteral("Kept <B>text</B>");
    text->Data()->TextSettings.Size = 20;
    Update(text);
    PDocNode code = Add(TDocItemKind::Code, {160.5f, 10.25f, 280.5f, 130.25f}, kBlack);
    code->Data()->CodeKind = TDocCodeKind::QRCode;
    code->Data()->Text = QStringLiteral("ABCD-1234");
    Update(code);
    PDocNode photo = Add(TDocItemKind::Image, {20.7f, 80.2f, 120.7f, 200.2f});
    photo->Data()->Filename = APhoto;
    photo->Data()->MiscSettings.SetValueBool(QStringLiteral("ShadowEnabled"), true);
    photo->Data()->MiscSettings.SetValueFloat(QStringLiteral("ShadowDistance"), 8);
    Update(photo);
  }
};

} // namespace

TEST(KeptPictures, AViewPaintsTextOnceWhileItMovesAndAgainWhenItsLookChanges) {
  TRenderDoc r(200, 200);
  r.Viewer.CachePictures = true;
  r.Viewer.SetReplacePlaceholders(true);
  r.UseRecordingFiller();
  r.Doc.PlaceHolderList.SetValue(QStringLiteral("Name"), QStringLiteral("Ann"));
  PDocNode n = r.Add(TDocItemKind::Text, {10.25f, 20.5f, 90.25f, 60.5f}, kRed);
  n->Data()->Text = QStringLiteral("[Name]");
  r.Update(n);
  TDocItem &item = *n->Data();

  QImage shot = ViewShot(r, 0.5f);
  ASSERT_EQ(r.FillCalls.size(), 1u);
  EXPECT_EQ(r.FillCalls.back().Text, QStringLiteral("Ann"));
  EXPECT_TRUE(Near(Px(shot, 25, 20), kRed)) << Hex(Px(shot, 25, 20));

  // Moved by fractions of a pixel and by whole ones: copied, at the new place.
  for (const float dx : {0.3f, 7.6f, 41.f}) {
    item.PosX += dx;
    r.Update(n);
    shot = ViewShot(r, 0.5f);
  }
  EXPECT_EQ(r.FillCalls.size(), 1u);
  EXPECT_TRUE(Near(Px(shot, 50, 20), kRed)) << Hex(Px(shot, 50, 20));
  EXPECT_TRUE(Near(Px(shot, 8, 20), kWhite)) << Hex(Px(shot, 8, 20));

  // Every change of what it shows paints it again, with the new look.
  struct TChange {
    const char *What;
    std::function<void()> Apply;
    QString Text;
    QRgb Colour;
  };
  const std::vector<TChange> changes = {
      {"text", [&] { item.Text = QStringLiteral("[Name]!"); }, QStringLiteral("Ann!"), kRed},
      {"placeholder value",
       [&] { r.Doc.PlaceHolderList.SetValue(QStringLiteral("Name"), QStringLiteral("Bo")); }, QStringLiteral("Bo!"),
       kRed},
      {"fill", [&] { item.Fill.Color = kBlue; }, QStringLiteral("Bo!"), kBlue},
      {"case", [&] { item.TextSettings.CaseChange = TDocTextCaseChange::Upper; }, QStringLiteral("BO!"), kBlue},
      {"size", [&] { item.SizeX += 20; }, QStringLiteral("BO!"), kBlue},
  };
  size_t calls = r.FillCalls.size();
  for (const TChange &c : changes) {
    SCOPED_TRACE(c.What);
    c.Apply();
    r.Doc.ClientsUpdateItems(nullptr);
    shot = ViewShot(r, 0.5f);
    ASSERT_EQ(r.FillCalls.size(), ++calls);
    EXPECT_EQ(r.FillCalls.back().Text, c.Text);
    EXPECT_TRUE(Near(Px(shot, 50, 20), c.Colour)) << Hex(Px(shot, 50, 20));
  }
  // Another zoom, another picture.
  ViewShot(r, 0.75f);
  EXPECT_EQ(r.FillCalls.size(), ++calls);
}

TEST(KeptPictures, AViewShowsANewPictureOrCodeAtOnce) {
  QTemporaryDir dir;
  TRenderDoc r(200, 200);
  r.Viewer.CachePictures = true;
  PDocNode photo = r.Add(TDocItemKind::Image, {10, 10, 90, 90});
  photo->Data()->Filename = SaveColour(dir, QStringLiteral("red.png"), kRed);
  r.Update(photo);
  PDocNode code = r.Add(TDocItemKind::Code, {100, 100, 190, 190}, kBlack);
  code->Data()->CodeKind = TDocCodeKind::QRCode;
  code->Data()->Text = QStringLiteral("first");
  r.Update(code);

  const QImage before = ViewShot(r, 1);
  EXPECT_EQ(Px(before, 50, 50), kRed);
  photo->Data()->Filename = SaveColour(dir, QStringLiteral("green.png"), kGreen);
  r.Update(photo);
  code->Data()->Text = QStringLiteral("second, and longer");
  r.Update(code);
  const QImage after = ViewShot(r, 1);
  EXPECT_EQ(Px(after, 50, 50), kGreen);
  EXPECT_NE(after.copy(100, 100, 90, 90), before.copy(100, 100, 90, 90));

  // Moved by whole pixels at scale 1: the same pixels at the new place.
  photo->Data()->PosX += 5;
  code->Data()->PosY -= 60;
  r.Update(photo);
  r.Update(code);
  const QImage moved = ViewShot(r, 1);
  EXPECT_EQ(moved.copy(15, 10, 80, 80), after.copy(10, 10, 80, 80));
  EXPECT_EQ(moved.copy(100, 40, 90, 90), after.copy(100, 100, 90, 90));
}

TEST(KeptPictures, SnapshotsStayExactAndAViewDiffersOnlyByWholePixelPlacement) {
  QTemporaryDir dir;
  QImage photo(300, 400, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x * 255 / 300, y * 255 / 400, 128));
  const QString file = dir.filePath(QStringLiteral("photo.png"));
  ASSERT_TRUE(photo.save(file));

  TMixedDoc kept(true, file);
  TMixedDoc plain(false, file);
  // A view's paints before the snapshot must not leak into it.
  ViewShot(kept, 0.37f);
  ViewShot(kept, 1);
  EXPECT_EQ(kept.Shot(), plain.Shot());

  // The view at scale 1 places each picture on the nearest whole pixel; at
  // most half a pixel off, so away from edges the pixels agree.
  const QImage view = ViewShot(kept, 1);
  const QImage exact = ViewShot(plain, 1);
  EXPECT_LE(MaxChannelDifference(view.copy(60, 130, 30, 30), exact.copy(60, 130, 30, 30)), 4);
  EXPECT_LE(MaxChannelDifference(view.copy(190, 140, 60, 60), exact.copy(190, 140, 60, 60)), 0); // page only
}

TEST(KeptPictures, BeyondTheBudgetItemsArePaintedEveryTimeAndStillShowRight) {
  const qint64 budget = TnControl::KeptPictureBudget;
  struct TRestore {
    qint64 Value;
    ~TRestore() { TnControl::KeptPictureBudget = Value; }
  } restore{budget};
  TRenderDoc r(200, 200);
  r.Viewer.CachePictures = true;
  r.UseRecordingFiller();
  for (const auto &[top, colour] : {std::pair{10.f, kRed}, std::pair{100.f, kBlue}}) {
    PDocNode n = r.Add(TDocItemKind::Text, {10, top, 90, top + 40}, colour);
    n->Data()->Text = QStringLiteral("x");
    r.Update(n);
  }
  // Room for one picture of 84 x 44 pixels (about 15 kB), not for two.
  TnControl::KeptPictureBudget = TnControl::KeptPictureBytes() + 20000;
  ViewShot(r, 1);
  const QImage shot = ViewShot(r, 1);
  EXPECT_EQ(r.FillCalls.size(), 3u); // one kept, one painted both times
  EXPECT_EQ(Px(shot, 50, 30), kRed);
  EXPECT_EQ(Px(shot, 50, 120), kBlue);
  EXPECT_LE(TnControl::KeptPictureBytes(), TnControl::KeptPictureBudget);

  // With room for both, both are kept.
  TnControl::KeptPictureBudget = budget;
  ViewShot(r, 1);
  const size_t calls = r.FillCalls.size();
  ViewShot(r, 1);
  EXPECT_EQ(r.FillCalls.size(), calls);
}
