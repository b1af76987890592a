// The viewer mirroring real documents: nesting, stacking, opacity, shapes,
// brushes, texts through the filler, snapshots, selection and mouse hooks.

#include "test_RenderSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <thread>
#include <vector>

using namespace rendertest;

TEST(DocViewer, NestedItemsFollowTheirParent) {
  TRenderDoc r;
  // A 120 x 40 parent with a 20 x 20 child in its top-left corner.
  PDocNode parent = r.Add(TDocItemKind::Rectangle, {40, 80, 160, 120}, kRed);
  PDocNode child = r.Add(TDocItemKind::Ellipse, {0, 0, 20, 20}, kBlue, parent);
  child->Data()->Fill.Color = kBlue;
  r.Update(child);

  QImage shot = r.Shot();
  EXPECT_EQ(Px(shot, 50, 90), kBlue); // child centre, relative to the parent
  EXPECT_EQ(Px(shot, 150, 110), kRed);
  EXPECT_EQ(Px(shot, 30, 90), kWhite);

  // Turned a quarter clockwise about the parent's centre (100, 100): the
  // child's centre, 50 left of and 10 above it, goes 10 right of and 50 above.
  parent->Data()->RotationAngle = 90;
  r.Update(parent);
  shot = r.Shot();
  EXPECT_EQ(Px(shot, 110, 50), kBlue);
  EXPECT_EQ(Px(shot, 100, 150), kRed); // the parent now stands upright
  EXPECT_EQ(Px(shot, 150, 110), kWhite);
  EXPECT_EQ(Px(shot, 50, 90), kWhite);

  // Hit-testing follows the same transforms.
  TnControl *page = r.Viewer.Page();
  EXPECT_EQ(page->ControlAt(QPointF(110, 50)), r.ControlOf(child));
  EXPECT_EQ(page->ControlAt(QPointF(100, 150)), r.ControlOf(parent));
  EXPECT_EQ(page->ControlAt(QPointF(150, 110)), page);

  // Hiding the parent hides the child.
  parent->Data()->IsVisible = false;
  r.Update(parent);
  shot = r.Shot();
  EXPECT_EQ(Px(shot, 110, 50), kWhite);
  EXPECT_EQ(Px(shot, 100, 150), kWhite);
  EXPECT_EQ(page->ControlAt(QPointF(110, 50)), page);
}

TEST(DocViewer, StackingAfterLoadAndRestacking) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("overlap.ZLayout"));
  {
    TRenderDoc src;
    // Added first becomes last in the document: B is first, A second.
    src.Add(TDocItemKind::Rectangle, {20, 20, 120, 120}, kRed)->Data()->Caption = QStringLiteral("A");
    src.Add(TDocItemKind::Rectangle, {80, 80, 180, 180}, kBlue)->Data()->Caption = QStringLiteral("B");
    src.Doc.SaveToFile(file);
  }
  TRenderDoc r;
  r.Doc.LoadFromFile(file);
  ASSERT_EQ(r.Doc.Page()->FirstChild()->Data()->Caption, "B");
  EXPECT_EQ(Px(r.Shot(), 100, 100), kBlue); // the earlier sibling lies on top
  EXPECT_EQ(r.Viewer.Page()->Child(r.Viewer.Page()->ChildCount() - 1), &r.Viewer.PlotGrid());

  // Sending B to the back brings A on top; bringing it to the front again
  // restores the order.
  PDocNode b = r.Doc.Page()->FirstChild();
  b->Data()->SetIsSelected(true);
  r.Doc.ModifyItems({TEnumOption::SelectedOnly}, TModifyClientOperation::SendToBack);
  EXPECT_EQ(Px(r.Shot(), 100, 100), kRed);
  r.Doc.ModifyItems({TEnumOption::SelectedOnly}, TModifyClientOperation::BringToFront);
  EXPECT_EQ(Px(r.Shot(), 100, 100), kBlue);
  EXPECT_EQ(r.Viewer.Page()->Child(r.Viewer.Page()->ChildCount() - 1), &r.Viewer.PlotGrid());

  // Deleting frees the control and empties the item's slot first.
  r.Doc.DeleteSelected();
  EXPECT_EQ(Px(r.Shot(), 100, 100), kRed);
  EXPECT_EQ(Px(r.Shot(), 150, 150), kWhite);
  EXPECT_EQ(r.Viewer.Page()->ControlCount(), 3); // A, frame and grid

  // Loading again replaces every control.
  r.Doc.LoadFromFile(file);
  EXPECT_EQ(Px(r.Shot(), 100, 100), kBlue);
  EXPECT_EQ(r.Viewer.Page()->ControlCount(), 4);
}

TEST(DocViewer, OpacityOfNestedItems) {
  TRenderDoc r;
  r.UseRecordingFiller();
  PDocNode parent = r.Add(TDocItemKind::Rectangle, {0, 0, 200, 200}, kBlack);
  parent->Data()->Opacity = 0.5f;
  r.Update(parent);
  PDocNode shape = r.Add(TDocItemKind::Rectangle, {10, 10, 60, 60}, kBlack, parent);
  PDocNode picture = r.Add(TDocItemKind::Image, {70, 10, 120, 60}, kBlack, parent);
  PDocNode text = r.Add(TDocItemKind::Text, {130, 10, 180, 60}, kBlack, parent);
  for (PDocNode n : {shape, picture, text}) {
    n->Data()->Opacity = 0.5f;
    r.Update(n);
  }
  // The picture: an opaque black PNG kept in the item.
  QImage black(8, 8, QImage::Format_RGB32);
  black.fill(Qt::black);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("black.png"));
  ASSERT_TRUE(black.save(file));
  picture->Data()->Fill.Kind = TDocBrushKind::None;
  picture->Data()->Filename = file;
  picture->Data()->ImageSettings.PaintMode = TDocImagePaintMode::Stretch;
  r.Update(picture);

  const QImage shot = r.Shot();
  auto Grey = [&](int x, int y) { return qRed(Px(shot, x, y)); };
  EXPECT_NEAR(Grey(100, 150), 128, 2);  // the parent at 0.5
  EXPECT_NEAR(Grey(35, 35), 96, 2);     // a rectangle at 0.5 x 0.5 over it
  EXPECT_NEAR(Grey(95, 35), 96, 2);     // a picture likewise
  EXPECT_NEAR(Grey(155, 35), 64, 2);    // a text at its own 0.5 only
  ASSERT_EQ(r.FillCalls.size(), 1u);
  EXPECT_FLOAT_EQ(r.FillCalls[0].Opacity, 0.5f);
  EXPECT_FLOAT_EQ(r.ControlOf(shape)->AbsoluteOpacity(), 0.25f);
}

TEST(DocViewer, CornerTypesAndCornerSet) {
  // Probes in the top-left corner of a 100 x 100 rectangle at (50, 50) with
  // radii 30, each at least 2 pixels away from the outline of the corner
  // types that it tells apart: true where the fill must cover the probe.
  const QPoint probes[] = {{20, 5}, {8, 15}, {16, 16}, {10, 29}, {24, 24}};
  struct TCase {
    TDocCornerType Kind;
    bool Covered[5];
  };
  const TCase cases[] = {
      {TDocCornerType::Round, {true, true, true, true, true}},
      {TDocCornerType::Bevel, {false, false, true, true, true}},
      {TDocCornerType::InnerRound, {false, false, false, true, true}},
      {TDocCornerType::InnerLine, {false, false, false, false, true}},
  };
  for (const TCase &c : cases) {
    TRenderDoc r;
    PDocNode n = r.Add(TDocItemKind::Rectangle, {50, 50, 150, 150}, kBlue);
    n->Data()->Corners.SetKind(c.Kind);
    n->Data()->Corners.SetRadiusX(30);
    n->Data()->Corners.SetRadiusY(30);
    n->Data()->Corners.SetCorners({TDocCorner::TopLeft, TDocCorner::BottomRight});
    r.Update(n);
    const QImage shot = r.Shot();
    auto Covered = [&](int x, int y) { return Px(shot, 50 + x, 50 + y) == kBlue; };
    const int k = int(c.Kind);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Covered(probes[i].x(), probes[i].y()), c.Covered[i]) << k << " probe " << i;
    EXPECT_FALSE(Covered(2, 2)) << k;
    EXPECT_TRUE(Covered(98, 1)) << k;   // top-right is not in the corner set
    EXPECT_FALSE(Covered(98, 98)) << k; // bottom-right is
    EXPECT_TRUE(Covered(50, 50)) << k;
  }
}

TEST(DocViewer, StrokedSidesDashesAndCaps) {
  TRenderDoc r;
  PDocNode n = r.Add(TDocItemKind::Rectangle, {50, 50, 150, 150}, kWhite);
  TDocItem &item = *n->Data();
  item.Fill.Kind = TDocBrushKind::None;
  item.Stroke.Kind = TDocBrushKind::Solid;
  item.Stroke.Color = kBlack;
  item.Stroke.Thickness = 10;
  item.Sides = {TDocSide::Top, TDocSide::Left};
  r.Update(n);
  QImage shot = r.Shot();
  // The outline lies inside the bounds: the top side covers y 50..60.
  EXPECT_EQ(Px(shot, 100, 55), kBlack);
  EXPECT_EQ(Px(shot, 55, 100), kBlack);
  EXPECT_EQ(Px(shot, 100, 145), kWhite);
  EXPECT_EQ(Px(shot, 145, 100), kWhite);
  EXPECT_EQ(Px(shot, 100, 47), kWhite);

  // Only the top side, flat caps: the line stops at the corner points of
  // the inset outline (x 55 and 145); round caps reach 5 further.
  item.Sides = {TDocSide::Top};
  r.Update(n);
  shot = r.Shot();
  EXPECT_EQ(Px(shot, 53, 55), kWhite);
  EXPECT_EQ(Px(shot, 148, 55), kWhite);
  EXPECT_EQ(Px(shot, 100, 55), kBlack);
  EXPECT_EQ(Px(shot, 55, 100), kWhite);
  item.Stroke.Cap = TDocStrokeCap::Round;
  r.Update(n);
  shot = r.Shot();
  EXPECT_EQ(Px(shot, 52, 55), kBlack);
  EXPECT_EQ(Px(shot, 148, 55), kBlack);

  // A dashed outline leaves gaps along a side.
  item.Sides = {TDocSide::Top, TDocSide::Left, TDocSide::Bottom, TDocSide::Right};
  item.Stroke.Cap = TDocStrokeCap::Flat;
  item.Stroke.Thickness = 2;
  item.Stroke.Dash = TDocStrokeDash::Dash;
  r.Update(n);
  shot = r.Shot();
  int dark = 0, light = 0;
  for (int x = 60; x < 140; ++x) (qRed(Px(shot, x, 51)) < 64 ? dark : light)++;
  EXPECT_GT(dark, 20);
  EXPECT_GT(light, 20);
}

TEST(DocViewer, GradientBrushesSpanTheShape) {
  TRenderDoc r;
  PDocNode n = r.Add(TDocItemKind::Rectangle, {0, 0, 200, 100}, kWhite);
  TDocBrush &fill = n->Data()->Fill;
  fill.Kind = TDocBrushKind::Gradient;
  fill.Gradient.Stops[0] = {kRed, 0};
  fill.Gradient.Stops[1] = {kBlue, 1};
  TnGradientAngle::AngleToStartStopPosition(0, fill.Gradient); // left to right
  r.Update(n);
  QImage shot = r.Shot();
  EXPECT_TRUE(Near(Px(shot, 1, 50), kRed, 4)) << Hex(Px(shot, 1, 50));
  EXPECT_TRUE(Near(Px(shot, 198, 50), kBlue, 4)) << Hex(Px(shot, 198, 50));
  EXPECT_TRUE(Near(Px(shot, 100, 10), 0xFF800080u, 4)) << Hex(Px(shot, 100, 10));
  EXPECT_EQ(Px(shot, 100, 10), Px(shot, 100, 90)); // no vertical change

  // 90 degrees: top to bottom, in the shape's own unit square.
  TnGradientAngle::AngleToStartStopPosition(90, fill.Gradient);
  r.Update(n);
  shot = r.Shot();
  EXPECT_TRUE(Near(Px(shot, 100, 0), kRed, 4)) << Hex(Px(shot, 100, 0));
  EXPECT_TRUE(Near(Px(shot, 100, 99), kBlue, 4)) << Hex(Px(shot, 100, 99));

  // Radial: stop 1 at the centre, stop 0 at the rim of the inscribed ellipse.
  fill.Gradient.Style = TDocGradientStyle::Radial;
  r.Update(n);
  shot = r.Shot();
  EXPECT_TRUE(Near(Px(shot, 100, 50), kBlue, 4)) << Hex(Px(shot, 100, 50));
  EXPECT_TRUE(Near(Px(shot, 100, 1), kRed, 8)) << Hex(Px(shot, 100, 1));
  EXPECT_TRUE(Near(Px(shot, 2, 50), kRed, 8)) << Hex(Px(shot, 2, 50));
}

TEST(DocViewer, SnapshotHasThePageSizeWithoutFrameOrGrid) {
  TRenderDoc r(3000, 2000);
  PDocNode n = r.Add(TDocItemKind::Rectangle, {1000, 1000, 1500, 1500}, kRed);
  n->Data()->SetIsSelected(true);
  r.Doc.ClientsUpdateSelection(nullptr);
  r.Viewer.SetShowPlotGrid(true);
  ASSERT_TRUE(r.Viewer.Selection().Visible());
  EXPECT_EQ(r.Viewer.Selection().BoundsRect(), (TRectF{1000, 1000, 1500, 1500}));

  for (float zoom : {0.3f, 2.0f, 0.05f}) {
    r.Viewer.ControlViewer().SetControlScale(zoom);
    const QImage shot = r.Shot();
    EXPECT_EQ(shot.size(), QSize(3000, 2000)) << zoom;
    EXPECT_EQ(shot.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(Px(shot, 1200, 1200), kRed) << zoom;
    // No grid line (x = v + 0.5 every 10 pixels) and no frame on the item's edges.
    int marked = 0;
    for (int y = 0; y < 990; ++y) marked += Px(shot, 100, y) != kWhite;
    for (int x = 1000; x < 1500; ++x) marked += Px(shot, x, 999) != kWhite;
    for (int y = 1000; y < 1500; ++y) marked += Px(shot, 999, y) != kWhite;
    EXPECT_EQ(marked, 0) << zoom;
  }
  // Both come back afterwards; the zoom scaled the frame's grips.
  EXPECT_TRUE(r.Viewer.Selection().Visible());
  EXPECT_TRUE(r.Viewer.ShowPlotGrid());
  EXPECT_FLOAT_EQ(r.Viewer.Selection().GripSize(), 7 / 0.05f);

  // The view paints the same tree with the frame at its zoom.
  r.Viewer.SetShowPlotGrid(false);
  r.Viewer.ControlViewer().SetControlScale(0.1f);
  QImage view(300, 200, QImage::Format_ARGB32_Premultiplied);
  view.fill(Qt::transparent);
  {
    QPainter p(&view);
    p.setRenderHint(QPainter::Antialiasing);
    r.Viewer.ControlViewer().PaintTo(p);
  }
  EXPECT_EQ(Px(view, 125, 125), kRed);
  bool frameSeen = false; // the frame's colour, blue above red, on the item's left edge
  for (int y = 100; y < 150; ++y)
    for (int x : {99, 100}) frameSeen |= qBlue(Px(view, x, y)) > qRed(Px(view, x, y)) + 30;
  EXPECT_TRUE(frameSeen);

  // A transparent page fill leaves alpha 0 where nothing covers it; the
  // size is rounded, halves to even.
  TDocItem &page = *r.Doc.Page()->Data();
  page.Fill.Kind = TDocBrushKind::None;
  page.SizeX = 100.5f;
  page.SizeY = 51.5f;
  r.Doc.ClientsUpdateItem(r.Doc.Page(), nullptr);
  const QImage clear = r.Shot();
  EXPECT_EQ(clear.size(), QSize(100, 52));
  EXPECT_EQ(qAlpha(Px(clear, 50, 25)), 0);
}

TEST(DocViewer, SnapshotPaintsOverItsOwnBufferButNeverAShareOne) {
  TRenderDoc r(40, 30);
  PDocNode n = r.Add(TDocItemKind::Rectangle, {0, 0, 20, 30}, kRed);
  QImage shot;
  r.Viewer.MakeScreenShot(shot);
  const uchar *buffer = shot.constBits();
  const QImage kept = shot; // e.g. a page waiting for the PDF
  n->Data()->Fill.Color = kBlue;
  r.Update(n);
  r.Viewer.MakeScreenShot(shot);
  EXPECT_EQ(Px(kept, 5, 5), kRed);
  EXPECT_EQ(Px(shot, 5, 5), kBlue);
  EXPECT_NE(shot.constBits(), buffer);
  // Held by nobody else: painted over in place, nothing of the last page left.
  const uchar *own = shot.constBits();
  r.Doc.Page()->Data()->Fill.Kind = TDocBrushKind::None;
  n->Data()->SetBoundsRect({20, 0, 40, 30});
  r.Doc.ClientsUpdateItems(nullptr);
  r.Viewer.MakeScreenShot(shot);
  EXPECT_EQ(shot.constBits(), own);
  EXPECT_EQ(qAlpha(Px(shot, 5, 5)), 0);
  EXPECT_EQ(Px(shot, 25, 5), kBlue);
}

TEST(DocViewer, PlotGridInTheView) {
  TRenderDoc r(100, 50);
  r.Viewer.SetShowPlotGrid(true);
  EXPECT_EQ(r.Viewer.PlotGrid().Frequency(), 10);
  QImage view(100, 50, QImage::Format_ARGB32_Premultiplied);
  view.fill(Qt::transparent);
  {
    QPainter p(&view);
    r.Viewer.ControlViewer().PaintTo(p);
  }
  // Lines at v + 0.5 every 10 pixels, FF606060 at the grid's opacity 0.9;
  // the one at 0 in full colour, the others at 40 % of its alpha.
  EXPECT_NEAR(qRed(Px(view, 0, 25)), 112, 2);
  EXPECT_NEAR(qRed(Px(view, 40, 25)), 198, 2);
  EXPECT_NEAR(qRed(Px(view, 25, 20)), 198, 2);
  EXPECT_EQ(Px(view, 45, 25), kWhite);
  EXPECT_EQ(r.Viewer.Page()->Child(r.Viewer.Page()->ChildCount() - 1), &r.Viewer.PlotGrid());
  EXPECT_FALSE(r.Viewer.PlotGrid().HitTest());
}

TEST(DocViewer, HugePagesAreScaledDownNotCut) {
  TRenderDoc r(40000, 100);
  r.Add(TDocItemKind::Rectangle, {39000, 0, 40000, 100}, kRed);
  const QImage shot = r.Shot();
  EXPECT_EQ(shot.size(), QSize(TDocViewer::kMaxBitmapSize, 41));
  EXPECT_EQ(Px(shot, TDocViewer::kMaxBitmapSize - 5, 20), kRed);
  EXPECT_EQ(Px(shot, TDocViewer::kMaxBitmapSize - 500, 20), kWhite);
}

TEST(DocViewer, TextsGetPlaceholdersCaseAndPageDpi) {
  TRenderDoc r;
  r.UseRecordingFiller();
  r.Doc.PlaceHolderList.SetValue(QStringLiteral("Firstname"), QStringLiteral("ann"));
  PDocNode t = r.Add(TDocItemKind::Text, {10, 20, 110, 60}, kBlack);
  TDocItem &item = *t->Data();
  item.Text = QStringLiteral("[Firstname] smith");
  item.TextSettings.Size = 12;
  r.Doc.Page()->Data()->DPI = 300;

  r.Shot();
  ASSERT_EQ(r.FillCalls.size(), 1u);
  EXPECT_EQ(r.FillCalls[0].Text, "ann smith");
  EXPECT_EQ(r.FillCalls[0].FontSize, 37.5f); // 12 x 300 / 96
  EXPECT_EQ(r.FillCalls[0].Font.pixelSize(), 38);
  EXPECT_EQ(r.FillCalls[0].Rect, QRectF(0, 0, 100, 40));

  r.Doc.Page()->Data()->DPI = 0;
  item.TextSettings.CaseChange = TDocTextCaseChange::Proper;
  r.Shot();
  EXPECT_EQ(r.FillCalls[1].Text, "Ann Smith");
  EXPECT_EQ(r.FillCalls[1].FontSize, 12);
  EXPECT_EQ(r.FillCalls[1].Font.pixelSize(), 12);

  item.TextSettings.CaseChange = TDocTextCaseChange::Upper;
  r.Viewer.SetReplacePlaceholders(false);
  r.Shot();
  EXPECT_EQ(r.FillCalls[2].Text, "[FIRSTNAME] SMITH");

  // Without a filler a text paints nothing.
  r.Viewer.SetTextFiller(nullptr);
  EXPECT_EQ(Px(r.Shot(), 50, 40), kWhite);
}

TEST(DocViewer, MouseDownSelectsAndTrackMovesTheSelection) {
  TRenderDoc r;
  PDocNode a = r.Add(TDocItemKind::Rectangle, {10, 10, 50, 50});
  PDocNode b = r.Add(TDocItemKind::Rectangle, {100, 100, 150, 150});
  r.Doc.ResetUndo();

  r.ControlOf(a)->MouseDown(Qt::LeftButton, Qt::NoModifier, 5, 5);
  EXPECT_TRUE(a->Data()->IsSelected());
  EXPECT_EQ(r.Doc.FocusedItem(), a);
  EXPECT_EQ(r.Viewer.Selection().BoundsRect(), (TRectF{10, 10, 50, 50}));
  EXPECT_TRUE(r.Viewer.Selection().Visible());

  r.ControlOf(b)->MouseDown(Qt::LeftButton, Qt::ShiftModifier, 5, 5);
  EXPECT_TRUE(a->Data()->IsSelected());
  EXPECT_TRUE(b->Data()->IsSelected());
  EXPECT_EQ(r.Viewer.Selection().BoundsRect(), (TRectF{10, 10, 150, 150}));
  r.ControlOf(a)->MouseDown(Qt::LeftButton, Qt::ShiftModifier, 5, 5);
  EXPECT_FALSE(a->Data()->IsSelected());
  EXPECT_EQ(r.Viewer.Selection().BoundsRect(), (TRectF{100, 100, 150, 150}));

  // A drag of the frame by (10, -20): the selected item follows, the others stay.
  TnSelection &frame = r.Viewer.Selection();
  int tracked = 0;
  r.Viewer.OnSelectionTrack = [&, previous = r.Viewer.OnSelectionTrack] {
    ++tracked;
    previous();
  };
  frame.OnSelectionMouseDown(&frame, Qt::LeftButton, Qt::NoModifier, 1, 1);
  frame.SetBoundsRect({110, 80, 160, 130});
  frame.OnTrack(&frame);
  EXPECT_EQ(b->Data()->BoundsRect(), (TRectF{110, 80, 160, 130}));
  EXPECT_EQ(a->Data()->BoundsRect(), (TRectF{10, 10, 50, 50}));
  EXPECT_EQ(tracked, 1);
  EXPECT_EQ(Px(r.Shot(), 155, 85), kBlue);
  EXPECT_FALSE(r.Doc.CanUndo());
  frame.OnSelectionMouseUp(&frame, Qt::LeftButton, Qt::NoModifier, 1, 1);
  EXPECT_TRUE(r.Doc.CanUndo());

  // A click without a move records nothing.
  r.Doc.ResetUndo();
  frame.OnSelectionMouseDown(&frame, Qt::LeftButton, Qt::NoModifier, 1, 1);
  frame.OnSelectionMouseUp(&frame, Qt::LeftButton, Qt::NoModifier, 1, 1);
  EXPECT_FALSE(r.Doc.CanUndo());

  // Switched off, the hooks do nothing.
  r.Viewer.DisableMouseEvents = true;
  r.ControlOf(a)->MouseDown(Qt::LeftButton, Qt::NoModifier, 5, 5);
  EXPECT_FALSE(a->Data()->IsSelected());
  frame.SetBoundsRect({0, 0, 50, 50});
  frame.OnTrack(&frame);
  EXPECT_EQ(b->Data()->BoundsRect(), (TRectF{110, 80, 160, 130}));

  // An empty selection hides the frame.
  r.Doc.DeSelectAll(true);
  EXPECT_FALSE(frame.Visible());
}

TEST(DocViewer, ViewersInSeveralThreadsAtOnce) {
  // Each thread has its own document and viewer; the pictures come out the
  // same as on the main thread.
  QTemporaryDir dir;
  QImage photo(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) photo.setPixel(x, y, qRgb(x * 4, y * 5, 90));
  const QString file = dir.filePath(QStringLiteral("photo.png"));
  ASSERT_TRUE(photo.save(file));

  auto Render = [&] {
    TRenderDoc r(300, 200);
    PDocNode shape = r.Add(TDocItemKind::Rectangle, {10, 10, 140, 90}, kRed);
    shape->Data()->RotationAngle = 15;
    shape->Data()->Corners.SetRadiusX(12);
    shape->Data()->Corners.SetRadiusY(12);
    shape->Data()->MiscSettings.SetValueBool(QStringLiteral("ShadowEnabled"), true);
    r.Update(shape);
    r.Add(TDocItemKind::Ellipse, {160, 10, 290, 90}, kGreen);
    r.Add(TDocItemKind::Image, {10, 100, 140, 190})->Data()->Filename = file;
    r.Add(TDocItemKind::Image, {160, 100, 290, 190})->Data()->Filename = dir.filePath(QStringLiteral("gone.png"));
    r.Doc.ClientsUpdateItems(nullptr);
    return r.Shot();
  };
  const QImage reference = Render();
  ASSERT_EQ(reference.size(), QSize(300, 200));
  std::vector<QImage> results(3);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] {
      for (int k = 0; k < 3; ++k) results[i] = Render();
    });
  for (std::thread &t : threads) t.join();
  for (const QImage &result : results) EXPECT_TRUE(result == reference);
}

TEST(DocViewer, ItemsNestedBeyondTheLimitGetNoControl) {
  // Each rectangle the child of the one before, 1 pixel in from its parent,
  // so a deep chain still paints inside the page.
  constexpr int levels = TDocClientDocViewer::kMaxNesting + 200;
  TRenderDoc r;
  PDocNode parent = r.Doc.Page();
  std::vector<PDocNode> chain;
  for (int i = 0; i < levels; ++i) {
    parent = r.Add(TDocItemKind::Rectangle, {0, 0, 100, 100}, i % 2 ? kRed : kBlue, parent);
    chain.push_back(parent);
  }
  // The chain starts below the page: its first item lies at depth 1.
  EXPECT_NE(r.ControlOf(chain[TDocClientDocViewer::kMaxNesting - 1]), nullptr);
  EXPECT_EQ(r.ControlOf(chain[TDocClientDocViewer::kMaxNesting]), nullptr);
  EXPECT_EQ(r.Client.TooDeepCount(), 200);
  // Painting, hit-testing and freeing the deepest controls do not overflow.
  EXPECT_EQ(Px(r.Shot(), 50, 50), kRed) << "the deepest control drawn is the 1000th, red";
  EXPECT_NE(r.Viewer.Page()->ControlAt(QPointF(50, 50)), nullptr);
  r.Doc.ClearWithNewPage();
  EXPECT_EQ(r.Client.TooDeepCount(), 0);
}
