// The page view: zoom, fit, centring, panning, and the selection frame driven
// through real mouse and wheel events.

#include "DesignerTestSupport.h"

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using designertest::TEditFixture;

namespace {

// Sends one wheel event straight to the viewport's centre, with only a vertical angle delta, so it
// is handled before the call returns; in Qt's units 120 is one notch and a negative delta turns
// the other way.
void Wheel(TnControlViewerWidget &AView, int ADelta) {
  QWidget *vp = AView.viewport();
  const QPointF pos(vp->width() / 2.0, vp->height() / 2.0);
  QWheelEvent e(pos, vp->mapToGlobal(pos), QPoint(), QPoint(0, ADelta), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(vp, &e);
}

// Absolute comparison with an inclusive bound; callers pass one or more screen pixels expressed in
// page units as the tolerance.
bool Near(double A, double B, double ATol = 0.75) { return std::fabs(A - B) <= ATol; }

} // namespace

// Three rules of SetControlScale: the scale is clamped to 0.05..2, a change as small as 0.00005 is
// ignored outright (the scroll positions stay too), and a real change centres the content.
TEST(PageView, ZoomIsClampedAndIgnoresTinyChanges) {
  TEditFixture f;
  TnControlViewerWidget &v = f.View();
  v.SetControlScale(3);
  EXPECT_FLOAT_EQ(v.ControlScale(), 2);
  v.SetControlScale(0.01f);
  EXPECT_FLOAT_EQ(v.ControlScale(), 0.05f);

  v.SetControlScale(1);
  v.horizontalScrollBar()->setValue(123);
  v.verticalScrollBar()->setValue(77);
  // The values 123 and 77 would move if this call counted as a change, because a change re-centres
  // the view.
  v.SetControlScale(1.00005f);
  EXPECT_FLOAT_EQ(v.ControlScale(), 1);
  EXPECT_EQ(v.horizontalScrollBar()->value(), 123);
  EXPECT_EQ(v.verticalScrollBar()->value(), 77);

  // A real change centres the viewport on the content.
  v.SetControlScale(1.5f);
  // Centring puts each scroll bar at half its maximum, using integer division; an odd maximum of
  // 301 gives 150.
  EXPECT_EQ(v.horizontalScrollBar()->value(), v.horizontalScrollBar()->maximum() / 2);
  EXPECT_EQ(v.verticalScrollBar()->value(), v.verticalScrollBar()->maximum() / 2);
}

// Each notch adds 0.04 to the scale: one notch up from 1 gives 1.04, and two notches down from
// there give 1.04 - 0.08 = 0.96.
TEST(PageView, WheelAddsPerNotchWithinTheLimits) {
  TEditFixture f;
  TnControlViewerWidget &v = f.View();
  v.SetControlScale(1);
  Wheel(v, 120);
  EXPECT_NEAR(v.ControlScale(), 1.04, 1e-5);
  Wheel(v, -240);
  EXPECT_NEAR(v.ControlScale(), 0.96, 1e-5);
  // At the lower limit a notch down is clamped back to 0.05.
  v.SetControlScale(0.05f);
  Wheel(v, -120);
  EXPECT_FLOAT_EQ(v.ControlScale(), 0.05f);
  // With MouseScaling off, the wheel leaves the scale unchanged.
  v.MouseScaling = false;
  v.SetControlScale(1);
  Wheel(v, 120);
  EXPECT_FLOAT_EQ(v.ControlScale(), 1);
}

TEST(PageView, FitAndCentring) {
  TEditFixture f;
  TnControlViewerWidget &v = f.View();
  // The 2400 x 3000 page fitted: the height fills the view.
  v.BestFit(true);
  const QSize vp = v.viewport()->size();
  // The fit scale is the smaller of the two ratios, so the whole page is visible: an 800 x 600
  // viewport gives min(0.333, 0.2) = 0.2, and both scroll ranges then drop to 0.
  EXPECT_NEAR(v.ControlScale(), std::min(vp.width() / 2400.0, vp.height() / 3000.0), 1e-4);
  EXPECT_EQ(v.horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(v.verticalScrollBar()->maximum(), 0);

  // A page smaller than the view: shown at its size unless enlarging is allowed.
  PDocNode page = f.Doc.Page();
  page->Data()->SizeX = 300;
  page->Data()->SizeY = 200;
  // The view only learns of the new size through this client update.
  f.Doc.ClientsUpdateItem(page, nullptr);
  // Without enlarging, a small page keeps scale 1 and is centred at whole-pixel offsets: a
  // viewport 800 wide gives a left edge of (800 - 300) / 2 = 250.
  v.BestFit(false);
  EXPECT_FLOAT_EQ(v.ControlScale(), 1);
  const QRectF r = v.LayoutParentRect();
  EXPECT_EQ(r.left(), std::nearbyint((vp.width() - 300) / 2.0));
  EXPECT_EQ(r.top(), std::nearbyint((vp.height() - 200) / 2.0));
  EXPECT_EQ(r.left(), std::floor(r.left()));
  v.BestFit(true);
  EXPECT_FLOAT_EQ(v.ControlScale(), 2); // one side would fill the view only beyond the limit

  // A double click on the background fits again.
  v.SetControlScale(0.3f);
  // The press reports the left button both as the button that changed and as a button held down.
  f.Mouse(QEvent::MouseButtonDblClick, QPoint(2, 2), Qt::LeftButton, Qt::LeftButton);
  EXPECT_FLOAT_EQ(v.ControlScale(), 2);
}

// In PreviewWithZoom a left drag over empty space pans, with the scroll bars moving against the
// pointer: a pointer move of (-40, -90) gives 500 + 40 = 540 and 500 + 90 = 590.
TEST(PageView, PansWithTheLeftButtonWhereNoControlTakesThePress) {
  TEditFixture f(TDocEditMode::PreviewWithZoom);
  TnControlViewerWidget &v = f.View();
  v.SetControlScale(1);
  QScrollBar *h = v.horizontalScrollBar();
  QScrollBar *vs = v.verticalScrollBar();
  h->setValue(500);
  vs->setValue(500);
  f.Drag(QPoint(300, 300), QPoint(260, 210));
  EXPECT_EQ(h->value(), 540);
  EXPECT_EQ(vs->value(), 590);
  // With MouseMoving off, the same drag leaves the horizontal scroll value at 540.
  v.MouseMoving = false;
  f.Drag(QPoint(300, 300), QPoint(200, 200));
  EXPECT_EQ(h->value(), 540);
}

// The snapshot is taken after selecting, so one undo returns to this state.
TEST(PageView, DraggingTheFrameMovesTheSelectedItemsWithOneUndoStep) {
  TEditFixture f;
  TDocItem *a = f.AddItem(TDocItemKind::Rectangle, {400, 400, 800, 600});
  TDocItem *b = f.AddItem(TDocItemKind::Ellipse, {1000, 1000, 1200, 1400});
  f.Edit.SelectAll();
  f.Doc.AddUndoSnapshot();
  const float s = f.View().ControlScale();
  // Page point 700,700 lies inside the frame around both items but over neither, so the frame
  // itself is dragged. Screen pixels become page units through the scale: at s = 0.2 a move of 50
  // pixels is 250 units.
  f.Drag(f.At(700, 700), f.At(700, 700) + QPoint(50, 30));
  EXPECT_TRUE(Near(a->PosX, 400 + 50 / s, 1 / s)) << a->PosX;
  EXPECT_TRUE(Near(a->PosY, 400 + 30 / s, 1 / s)) << a->PosY;
  // The gap of 1000 - 400 and the width both stay, which shows a move rather than a resize.
  EXPECT_FLOAT_EQ(b->PosX - a->PosX, 600);
  EXPECT_FLOAT_EQ(a->SizeX, 400);
  // The frame follows the items.
  EXPECT_EQ(f.Edit.DocViewer().Selection().BoundsRect(), f.Doc.CalcSelectionRect());
  // One undo step puts both back (undo makes the items anew).
  f.Edit.Undo();
  // The pointers a and b are not used after the undo; the items are found again by kind.
  const std::vector<TDocItem *> items = f.Items();
  ASSERT_EQ(items.size(), 2u);
  const auto rect = std::find_if(items.begin(), items.end(),
                                 [](const TDocItem *AItem) { return AItem->Kind == TDocItemKind::Rectangle; });
  ASSERT_NE(rect, items.end()) << "the rectangle survives the undo";
  EXPECT_FLOAT_EQ((*rect)->PosX, 400);
  EXPECT_FLOAT_EQ((*rect)->PosY, 400);
  const auto ellipse = std::find_if(items.begin(), items.end(),
                                    [](const TDocItem *AItem) { return AItem->Kind == TDocItemKind::Ellipse; });
  ASSERT_NE(ellipse, items.end()) << "the ellipse survives the undo";
  EXPECT_FLOAT_EQ((*ellipse)->PosX, 1000);
}

// The newest item is the selected one, so b is selected before the press. Page point 600,500 is
// the centre of a, and one press both switches the selection to a and drags it.
TEST(PageView, PressOnAnUnselectedItemSelectsItAndDragsIt) {
  TEditFixture f;
  TDocItem *a = f.AddItem(TDocItemKind::Rectangle, {400, 400, 800, 600});
  TDocItem *b = f.AddItem(TDocItemKind::Rectangle, {1200, 1200, 1600, 1400});
  ASSERT_TRUE(b->IsSelected());
  const float s = f.View().ControlScale();
  f.Drag(f.At(600, 500), f.At(600, 500) + QPoint(-20, 40));
  EXPECT_TRUE(a->IsSelected());
  EXPECT_FALSE(b->IsSelected());
  EXPECT_TRUE(Near(a->PosX, 400 - 20 / s, 1 / s)) << a->PosX;
  EXPECT_FLOAT_EQ(b->PosX, 1200);

  // Shift adds to the selection.
  f.Mouse(QEvent::MouseButtonPress, f.At(1400, 1300), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  f.Mouse(QEvent::MouseButtonRelease, f.At(1400, 1300), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
  EXPECT_TRUE(a->IsSelected());
  EXPECT_TRUE(b->IsSelected());
}

// Each case starts from a fresh fixture, so one resize never feeds into the next. Handle gives
// page coordinates and Move gives screen pixels.
TEST(PageView, HandlesResizeTheSelection) {
  struct TCase {
    const char *Name;
    QPointF Handle; // page point of the handle
    QPoint Move;    // screen pixels
    Qt::KeyboardModifiers Mods;
  };
  // Item 400,400 - 800,600 (400 x 200).
  const TCase cases[] = {
      {"right", {800, 500}, {40, 0}, Qt::NoModifier},
      {"bottom", {600, 600}, {0, -20}, Qt::NoModifier},
      {"left", {400, 500}, {30, 0}, Qt::NoModifier},
      {"right-bottom with Alt", {800, 600}, {60, 60}, Qt::AltModifier},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TEditFixture f;
    TDocItem *a = f.AddItem(TDocItemKind::Rectangle, {400, 400, 800, 600});
    const float s = f.View().ControlScale();
    const QPoint from = f.At(float(c.Handle.x()), float(c.Handle.y()));
    f.Drag(from, from + c.Move, c.Mods);
    const TRectF r = a->BoundsRect();
    // The tolerance is one and a half screen pixels in page units, to allow for rounding at each
    // end of the drag.
    const double dx = c.Move.x() / s, dy = c.Move.y() / s;
    const double tol = 1.5 / s;
    if (QLatin1String(c.Name) == QLatin1String("right")) {
      // The right handle keeps the left edge and adds dx to the width: at s = 0.2, 40 pixels make
      // the width 400 + 200 = 600.
      EXPECT_TRUE(Near(r.Left, 400, 0.01) && Near(r.Width(), 400 + dx, tol)) << r.Left << " " << r.Width();
    } else if (QLatin1String(c.Name) == QLatin1String("bottom")) {
      // A move of -20 pixels gives a negative dy, so the bottom handle shrinks the height.
      EXPECT_TRUE(Near(r.Top, 400, 0.01) && Near(r.Height(), 200 + dy, tol)) << r.Height();
    } else if (QLatin1String(c.Name) == QLatin1String("left")) {
      // The left handle moves the left edge by dx and keeps the right edge at 800.
      EXPECT_TRUE(Near(r.Right, 800, 0.01) && Near(r.Left, 400 + dx, tol)) << r.Left;
    } else {
      // Proportional: the side that grew less rules, the other follows at 2 : 1.
      EXPECT_TRUE(Near(r.Width(), 400 + dx, tol)) << r.Width();
      // The ratio stays at the item's 400 : 200.
      EXPECT_NEAR(r.Width() / r.Height(), 2.0, 0.01);
      EXPECT_TRUE(Near(r.Left, 400, 0.01) && Near(r.Top, 400, 0.01));
    }
  }
}

TEST(PageView, LimitToPageBoundsStopsTheFrameAtTheEdge) {
  TEditFixture f;
  // The item ends 100 units before the right edge of the 2400-wide page.
  TDocItem *a = f.AddItem(TDocItemKind::Rectangle, {2000, 400, 2300, 600});
  f.Trigger("ActionPageBounds");
  EXPECT_TRUE(f.Edit.DocViewer().Selection().ParentBounds);
  // A move of 300 pixels is more than that 100-unit gap at any scale up to 2, yet the item stops
  // at the edge with its width kept.
  f.Drag(f.At(2150, 500), f.At(2150, 500) + QPoint(300, 0));
  EXPECT_NEAR(a->PosX + a->SizeX, 2400, 0.01);
  EXPECT_FLOAT_EQ(a->SizeX, 300);
}

TEST(PageView, PreviewModesDoNotEditThePage) {
  TEditFixture f;
  TDocItem *a = f.AddItem(TDocItemKind::Rectangle, {400, 400, 800, 600});
  // The deselect comes first, so any selection found afterwards can only come from the drag.
  f.Doc.DeSelectAll(true);
  f.Edit.SetMode(TDocEditMode::PreviewWithZoom);
  f.View().BestFit(true);
  f.Drag(f.At(600, 500), f.At(600, 500) + QPoint(30, 30));
  EXPECT_FALSE(a->IsSelected());
  EXPECT_FLOAT_EQ(a->PosX, 400);
}

// The zoom of 0.7 must survive an add followed by an undo, and the DocViewer's control viewer must
// report the same scale. Changing the page size afterwards fits the new page.
TEST(PageView, UndoKeepsTheZoomAndAPageOfAnotherSizeIsFitted) {
  TEditFixture f;
  TnControlViewerWidget &v = f.View();
  v.SetControlScale(0.7f);
  f.Trigger("ActionAddRectangle");
  f.Trigger("ActionUndo"); // the page control is made anew
  EXPECT_FLOAT_EQ(v.ControlScale(), 0.7f);
  EXPECT_FLOAT_EQ(f.Edit.DocViewer().ControlViewer().ControlScale(), 0.7f);

  PDocNode page = f.Doc.Page();
  page->Data()->SizeX = 1200;
  page->Data()->SizeY = 1800;
  f.Doc.ClientsUpdateItem(page, nullptr);
  const QSize vp = v.viewport()->size();
  EXPECT_NEAR(v.ControlScale(), std::min(vp.width() / 1200.0, vp.height() / 1800.0), 1e-4);
}

TEST(PageView, ADragEndsWhereTheButtonIsReleasedEvenWithoutTheLastMoves) {
  TEditFixture f;
  TDocItem *a = f.AddItem(TDocItemKind::Rectangle, {400, 400, 800, 600});
  const float s = f.View().ControlScale();
  const QPoint from = f.At(600, 500);
  f.Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  // Only one move of (10, 5) arrives, with the left button held.
  f.Mouse(QEvent::MouseMove, from + QPoint(10, 5), Qt::NoButton, Qt::LeftButton);
  // The moves to the end were merged away; only the release arrives there.
  f.Mouse(QEvent::MouseButtonRelease, from + QPoint(60, 30), Qt::LeftButton, Qt::NoButton);
  // The position comes from the release point (60, 30), not from the last move.
  EXPECT_TRUE(Near(a->PosX, 400 + 60 / s, 1 / s)) << a->PosX;
  EXPECT_TRUE(Near(a->PosY, 400 + 30 / s, 1 / s)) << a->PosY;
  f.Edit.Undo();
  EXPECT_FLOAT_EQ(f.Items()[0]->PosX, 400); // one undo step for the whole drag
}

TEST(PageView, LockedItemsStayPutAgainstDragResizeAndArrowKeys) {
  TEditFixture f;
  TDocItem *b = f.AddItem(TDocItemKind::Ellipse, {1000, 1000, 1200, 1400});
  TDocItem *a = f.AddItem(TDocItemKind::Rectangle, {400, 400, 800, 600});
  // Clears the selection, marks the given items and then notifies clients of both items and
  // selection, so the view and its frame match the new choice.
  auto Select = [&](std::initializer_list<TDocItem *> AItems) {
    f.Doc.DeSelectAll(false);
    for (TDocItem *item : AItems) item->SetIsSelected(true);
    f.Doc.ClientsUpdateItems(nullptr);
    f.Doc.ClientsUpdateSelection(nullptr);
  };
  // Locked as the padlock of the layer list does it.
  Select({a});
  f.Doc.ModifyItems({TEnumOption::SelectedOnly}, TModifyClientOperation::Lock);
  ASSERT_TRUE(a->IsLocked);
  const TRectF lockedAt{400, 400, 800, 600};

  // The body, the corner handle at 800,600 and the left edge handle at 400,500 are each dragged in
  // turn.
  f.Drag(f.At(600, 500), f.At(600, 500) + QPoint(50, 30));
  EXPECT_EQ(a->BoundsRect(), lockedAt) << "frame body dragged";
  f.Drag(f.At(800, 600), f.At(800, 600) + QPoint(40, 40));
  EXPECT_EQ(a->BoundsRect(), lockedAt) << "corner handle dragged";
  f.Drag(f.At(400, 500), f.At(400, 500) + QPoint(-30, 0));
  EXPECT_EQ(a->BoundsRect(), lockedAt) << "edge handle dragged";
  // Key clicks reach the view only when it has focus.
  f.View().setFocus();
  QTest::keyClick(&f.View(), Qt::Key_Right);
  QTest::keyClick(&f.View(), Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(a->BoundsRect(), lockedAt) << "arrow keys";
  f.Trigger("ActionAlignLeft");
  EXPECT_EQ(a->BoundsRect(), lockedAt) << "aligned alone";
  EXPECT_EQ(f.Edit.DocViewer().Selection().BoundsRect(), lockedAt);

  // With an unlocked item beside it, the keys and the alignment move only
  // that one; the frame of such a selection moves nothing.
  Select({a, b});
  QTest::keyClick(&f.View(), Qt::Key_Right);
  // One arrow press moves b by one page unit, from 1000 to 1001.
  EXPECT_FLOAT_EQ(b->PosX, 1001);
  f.Trigger("ActionAlignLeft");
  EXPECT_FLOAT_EQ(b->PosX, 400);
  // After the alignment b spans 400..600, so this press lands on b, yet b stays put because the
  // selection holds a locked item.
  f.Drag(f.At(500, 1200), f.At(500, 1200) + QPoint(60, 0));
  EXPECT_FLOAT_EQ(b->PosX, 400);
  EXPECT_EQ(a->BoundsRect(), lockedAt);
  EXPECT_EQ(f.Edit.DocViewer().Selection().BoundsRect(), f.Doc.CalcSelectionRect());

  // Unlocked, the same drag of the frame moves it again.
  Select({a});
  f.Doc.ModifyItems({TEnumOption::SelectedOnly}, TModifyClientOperation::Unlock);
  const float s = f.View().ControlScale();
  // After unlocking, the same drag of the frame moves a by 50 / s.
  f.Drag(f.At(600, 500), f.At(600, 500) + QPoint(50, 0));
  EXPECT_TRUE(Near(a->PosX, 400 + 50 / s, 1 / s)) << a->PosX;
}
