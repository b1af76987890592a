// The selection frame driven as the page view drives it: mouse events in the
// frame's local coordinates, the frame a child of a page-sized control. Also
// what the frame and the grid draw, and a drag through the document viewer.

#include "Fmx.nPlotGrid.h"
#include "Fmx.nSelection.h"
#include "RecordingPaintDevice.h"
#include "test_RenderSupport.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <memory>
#include <string>
#include <vector>

using namespace rendertest;
using THandle = TSelectionEx::TGrabHandle;

namespace {

std::string Str(const TRectF &R) {
  return QStringLiteral("(%1, %2, %3, %4)").arg(R.Left).arg(R.Top).arg(R.Right).arg(R.Bottom).toStdString();
}

bool NearRect(const QRectF &A, const QRectF &B, qreal ATolerance = 1e-3) {
  return std::abs(A.left() - B.left()) <= ATolerance && std::abs(A.top() - B.top()) <= ATolerance &&
         std::abs(A.right() - B.right()) <= ATolerance && std::abs(A.bottom() - B.bottom()) <= ATolerance;
}

// A frame of 100 x 50 at (100, 100) on a 400 x 300 parent, with counters of
// its events. The pointer is kept in the parent's coordinates and handed to
// the frame in its local coordinates of the moment, as a view does.
struct TFrame {
  explicit TFrame(TRectF ABounds = {100, 100, 200, 150}) {
    Parent.SetSize(400, 300);
    Frame = Parent.AddChild(std::make_unique<TnSelection>());
    Frame->SetBoundsRect(ABounds);
    Frame->OnTrack = [this](TnControl *ASender) {
      EXPECT_EQ(ASender, Frame);
      ++Tracks;
    };
    Frame->OnChange = [this](TnControl *) { ++Changes; };
    Frame->OnRepaint = [this](const QRectF &ARect) { Repaints.push_back(ARect); };
  }

  QPointF ToLocal(const QPointF &AParentPoint) const { return Frame->LocalTransform().inverted().map(AParentPoint); }
  void Down(const QPointF &ALocal, Qt::KeyboardModifiers AShift = Qt::NoModifier) {
    Frame->MouseDown(Qt::LeftButton, AShift, float(ALocal.x()), float(ALocal.y()));
  }
  void MoveTo(const QPointF &AParentPoint, Qt::MouseButtons AHeld = Qt::LeftButton) {
    const QPointF l = ToLocal(AParentPoint);
    Frame->MouseMove(AHeld, Qt::NoModifier, float(l.x()), float(l.y()));
  }
  void UpAt(const QPointF &AParentPoint) {
    const QPointF l = ToLocal(AParentPoint);
    Frame->MouseUp(Qt::LeftButton, Qt::NoModifier, float(l.x()), float(l.y()));
  }
  // Presses at ALocal, moves the pointer by ADelta (parent coordinates) in
  // ASteps equal steps and releases it there.
  void Drag(const QPointF &ALocal, const QPointF &ADelta, int ASteps = 3,
            Qt::KeyboardModifiers AShift = Qt::NoModifier) {
    const QPointF start = Frame->LocalTransform().map(ALocal);
    Down(ALocal, AShift);
    for (int i = 1; i <= ASteps; ++i) MoveTo(start + ADelta * i / ASteps);
    UpAt(start + ADelta);
  }

  TnControl Parent;
  TnSelection *Frame = nullptr;
  int Tracks = 0;
  int Changes = 0;
  std::vector<QRectF> Repaints;
};

} // namespace

TEST(SelectionFrame, BodyDragMovesTheFrameWithThePointer) {
  TFrame f;
  TnSelection &s = *f.Frame;
  f.Down({50, 25});
  EXPECT_TRUE(s.CapturesMouse());
  EXPECT_EQ(s.ActiveHandle(), THandle::None);
  for (int i = 1; i <= 4; ++i) {
    f.MoveTo(QPointF(150, 125) + QPointF(30, -20) * i / 4);
    // The frame follows, so the pointer stays where it was pressed.
    const QPointF local = f.ToLocal(QPointF(150, 125) + QPointF(30, -20) * i / 4);
    EXPECT_NEAR(local.x(), 50, 1e-4);
    EXPECT_NEAR(local.y(), 25, 1e-4);
  }
  EXPECT_EQ(s.BoundsRect(), (TRectF{130, 80, 230, 130}));
  EXPECT_EQ(f.Tracks, 4);
  EXPECT_EQ(f.Changes, 0);
  // A move asks to repaint the old and the new place, handles included:
  // margin 3 + 1 for the frame, 3 + 2 + 1.1 x 1 for its handles.
  const qreal m = 10.1;
  const QRectF before(122.5, 85, 100, 50), after(130, 80, 100, 50);
  EXPECT_TRUE(NearRect(f.Repaints.back(), (before | after).adjusted(-m, -m, m, m)))
      << f.Repaints.back().x() << " " << f.Repaints.back().y() << " " << f.Repaints.back().width();

  f.UpAt({180, 105});
  EXPECT_EQ(f.Changes, 1);
  EXPECT_FALSE(s.CapturesMouse());
  EXPECT_EQ(s.BoundsRect(), (TRectF{130, 80, 230, 130}));

  // Without the left button held nothing moves; a right-button press starts no drag.
  s.MouseDown(Qt::RightButton, Qt::NoModifier, 50, 25);
  EXPECT_TRUE(s.CapturesMouse());
  f.MoveTo({300, 200}, Qt::RightButton);
  s.MouseUp(Qt::RightButton, Qt::NoModifier, 50, 25);
  EXPECT_EQ(s.BoundsRect(), (TRectF{130, 80, 230, 130}));
  EXPECT_EQ(f.Tracks, 4);
  EXPECT_EQ(f.Changes, 2); // every mouse-up reports
}

TEST(SelectionFrame, EachHandleResizesWithTheOppositeEdgesFixed) {
  struct TCase {
    THandle Handle;
    QPointF Delta;
    TRectF Expected;
  };
  // 100 x 50 at (100, 100); MinSize 15.
  const TCase cases[] = {
      {THandle::Left, {-10, 7}, {90, 100, 200, 150}},
      {THandle::Top, {9, -10}, {100, 90, 200, 150}},
      {THandle::Right, {20, 5}, {100, 100, 220, 150}},
      {THandle::Bottom, {5, 20}, {100, 100, 200, 170}},
      {THandle::LeftTop, {10, 10}, {110, 110, 200, 150}},
      {THandle::RightTop, {20, -10}, {100, 90, 220, 150}},
      {THandle::LeftBottom, {-10, 10}, {90, 100, 200, 160}},
      {THandle::RightBottom, {20, 20}, {100, 100, 220, 170}},
      // Past the opposite edge: held at MinSize, the opposite edge unmoved.
      {THandle::Right, {-150, 0}, {100, 100, 115, 150}},
      {THandle::Left, {200, 0}, {185, 100, 200, 150}},
      {THandle::Top, {0, 100}, {100, 135, 200, 150}},
      {THandle::Bottom, {0, -100}, {100, 100, 200, 115}},
      {THandle::RightBottom, {-200, -200}, {100, 100, 115, 115}},
      {THandle::LeftTop, {200, 200}, {185, 135, 200, 150}},
  };
  for (const TCase &c : cases) {
    TFrame f;
    f.Drag(f.Frame->HandlePoint(c.Handle), c.Delta, 4);
    EXPECT_EQ(f.Frame->BoundsRect(), c.Expected) << int(c.Handle) << " got " << Str(f.Frame->BoundsRect());
    EXPECT_EQ(f.Tracks, 4) << int(c.Handle);
    EXPECT_EQ(f.Changes, 1) << int(c.Handle);
    EXPECT_EQ(f.Frame->ActiveHandle(), THandle::None) << int(c.Handle);
  }

  // Edge handles leave the other side alone even on a frame thinner than MinSize.
  TFrame thin({100, 100, 200, 105});
  thin.Drag(thin.Frame->HandlePoint(THandle::Right), {30, 0});
  EXPECT_EQ(thin.Frame->BoundsRect(), (TRectF{100, 100, 230, 105}));
}

TEST(SelectionFrame, AltMakesCornersKeepTheRatio) {
  struct TCase {
    THandle Handle;
    QPointF Delta;
    Qt::KeyboardModifiers Shift;
    TRectF Expected;
  };
  // 100 x 50 at (100, 100): ratio 2. One step, so the proposal is the pointer's.
  const TCase cases[] = {
      // Proposed 150 x 60: the height governs, bottom-right stays.
      {THandle::LeftTop, {-50, -10}, Qt::AltModifier, {80, 90, 200, 150}},
      {THandle::LeftTop, {-50, -10}, Qt::NoModifier, {50, 90, 200, 150}},
      // Proposed 130 x 100: the width governs, top-left stays.
      {THandle::RightBottom, {30, 50}, Qt::AltModifier, {100, 100, 230, 165}},
      {THandle::RightTop, {30, -50}, Qt::AltModifier, {100, 85, 230, 150}},
      {THandle::LeftBottom, {-30, 50}, Qt::AltModifier, {70, 100, 200, 165}},
      // Shrunk below MinSize: 15 high at ratio 2.
      {THandle::RightBottom, {-200, -200}, Qt::AltModifier, {100, 100, 130, 115}},
      // Edge handles ignore it.
      {THandle::Right, {30, 40}, Qt::AltModifier, {100, 100, 230, 150}},
  };
  for (const TCase &c : cases) {
    TFrame f;
    f.Drag(f.Frame->HandlePoint(c.Handle), c.Delta, 1, c.Shift);
    EXPECT_EQ(f.Frame->BoundsRect(), c.Expected) << int(c.Handle) << " got " << Str(f.Frame->BoundsRect());
    EXPECT_EQ(f.Frame->Proportional, c.Shift == Qt::AltModifier);
  }

  // Kept over every step of a drag.
  TFrame f;
  f.Drag(f.Frame->HandlePoint(THandle::RightBottom), {100, 100}, 5, Qt::AltModifier);
  EXPECT_EQ(f.Frame->BoundsRect(), (TRectF{100, 100, 300, 200}));
}

TEST(SelectionFrame, ParentBoundsKeepMovesAndResizesInside) {
  struct TCase {
    bool ParentBounds;
    THandle Handle; // None: the body
    QPointF Delta;
    TRectF Expected;
  };
  // 100 x 50 at (100, 100) on a 400 x 300 parent.
  const TCase cases[] = {
      {true, THandle::None, {500, 0}, {300, 100, 400, 150}},
      {true, THandle::None, {0, 500}, {100, 250, 200, 300}},
      {true, THandle::None, {-500, -500}, {0, 0, 100, 50}},
      {false, THandle::None, {500, -500}, {600, -400, 700, -350}},
      {true, THandle::Right, {500, 0}, {100, 100, 400, 150}},
      {true, THandle::RightBottom, {500, 500}, {100, 100, 400, 300}},
      {true, THandle::LeftTop, {-500, -500}, {0, 0, 200, 150}},
      {true, THandle::Top, {0, -500}, {100, 0, 200, 150}},
      {false, THandle::LeftTop, {-500, -500}, {-400, -400, 200, 150}},
  };
  for (const TCase &c : cases) {
    TFrame f;
    f.Frame->ParentBounds = c.ParentBounds;
    const QPointF grab = c.Handle == THandle::None ? QPointF(40, 20) : f.Frame->HandlePoint(c.Handle);
    f.Drag(grab, c.Delta);
    EXPECT_EQ(f.Frame->BoundsRect(), c.Expected) << int(c.Handle) << " got " << Str(f.Frame->BoundsRect());
  }
}

TEST(SelectionFrame, HandlesAreGrabbedFromJustOutsideTheEdge) {
  TFrame f; // GripSize 3
  TnSelection &s = *f.Frame;
  // In the parent's coordinates: the left edge is at x = 100, its handle at y = 125.
  EXPECT_EQ(f.Parent.ControlAt({98, 126}), &s);
  EXPECT_EQ(f.Parent.ControlAt({97, 122}), &s); // square edge included
  EXPECT_EQ(f.Parent.ControlAt({96.9, 125}), &f.Parent);
  EXPECT_EQ(f.Parent.ControlAt({98, 110}), &f.Parent);  // outside, away from a handle
  EXPECT_EQ(f.Parent.ControlAt({203, 153}), &f.Parent); // right and bottom of the square excluded
  EXPECT_EQ(f.Parent.ControlAt({202.9, 152.9}), &s);
  EXPECT_EQ(f.Parent.ControlAt({150, 125}), &s);

  const QPointF outside = f.ToLocal({98, 126});
  f.Down(outside);
  EXPECT_EQ(s.ActiveHandle(), THandle::Left);
  f.MoveTo({88, 126}); // the edge goes to the pointer
  EXPECT_EQ(s.BoundsRect(), (TRectF{88, 100, 200, 150}));
  f.UpAt({88, 126});
}

TEST(SelectionFrame, HitTestOrderOnATinyFrame) {
  TFrame f({100, 100, 104, 104}); // 4 x 4: every square overlaps others
  struct TCase {
    QPointF Local;
    THandle Expected;
  };
  const TCase cases[] = {
      {{2, 2}, THandle::Left},                                 // all squares hold the centre: the first edge wins
      {{-3, -1}, THandle::Left},                               // left and top of a square are inside
      {{-3, -2}, THandle::LeftTop},                            // only the corner reaches here
      {{4, -1}, THandle::Top},                                 // Top comes before Right
      {{3, 3}, THandle::Right},                                // Right before Bottom and the corners
      {{2, 6}, THandle::Bottom},                               // Bottom before LeftBottom and RightBottom
      {{5, -3}, THandle::RightTop},                            // Top's square ends before x = 5
      {{6, 6}, THandle::RightBottom},                          // tried before LeftBottom
      {{-3, 6}, THandle::LeftBottom}, {{7, 2}, THandle::None}, // right and bottom of a square are outside
      {{2, 7}, THandle::None},
  };
  for (const TCase &c : cases) EXPECT_EQ(f.Frame->HandleAt(c.Local), c.Expected) << c.Local.x() << ", " << c.Local.y();
  // On an ordinary frame the middle is the body.
  TFrame g;
  EXPECT_EQ(g.Frame->HandleAt({50, 10}), THandle::None);
  EXPECT_EQ(g.Frame->HandleAt({49, 1}), THandle::Top);
}

TEST(SelectionFrame, PropertiesAreKeptWithinTheirLimits) {
  TnSelection s;
  TnPlotGrid grid;
  struct TCase {
    const char *Name;
    std::function<void(float)> Set;
    std::function<float()> Get;
    float Given, Expected;
  };
  const TCase cases[] = {
      {"MinSize", [&](float v) { s.SetMinSize(int(v)); }, [&] { return float(s.MinSize()); }, 0, 1},
      {"MinSize", [&](float v) { s.SetMinSize(int(v)); }, [&] { return float(s.MinSize()); }, -4, 1},
      {"MinSize", [&](float v) { s.SetMinSize(int(v)); }, [&] { return float(s.MinSize()); }, 2, 2},
      {"GripSize", [&](float v) { s.SetGripSize(v); }, [&] { return s.GripSize(); }, 0.5f, 1},
      {"GripSize", [&](float v) { s.SetGripSize(v); }, [&] { return s.GripSize(); }, 1.5f, 1.5f},
      {"ButtonSize", [&](float v) { s.SetButtonSize(v); }, [&] { return s.ButtonSize(); }, 3, 5},
      {"ButtonSize", [&](float v) { s.SetButtonSize(v); }, [&] { return s.ButtonSize(); }, 6, 6},
      {"Frequency", [&](float v) { grid.SetFrequency(v); }, [&] { return grid.Frequency(); }, 0, 0.05f},
      {"Frequency", [&](float v) { grid.SetFrequency(v); }, [&] { return grid.Frequency(); }, 0.07f, 0.07f},
      {"Marks", [&](float v) { grid.SetMarks(v); }, [&] { return grid.Marks(); }, -1, 0.05f},
  };
  for (const TCase &c : cases) {
    c.Set(c.Given);
    EXPECT_EQ(c.Get(), c.Expected) << c.Name << " " << c.Given;
  }
}

TEST(SelectionFrame, CursorAndHotHandleFollowThePointer) {
  TFrame f; // 100 x 50, GripSize 3
  TnSelection &s = *f.Frame;
  struct TCase {
    QPointF Local;
    THandle Hot;
    Qt::CursorShape Cursor;
  };
  const TCase cases[] = {
      {{50, 30}, THandle::None, Qt::SizeAllCursor},           {{0, 25}, THandle::Left, Qt::SizeHorCursor},
      {{100, 25}, THandle::Right, Qt::SizeHorCursor},         {{50, 0}, THandle::Top, Qt::SizeVerCursor},
      {{50, 50}, THandle::Bottom, Qt::SizeVerCursor},         {{0, 0}, THandle::LeftTop, Qt::SizeFDiagCursor},
      {{100, 50}, THandle::RightBottom, Qt::SizeFDiagCursor}, {{100, 0}, THandle::RightTop, Qt::SizeBDiagCursor},
      {{0, 50}, THandle::LeftBottom, Qt::SizeBDiagCursor},
  };
  EXPECT_EQ(s.Cursor(), Qt::ArrowCursor);
  for (const TCase &c : cases) {
    s.MouseMove(Qt::NoButton, Qt::NoModifier, float(c.Local.x()), float(c.Local.y()));
    EXPECT_EQ(s.HotHandle(), c.Hot) << c.Local.x() << ", " << c.Local.y();
    EXPECT_EQ(s.Cursor(), c.Cursor) << c.Local.x() << ", " << c.Local.y();
  }

  // A change of the hot handle repaints; staying on it does not.
  f.Repaints.clear();
  s.MouseMove(Qt::NoButton, Qt::NoModifier, 1, 49);
  EXPECT_TRUE(f.Repaints.empty());
  s.MouseMove(Qt::NoButton, Qt::NoModifier, 50, 30);
  ASSERT_EQ(f.Repaints.size(), 1u);
  EXPECT_TRUE(f.Repaints[0].contains(QRectF(90, 90, 120, 70)));
  s.MouseMove(Qt::NoButton, Qt::NoModifier, 99, 1);
  s.MouseLeave();
  EXPECT_EQ(s.HotHandle(), THandle::None);
  EXPECT_EQ(f.Repaints.size(), 3u);

  // Over the shown button the pointing hand wins; not while it is hidden.
  s.SetShowButton(true); // at (3, 3), 20 x 20
  s.MouseMove(Qt::NoButton, Qt::NoModifier, 10, 10);
  EXPECT_EQ(s.Cursor(), Qt::PointingHandCursor);
  s.MouseMove(Qt::NoButton, Qt::NoModifier, 23, 10); // right edge of the button excluded
  EXPECT_EQ(s.Cursor(), Qt::SizeAllCursor);
  s.SetShowButton(false);
  s.MouseMove(Qt::NoButton, Qt::NoModifier, 10, 10);
  EXPECT_EQ(s.Cursor(), Qt::SizeAllCursor);

  // While a handle is dragged the cursor shows the handle under the pointer.
  f.Drag(s.HandlePoint(THandle::Top), {0, -10}, 1);
  EXPECT_EQ(s.Cursor(), Qt::SizeVerCursor);
}

TEST(SelectionFrame, ButtonClickAndMouseEvents) {
  TFrame f;
  TnSelection &s = *f.Frame;
  s.SetShowButton(true); // (3, 3) to (23, 23)
  int clicks = 0;
  std::vector<std::string> events;
  s.OnButtonClick = [&](TnControl *) { ++clicks; };
  s.OnSelectionMouseDown = [&](TnControl *, Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX, float AY) {
    events.push_back(
        QStringLiteral("down %1 %2 %3,%4").arg(int(AButton)).arg(int(AShift)).arg(AX).arg(AY).toStdString());
  };
  s.OnSelectionMouseMove = [&](TnControl *, Qt::MouseButtons AHeld, Qt::KeyboardModifiers, float AX, float AY) {
    events.push_back(QStringLiteral("move %1 %2,%3").arg(int(AHeld)).arg(AX).arg(AY).toStdString());
  };
  s.OnSelectionMouseUp = [&](TnControl *, Qt::MouseButton AButton, Qt::KeyboardModifiers, float AX, float AY) {
    events.push_back(QStringLiteral("up %1 %2,%3").arg(int(AButton)).arg(AX).arg(AY).toStdString());
  };
  int hooked = 0; // the plain control's hook still runs
  s.OnMouseDown = [&](TnControl *, Qt::MouseButton, Qt::KeyboardModifiers, float, float) { ++hooked; };

  // Pressed on the button, released anywhere: one click.
  s.MouseDown(Qt::LeftButton, Qt::ShiftModifier, 3, 3);
  s.MouseUp(Qt::LeftButton, Qt::NoModifier, 3, 3);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"down 1 33554432 3,3", "up 1 3,3"}));
  EXPECT_EQ(hooked, 1);
  f.Drag({10, 10}, {150, 100}, 1);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(events[3], "move 1 160,110"); // where the pointer was on the frame before it moved

  // Pressed beside it (right and bottom edges are outside): none.
  for (QPointF p : {QPointF(23, 10), QPointF(10, 23), QPointF(2, 10)}) {
    s.MouseDown(Qt::LeftButton, Qt::NoModifier, float(p.x()), float(p.y()));
    s.MouseUp(Qt::LeftButton, Qt::NoModifier, 10, 10);
  }
  EXPECT_EQ(clicks, 2);
  // A hidden button is not clicked.
  s.SetShowButton(false);
  s.MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
  s.MouseUp(Qt::LeftButton, Qt::NoModifier, 10, 10);
  EXPECT_EQ(clicks, 2);
}

TEST(SelectionFrame, DisabledFrameOnlyReportsItsMouseEvents) {
  TFrame f;
  TnSelection &s = *f.Frame;
  s.Enabled = false;
  int downs = 0, ups = 0;
  s.OnSelectionMouseDown = [&](TnControl *, Qt::MouseButton, Qt::KeyboardModifiers, float, float) { ++downs; };
  s.OnSelectionMouseUp = [&](TnControl *, Qt::MouseButton, Qt::KeyboardModifiers, float, float) { ++ups; };
  s.MouseMove(Qt::NoButton, Qt::NoModifier, 0, 25);
  EXPECT_EQ(s.HotHandle(), THandle::None);
  EXPECT_EQ(s.Cursor(), Qt::ArrowCursor);
  f.Drag(s.HandlePoint(THandle::Right), {30, 0}, 2, Qt::AltModifier);
  EXPECT_TRUE(s.Proportional); // the Alt key is read all the same
  f.Drag({50, 25}, {30, 0});
  EXPECT_EQ(s.BoundsRect(), (TRectF{100, 100, 200, 150}));
  EXPECT_EQ(f.Tracks, 0);
  EXPECT_EQ(f.Changes, 0);
  EXPECT_EQ(downs, 2);
  EXPECT_EQ(ups, 2);

  // Enabled while the button is still held from a disabled press: no drag starts.
  s.MouseDown(Qt::LeftButton, Qt::NoModifier, 50, 25);
  s.Enabled = true;
  f.MoveTo({300, 250});
  EXPECT_EQ(s.BoundsRect(), (TRectF{100, 100, 200, 150}));
}

// ---------------------------------------------------------------- painting

namespace {

std::vector<TDrawn> PaintFrame(TnControl &AParent, int AWidth = 400, int AHeight = 300) {
  TRecordingPaintDevice device(AWidth, AHeight);
  {
    QPainter p(&device);
    AParent.PaintTo(p, 1);
  }
  return device.Drawn();
}

} // namespace

TEST(SelectionFrame, PaintsOutlineHandlesAndButton) {
  TFrame f({100, 100, 200, 150});
  TnSelection &s = *f.Frame;
  std::vector<int> hookCounts;
  TRecordingPaintEngine *engine = nullptr;
  TRecordingPaintDevice device(400, 300);
  engine = static_cast<TRecordingPaintEngine *>(device.paintEngine());
  s.OnSelectionPaint = [&](TnControl *, QPainter &, const QRectF &ARect) {
    EXPECT_EQ(ARect, QRectF(0, 0, 100, 50));
    hookCounts.push_back(int(engine->Drawn.size()));
  };
  s.OnSelectionPainted = [&](TnControl *, QPainter &, const QRectF &) {
    hookCounts.push_back(int(engine->Drawn.size()));
  };
  s.SetShowButton(true);
  f.Parent.SetOpacity(0.5f);
  {
    QPainter p(&device);
    f.Parent.PaintTo(p, 1);
  }
  const std::vector<TDrawn> &d = engine->Drawn;
  // Outline, 8 handles, the button and its 3 dots; the fill (kind None) shows nothing.
  ASSERT_EQ(d.size(), 13u);
  EXPECT_EQ(hookCounts, (std::vector<int>{0, 13}));
  EXPECT_EQ(d[0].Kind, TDrawn::TKind::Rect);
  EXPECT_EQ(d[0].Rect, QRectF(100, 100, 100, 50));
  EXPECT_EQ(d[0].Pen.style(), Qt::DashLine);
  EXPECT_EQ(d[0].Pen.widthF(), 2);
  EXPECT_EQ(d[0].Pen.joinStyle(), Qt::MiterJoin);
  EXPECT_EQ(d[0].Brush.style(), Qt::NoBrush);
  EXPECT_EQ(d[0].Opacity, 0.5);

  // On the rectangle shrunk by 0.5, in the order L, T, R, B, LT, RT, LB, RB.
  const QPointF centres[8] = {{100.5, 125},   {150, 100.5},   {199.5, 125},   {150, 149.5},
                              {100.5, 100.5}, {199.5, 100.5}, {100.5, 149.5}, {199.5, 149.5}};
  for (int i = 0; i < 8; ++i) {
    const TDrawn &h = d[size_t(1 + i)];
    EXPECT_EQ(h.Kind, TDrawn::TKind::Ellipse) << i;
    EXPECT_EQ(h.Rect, QRectF(centres[i] - QPointF(3, 3), QSizeF(6, 6))) << i;
    EXPECT_EQ(h.Brush.color().rgba(), 0xFFFFFFFFu) << i;
    EXPECT_EQ(h.Pen.color().rgba(), 0xFF1072C5u) << i;
    EXPECT_EQ(h.Opacity, 0.5) << i;
  }
  // The button at (GripSize, GripSize), rounded; dots of a quarter of its side.
  EXPECT_EQ(d[9].Kind, TDrawn::TKind::Path);
  EXPECT_TRUE(NearRect(d[9].Rect, QRectF(103, 103, 20, 20)));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(d[size_t(10 + k)].Kind, TDrawn::TKind::Ellipse);
    EXPECT_EQ(d[size_t(10 + k)].Rect, QRectF(113 - 5 + 5 * k - 2.5, 113 - 2.5, 5, 5)) << k;
  }

  // Disabled: handles and button grey; the outline keeps its colour.
  s.Enabled = false;
  std::vector<TDrawn> grey = PaintFrame(f.Parent);
  ASSERT_EQ(grey.size(), 13u);
  EXPECT_EQ(grey[0].Pen.color().rgba(), 0xFF1072C5u);
  for (size_t i = 1; i < grey.size(); ++i) {
    EXPECT_EQ(grey[i].Brush.color().rgba(), 0xFF808080u) << i;
    EXPECT_EQ(grey[i].Pen.color().rgba(), 0xFF808080u) << i;
  }

  // A fill that shows is painted over the outline; no handles, no button.
  s.Enabled = true;
  s.SetShowButton(false);
  s.SetShowHandles(false);
  s.SetFill(TDocBrush(TDocBrushKind::Solid, 0x301072C5u));
  std::vector<TDrawn> filled = PaintFrame(f.Parent);
  ASSERT_EQ(filled.size(), 2u);
  EXPECT_EQ(filled[1].Kind, TDrawn::TKind::Rect);
  EXPECT_EQ(filled[1].Brush.color().rgba(), 0x301072C5u);

  // Hidden: nothing at all, not even the hooks.
  hookCounts.clear();
  s.SetHideSelection(true);
  EXPECT_TRUE(PaintFrame(f.Parent).empty());
  EXPECT_TRUE(hookCounts.empty());
}

TEST(SelectionFrame, SettingsThatShowRepaint) {
  TFrame f;
  TnSelection &s = *f.Frame;
  const std::function<void()> changes[] = {
      [&] { s.SetHideSelection(true); }, [&] { s.SetShowHandles(false); },
      [&] { s.SetGripSize(5); },         [&] { s.SetShowButton(true); },
      [&] { s.SetButtonSize(30); },      [&] { s.SetHandleFill(TDocBrush(TDocBrushKind::Solid, 0xFF00FF00u)); },
      [&] { s.SetVisible(false); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    f.Repaints.clear();
    changes[i]();
    EXPECT_EQ(f.Repaints.size(), 1u) << i;
    changes[i](); // unchanged settings ask for nothing, brushes excepted
    EXPECT_EQ(f.Repaints.size(), i == 5 ? 2u : 1u) << i;
  }
  // A larger grip reaches further: the old and the new margin are both repainted.
  f.Repaints.clear();
  s.SetGripSize(10); // frame margin 11, handles 12 + 1.1
  ASSERT_EQ(f.Repaints.size(), 1u);
  EXPECT_TRUE(NearRect(f.Repaints[0], QRectF(100, 100, 100, 50).adjusted(-24.1, -24.1, 24.1, 24.1)));
}

// ---------------------------------------------------------------- grid

namespace {

struct TGridLines {
  std::vector<TDrawn> Vertical, Horizontal;
};

TGridLines PaintGrid(float AWidth, float AHeight, float AFrequency, float AMarks,
                     TDocStrokeBrush ALineFill = TDocStrokeBrush(TDocBrushKind::Solid, 0xFF606060u)) {
  TnControl page;
  page.SetSize(AWidth, AHeight);
  TnPlotGrid &grid = *page.AddChild(std::make_unique<TnPlotGrid>());
  grid.SetFrequency(AFrequency);
  grid.SetMarks(AMarks);
  grid.SetLineFill(ALineFill);
  TRecordingPaintDevice device(int(AWidth) + 1, int(AHeight) + 1);
  {
    QPainter p(&device);
    page.PaintTo(p, 1);
  }
  TGridLines lines;
  for (const TDrawn &d : device.Drawn()) {
    EXPECT_EQ(d.Kind, TDrawn::TKind::Line);
    (d.Line.x1() == d.Line.x2() ? lines.Vertical : lines.Horizontal).push_back(d);
  }
  return lines;
}

// "F" for a line in full colour, "." for a faint one.
std::string Pattern(const std::vector<TDrawn> &ALines) {
  std::string s;
  for (const TDrawn &d : ALines) s += d.Pen.color().alpha() == 0xFF ? 'F' : '.';
  return s;
}

} // namespace

TEST(PlotGrid, LinesEveryFrequencyWithMarkedOnesInFullColour) {
  const TGridLines g = PaintGrid(2400, 30, 10, 10);
  ASSERT_EQ(g.Vertical.size(), 240u);
  for (size_t i = 0; i < g.Vertical.size(); ++i) {
    const TDrawn &d = g.Vertical[i];
    ASSERT_EQ(d.Line, QLineF(i * 10 + 0.5, 0, i * 10 + 0.5, 30)) << i;
    EXPECT_EQ(d.Pen.widthF(), 1) << i;
    // Full colour every 100, the others at 40 % of its alpha, truncated.
    EXPECT_EQ(d.Pen.color().rgba(), i % 10 == 0 ? 0xFF606060u : 0x66606060u) << i;
  }
  ASSERT_EQ(g.Horizontal.size(), 3u);
  EXPECT_EQ(g.Horizontal[2].Line, QLineF(0, 20.5, 2400, 20.5));
  EXPECT_EQ(Pattern(g.Horizontal), "F..");

  // Thickness is always 1, the dash stays; alpha 80 becomes 33 when faint.
  TDocStrokeBrush thick(TDocBrushKind::Solid, 0x80FF0000u);
  thick.Thickness = 0;
  thick.Dash = TDocStrokeDash::Dot;
  const TGridLines t = PaintGrid(30, 10, 10, 2, thick);
  ASSERT_EQ(t.Vertical.size(), 3u);
  EXPECT_EQ(t.Vertical[0].Pen.widthF(), 1);
  EXPECT_EQ(t.Vertical[0].Pen.style(), Qt::DotLine);
  EXPECT_EQ(t.Vertical[0].Pen.color().rgba(), 0x80FF0000u);
  EXPECT_EQ(t.Vertical[1].Pen.color().rgba(), 0x33FF0000u);
  // A line brush that paints nothing draws no grid.
  EXPECT_TRUE(PaintGrid(30, 10, 10, 2, TDocStrokeBrush(TDocBrushKind::None, 0xFF000000u)).Vertical.empty());
}

TEST(PlotGrid, FractionalSpacingAndMarks) {
  struct TCase {
    float Frequency, Marks, Width;
    const char *Pattern;
  };
  const TCase cases[] = {
      // A line is marked only where v is whole and v / F / Marks is whole.
      {2.5f, 2, 22, "F.F.F.F.F"},
      {10, 2.5f, 110, "F....F....F"},
      {3, 0.5f, 10, "FFFF"}, // marks below 1: every whole line is marked
      // Positions are summed step by step in single precision: ten steps of
      // 0.1 end just above 1, so no line after the first is marked.
      {0.1f, 10, 2, "F..................."},
  };
  for (const TCase &c : cases) {
    const TGridLines g = PaintGrid(c.Width, 5, c.Frequency, c.Marks);
    EXPECT_EQ(Pattern(g.Vertical), c.Pattern) << c.Frequency << " " << c.Marks;
  }
  const TGridLines g = PaintGrid(22, 5, 2.5f, 2);
  EXPECT_EQ(g.Vertical[3].Line.x1(), 8.0); // 7.5 + 0.5
}

// ---------------------------------------------------------------- through the viewer

namespace {

// The bounds of every item but the page, in the tree's order.
std::vector<std::string> ItemBounds(const TDocTree &ADoc) {
  std::vector<std::string> r;
  for (PDocNode p = ADoc.DITree().First(); p; p = p->Next())
    if (p->Data()->Kind != TDocItemKind::Page) r.push_back(Str(p->Data()->BoundsRect()));
  return r;
}

} // namespace

TEST(SelectionFrame, DraggingTheFrameMovesTheSelectedItemsWithOneUndoStep) {
  TRenderDoc r(400, 300);
  PDocNode a = r.Add(TDocItemKind::Rectangle, {10, 10, 50, 50});
  PDocNode b = r.Add(TDocItemKind::Rectangle, {100, 60, 150, 110});
  PDocNode c = r.Add(TDocItemKind::Rectangle, {300, 200, 320, 220});
  a->Data()->SetIsSelected(true);
  b->Data()->SetIsSelected(true);
  r.Doc.ClientsUpdateSelection(nullptr);
  r.Doc.ResetUndo();
  const int undoBefore = r.Doc.UndoStack().UndoCount();
  const std::vector<std::string> original = ItemBounds(r.Doc);

  TnSelection &frame = r.Viewer.Selection();
  ASSERT_TRUE(frame.Visible());
  ASSERT_EQ(frame.BoundsRect(), (TRectF{10, 10, 150, 110}));
  // The page view finds the frame under the pointer and drives it.
  TnControl *page = r.Viewer.Page();
  ASSERT_EQ(page->ControlAt({60, 40}), &frame);

  frame.MouseDown(Qt::LeftButton, Qt::NoModifier, 50, 30);
  for (int i = 1; i <= 5; ++i) {
    frame.MouseMove(Qt::LeftButton, Qt::NoModifier, 50 + 4, 30 + 2); // local: the pointer ran ahead by (4, 2)
    EXPECT_EQ(r.Doc.UndoStack().UndoCount(), undoBefore) << i;
  }
  EXPECT_EQ(a->Data()->BoundsRect(), (TRectF{30, 20, 70, 60}));
  EXPECT_EQ(b->Data()->BoundsRect(), (TRectF{120, 70, 170, 120}));
  EXPECT_EQ(c->Data()->BoundsRect(), (TRectF{300, 200, 320, 220}));
  EXPECT_EQ(frame.BoundsRect(), (TRectF{30, 20, 170, 120}));
  frame.MouseUp(Qt::LeftButton, Qt::NoModifier, 54, 32);
  EXPECT_EQ(r.Doc.UndoStack().UndoCount(), undoBefore + 1);
  const std::vector<std::string> afterMove = ItemBounds(r.Doc);
  // The picture follows the document.
  EXPECT_EQ(Px(r.Shot(), 165, 115), kBlue);

  // Resizing by a handle scales both items within the frame.
  const QPointF rb = frame.HandlePoint(THandle::RightBottom);
  frame.MouseDown(Qt::LeftButton, Qt::NoModifier, float(rb.x()), float(rb.y()));
  frame.MouseMove(Qt::LeftButton, Qt::NoModifier, float(rb.x() + 140), float(rb.y() + 100));
  frame.MouseUp(Qt::LeftButton, Qt::NoModifier, float(rb.x() + 140), float(rb.y() + 100));
  EXPECT_EQ(frame.BoundsRect(), (TRectF{30, 20, 310, 220}));
  EXPECT_EQ(a->Data()->BoundsRect(), (TRectF{30, 20, 110, 100}));
  EXPECT_EQ(b->Data()->BoundsRect(), (TRectF{210, 120, 310, 220}));
  EXPECT_EQ(r.Doc.UndoStack().UndoCount(), undoBefore + 2);

  // Each drag is one step back.
  r.Doc.Undo();
  EXPECT_EQ(ItemBounds(r.Doc), afterMove);
  r.Doc.Undo();
  EXPECT_EQ(ItemBounds(r.Doc), original);
}
