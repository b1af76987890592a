#pragma once
// The selection frame as the designer shows it: its brushes, an optional
// button in its top-left corner, painting, and mouse events that carry the
// pointer to whoever moves the selected items.

#include "Fmx.SelectionEx.h"

#include <functional>

class QPainter;

class TnSelection : public TSelectionEx {
public:
  TnSelection();

  // The frame keeps its own brushes: a setter copies the given one and
  // repaints.
  const TDocBrush &Fill() const { return FFill; }
  void SetFill(const TDocBrush &ABrush) { SetBrush(FFill, ABrush); }
  const TDocStrokeBrush &Stroke() const { return FStroke; }
  void SetStroke(const TDocStrokeBrush &ABrush) { SetBrush(FStroke, ABrush); }
  const TDocBrush &HandleFill() const { return FHandleFill; }
  void SetHandleFill(const TDocBrush &ABrush) { SetBrush(FHandleFill, ABrush); }
  const TDocStrokeBrush &HandleStroke() const { return FHandleStroke; }
  void SetHandleStroke(const TDocStrokeBrush &ABrush) { SetBrush(FHandleStroke, ABrush); }
  const TDocBrush &ButtonFill() const { return FButtonFill; }
  void SetButtonFill(const TDocBrush &ABrush) { SetBrush(FButtonFill, ABrush); }
  const TDocStrokeBrush &ButtonStroke() const { return FButtonStroke; }
  void SetButtonStroke(const TDocStrokeBrush &ABrush) { SetBrush(FButtonStroke, ABrush); }

  // Side of the square button; below 5 becomes 5.
  float ButtonSize() const { return FButtonSize; }
  void SetButtonSize(float AValue);
  bool ShowButton() const { return FShowButton; }
  void SetShowButton(bool AValue);
  // The button in local coordinates: its top-left corner at (GripSize, GripSize).
  QRectF ButtonRect() const;

  using TMoveHook = std::function<void(TnControl *, Qt::MouseButtons, Qt::KeyboardModifiers, float, float)>;
  using TPaintHook = std::function<void(TnControl *, QPainter &, const QRectF &)>;
  TMouseHook OnSelectionMouseDown;
  TMoveHook OnSelectionMouseMove;
  TMouseHook OnSelectionMouseUp;
  // Before and after the frame paints, with its local rectangle.
  TPaintHook OnSelectionPaint;
  TPaintHook OnSelectionPainted;
  // A mouse-down on the button was followed by a mouse-up, wherever.
  std::function<void(TnControl *)> OnButtonClick;

  void MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX, float AY) override;
  void MouseMove(Qt::MouseButtons AHeld, Qt::KeyboardModifiers AShift, float AX, float AY) override;
  void MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX, float AY) override;

protected:
  void Paint(QPainter &APainter, float AOpacity) override;
  // Handles and their outlines reach beyond the frame's own margin.
  float RepaintMargin() const override;

private:
  template <class B>
  void SetBrush(B &AOwned, const B &ABrush) {
    const QRectF before = RepaintRect();
    AOwned = ABrush;
    RequestRepaint(before | RepaintRect());
  }
  bool InButton(float AX, float AY) const;

  TDocBrush FFill{TDocBrushKind::None, 0x301072C5u};
  TDocStrokeBrush FStroke{TDocBrushKind::Solid, 0xFF1072C5u};
  TDocBrush FHandleFill{TDocBrushKind::Solid, 0xFFFFFFFFu};
  TDocStrokeBrush FHandleStroke{TDocBrushKind::Solid, 0xFF1072C5u};
  TDocBrush FButtonFill{TDocBrushKind::Solid, 0xFFFFFFFFu};
  TDocStrokeBrush FButtonStroke{TDocBrushKind::Solid, 0xFF1072C5u};
  float FButtonSize = 20;
  bool FShowButton = false;
  bool FMouseDownInButton = false;
};
