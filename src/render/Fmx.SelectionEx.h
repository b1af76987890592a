#pragma once
// A rectangle with eight grab handles: dragging its body moves it, dragging
// a handle resizes it. It knows nothing of documents; whoever listens to
// OnTrack and OnChange moves what lies under it.

#include "Obj.nControl.h"

#include <QPointF>

#include <array>
#include <functional>

class TSelectionEx : public TnControl {
public:
  // None is the body.
  enum class TGrabHandle { None, Left, Top, Right, Bottom, LeftTop, RightTop, LeftBottom, RightBottom };

  // Moving and resizing keep the frame inside its parent.
  bool ParentBounds = false;
  // Corner handles keep the ratio of width to height; each left-button
  // mouse-down sets it from the Alt key.
  bool Proportional = false;
  // A disabled frame neither moves nor resizes and paints its handles grey;
  // its mouse events still reach the listeners.
  bool Enabled = true;

  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool AValue);
  bool ShowHandles() const { return FShowHandles; }
  void SetShowHandles(bool AValue);
  // Smallest width and height resizing reaches; 0 or less becomes 1.
  int MinSize() const { return FMinSize; }
  void SetMinSize(int AValue) { FMinSize = AValue <= 0 ? 1 : AValue; }
  // Half the side of a handle's square; below 1 becomes 1.
  float GripSize() const { return FGripSize; }
  void SetGripSize(float AValue);

  // After every mouse-up.
  std::function<void(TnControl *)> OnChange;
  // After every step of a move or a resize.
  std::function<void(TnControl *)> OnTrack;

  // The handle whose square holds ALocalPoint (left and top edges of the
  // square included); edges are tried before corners, so they win on a tiny
  // frame. None when no square holds it.
  TGrabHandle HandleAt(const QPointF &ALocalPoint) const;
  // The handle point in local coordinates of an unshrunk frame.
  QPointF HandlePoint(TGrabHandle AHandle) const;
  // What the running drag moves (None: the body, or no drag).
  TGrabHandle ActiveHandle() const { return FActiveHandle; }
  // The handle under the pointer while no button is held.
  TGrabHandle HotHandle() const { return FHotHandle; }

  // The rectangle or any handle's square, so handles reach beyond the edges.
  bool PointInObject(const QPointF &ALocalPoint) const override;

  void MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX, float AY) override;
  void MouseMove(Qt::MouseButtons AHeld, Qt::KeyboardModifiers AShift, float AX, float AY) override;
  void MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX, float AY) override;
  void MouseLeave() override;
  bool CapturesMouse() const override { return FHeldButtons != Qt::NoButton; }

protected:
  float RepaintMargin() const override { return FGripSize + 1; }
  // Changes a setting that shows and repaints, the margin before and after.
  template <class T>
  void ChangeShown(T &AField, const T &AValue) {
    if (AField == AValue) return;
    const QRectF before = RepaintRect();
    AField = AValue;
    RequestRepaint(before | RepaintRect());
  }

private:
  static constexpr std::array<TGrabHandle, 8> kHitOrder = {
      TGrabHandle::Left,    TGrabHandle::Top,      TGrabHandle::Right,       TGrabHandle::Bottom,
      TGrabHandle::LeftTop, TGrabHandle::RightTop, TGrabHandle::RightBottom, TGrabHandle::LeftBottom};

  // A resize's rectangle: in local coordinates until placed in the parent.
  struct TResizeRect {
    bool Left, Right, Top, Bottom; // the edges the handle drags
    float X, Y, W, H;
  };

  void MoveBody(float AX, float AY);
  void Resize(float AX, float AY);
  TResizeRect ProposedRect(float AX, float AY) const;
  void KeepRatio(TResizeRect &ARect) const;
  void PlaceInParent(TResizeRect &ARect) const;
  void ClipToParent(TResizeRect &ARect) const;
  void SetCursorFor(TGrabHandle AHandle);

  bool FHideSelection = false;
  bool FShowHandles = true;
  int FMinSize = 15;
  float FGripSize = 3;
  double FRatio = 1;
  TGrabHandle FActiveHandle = TGrabHandle::None;
  TGrabHandle FHotHandle = TGrabHandle::None;
  QPointF FDownPos;
  Qt::MouseButtons FHeldButtons;
  // A left-button mouse-down of the enabled frame started a drag.
  bool FDragging = false;
};
