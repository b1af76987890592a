// The selection frame's brushes, button, events and painting.

#include "Fmx.nSelection.h"

#include <QPainter>

#include <algorithm>

namespace {

// Handles and button of a disabled frame.
constexpr TAlphaColor kDisabledColor = 0xFF808080u;

} // namespace

// The outline becomes a dashed line two units thick, while its kind and colour stay those given
// where FStroke is declared.
TnSelection::TnSelection() {
  FStroke.Dash = TDocStrokeDash::Dash;
  FStroke.Thickness = 2;
}

// Sizes below 5 are raised to 5, so asking for 3 stores 5. ChangeShown receives both the field and
// the clamped value.
void TnSelection::SetButtonSize(float AValue) { ChangeShown(FButtonSize, AValue < 5 ? 5.0f : AValue); }

void TnSelection::SetShowButton(bool AValue) { ChangeShown(FShowButton, AValue); }

// The button follows GripSize: with a grip of 4 and a size of 20 it spans (4, 4) to (24, 24).
QRectF TnSelection::ButtonRect() const { return QRectF(GripSize(), GripSize(), FButtonSize, FButtonSize); }

bool TnSelection::InButton(float AX, float AY) const {
  const QRectF b = ButtonRect();
  // The left and top edges count as inside and the right and bottom edges do not, so with the
  // rectangle above, x = 24 misses.
  return AX >= b.left() && AX < b.right() && AY >= b.top() && AY < b.bottom();
}

float TnSelection::RepaintMargin() const {
  // Handle outlines add 1.1 times their thickness, but only when that stroke paints; a negative
  // thickness counts as 0. For example, grip 4 and thickness 1 add 4 + 2 + 1.1 = 7.1 to the base
  // margin.
  const float thickness = TnBrushTools::Paints(FHandleStroke) ? std::max(FHandleStroke.Thickness, 0.0f) : 0.0f;
  return TSelectionEx::RepaintMargin() + GripSize() + 2 + 1.1f * thickness;
}

// ---------------------------------------------------------------- mouse

void TnSelection::MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX, float AY) {
  TSelectionEx::MouseDown(AButton, AShift, AX, AY);
  // Proportional is set after the base class has handled the press, and holds only while Alt is
  // down at mouse-down.
  Proportional = AShift.testFlag(Qt::AltModifier);
  // Remembered at the press, so that MouseUp can report a click wherever the pointer is released.
  FMouseDownInButton = FShowButton && InButton(AX, AY);
  if (OnSelectionMouseDown) OnSelectionMouseDown(this, AButton, AShift, AX, AY);
}

void TnSelection::MouseMove(Qt::MouseButtons AHeld, Qt::KeyboardModifiers AShift, float AX, float AY) {
  TSelectionEx::MouseMove(AHeld, AShift, AX, AY);
  // Set after the base class, so over the button this cursor replaces whatever cursor the base
  // class chose.
  if (FShowButton && InButton(AX, AY)) SetCursor(Qt::PointingHandCursor);
  if (OnSelectionMouseMove) OnSelectionMouseMove(this, AHeld, AShift, AX, AY);
}

void TnSelection::MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX, float AY) {
  TSelectionEx::MouseUp(AButton, AShift, AX, AY);
  if (FShowButton && FMouseDownInButton) {
    // Cleared before the hook runs, so one press gives at most one click.
    FMouseDownInButton = false;
    if (OnButtonClick) OnButtonClick(this);
  }
  if (OnSelectionMouseUp) OnSelectionMouseUp(this, AButton, AShift, AX, AY);
}

// ---------------------------------------------------------------- painting

void TnSelection::Paint(QPainter &APainter, float AOpacity) {
  // A hidden selection paints nothing, and neither paint hook is called.
  if (HideSelection()) return;
  APainter.setOpacity(AOpacity);
  const QRectF r = LocalRect();
  // This hook draws beneath the outline, the fill, the handles and the button.
  if (OnSelectionPaint) OnSelectionPaint(this, APainter, r);

  APainter.setBrush(Qt::NoBrush);
  APainter.setPen(TnBrushTools::MakePen(FStroke));
  APainter.drawRect(r);
  // The fill is drawn after the outline, so it covers the inner half of the outline.
  if (TnBrushTools::Paints(FFill)) APainter.fillRect(r, TnBrushTools::MakeBrush(FFill));

  const QColor grey = QColor::fromRgba(kDisabledColor);
  // A disabled frame paints its handles and button grey. A pen that draws nothing stays invisible
  // rather than turning grey.
  auto FillOf = [&](const TDocBrush &B) { return Enabled ? TnBrushTools::MakeBrush(B) : QBrush(grey); };
  auto PenOf = [&](const TDocStrokeBrush &S) {
    QPen p = TnBrushTools::MakePen(S);
    if (!Enabled && p.style() != Qt::NoPen) p.setBrush(grey);
    return p;
  };
  if (ShowHandles()) {
    // Half a unit in, so the circles sit on the middle of a one-unit outline.
    const QRectF h = r.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPointF points[8] = {{h.left(), h.center().y()},
                               {h.center().x(), h.top()},
                               {h.right(), h.center().y()},
                               {h.center().x(), h.bottom()},
                               h.topLeft(),
                               h.topRight(),
                               h.bottomLeft(),
                               h.bottomRight()};
    APainter.setBrush(FillOf(FHandleFill));
    APainter.setPen(PenOf(FHandleStroke));
    // There are eight circles of radius GripSize: four on the edge midpoints and four on the
    // corners.
    for (const QPointF &p : points) APainter.drawEllipse(p, GripSize(), GripSize());
  }
  if (FShowButton) {
    const QRectF b = ButtonRect();
    // The corner radius is a quarter of the shorter side, so a 20-unit button gets radius 5.
    const qreal radius = std::min(b.width(), b.height()) / 4;
    APainter.setBrush(FillOf(FButtonFill));
    APainter.setPen(PenOf(FButtonStroke));
    APainter.drawRoundedRect(b, radius, radius);
    const qreal d = FButtonSize / 4;
    // For size 20, d is 5, so three dots of radius 2.5 sit at the button's centre and 5 units to
    // each side.
    for (int k = -1; k <= 1; ++k) APainter.drawEllipse(b.center() + QPointF(k * d, 0), d / 2, d / 2);
  }

  // This hook draws over everything the frame painted.
  if (OnSelectionPainted) OnSelectionPainted(this, APainter, r);
}
