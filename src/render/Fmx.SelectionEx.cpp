// The frame's handles, hit test, moving and resizing.

#include "Fmx.SelectionEx.h"

#include <algorithm>

namespace {

using THandle = TSelectionEx::TGrabHandle;

bool MovesLeftEdge(THandle AHandle) {
  return AHandle == THandle::Left || AHandle == THandle::LeftTop || AHandle == THandle::LeftBottom;
}
bool MovesRightEdge(THandle AHandle) {
  return AHandle == THandle::Right || AHandle == THandle::RightTop || AHandle == THandle::RightBottom;
}
bool MovesTopEdge(THandle AHandle) {
  return AHandle == THandle::Top || AHandle == THandle::LeftTop || AHandle == THandle::RightTop;
}
bool MovesBottomEdge(THandle AHandle) {
  return AHandle == THandle::Bottom || AHandle == THandle::LeftBottom || AHandle == THandle::RightBottom;
}

} // namespace

void TSelectionEx::SetHideSelection(bool AValue) { ChangeShown(FHideSelection, AValue); }

void TSelectionEx::SetShowHandles(bool AValue) { ChangeShown(FShowHandles, AValue); }

void TSelectionEx::SetGripSize(float AValue) { ChangeShown(FGripSize, AValue < 1 ? 1.0f : AValue); }

QPointF TSelectionEx::HandlePoint(TGrabHandle AHandle) const {
  const qreal w = Width(), h = Height();
  switch (AHandle) {
  case TGrabHandle::Left: return {0, h / 2};
  case TGrabHandle::Top: return {w / 2, 0};
  case TGrabHandle::Right: return {w, h / 2};
  case TGrabHandle::Bottom: return {w / 2, h};
  case TGrabHandle::LeftTop: return {0, 0};
  case TGrabHandle::RightTop: return {w, 0};
  case TGrabHandle::LeftBottom: return {0, h};
  case TGrabHandle::RightBottom: return {w, h};
  case TGrabHandle::None: break;
  }
  return {w / 2, h / 2};
}

TSelectionEx::TGrabHandle TSelectionEx::HandleAt(const QPointF &ALocalPoint) const {
  const qreal g = FGripSize;
  for (TGrabHandle handle : kHitOrder) {
    const QPointF p = HandlePoint(handle);
    if (ALocalPoint.x() >= p.x() - g && ALocalPoint.x() < p.x() + g && ALocalPoint.y() >= p.y() - g &&
        ALocalPoint.y() < p.y() + g)
      return handle;
  }
  return TGrabHandle::None;
}

bool TSelectionEx::PointInObject(const QPointF &ALocalPoint) const {
  return TnControl::PointInObject(ALocalPoint) || HandleAt(ALocalPoint) != TGrabHandle::None;
}

// ---------------------------------------------------------------- mouse

void TSelectionEx::MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX, float AY) {
  TnControl::MouseDown(AButton, AShift, AX, AY);
  FHeldButtons |= AButton;
  if (!Enabled) return;
  FDownPos = QPointF(AX, AY);
  if (AButton != Qt::LeftButton) return;
  // A frame without height has no ratio to keep; 1 keeps the corners sane.
  FRatio = Width() > 0 && Height() > 0 ? double(Width()) / double(Height()) : 1.0;
  FActiveHandle = HandleAt(FDownPos);
  FDragging = true;
}

void TSelectionEx::MouseMove(Qt::MouseButtons AHeld, Qt::KeyboardModifiers AShift, float AX, float AY) {
  TnControl::MouseMove(AHeld, AShift, AX, AY);
  if (!Enabled) return;
  const QPointF p(AX, AY);
  if (!FHeldButtons.testFlag(Qt::LeftButton)) {
    const TGrabHandle hot = HandleAt(p);
    if (hot != FHotHandle) {
      FHotHandle = hot;
      Repaint();
    }
  } else if (FDragging && AHeld.testFlag(Qt::LeftButton)) {
    if (FActiveHandle == TGrabHandle::None) {
      // The frame follows the pointer, so the cursor over it stays as it was.
      MoveBody(AX, AY);
      if (OnTrack) OnTrack(this);
      return;
    }
    // The pointer's place on the resized frame, where it is on the dragged
    // handle unless MinSize held the edge back.
    const QPointF inParent = LocalTransform().map(p);
    Resize(AX, AY);
    if (OnTrack) OnTrack(this);
    SetCursorFor(HandleAt(LocalTransform().inverted().map(inParent)));
    return;
  }
  SetCursorFor(HandleAt(p));
}

void TSelectionEx::MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, float AX, float AY) {
  FHeldButtons &= ~Qt::MouseButtons(AButton);
  if (AButton == Qt::LeftButton) FDragging = false;
  if (Enabled) {
    if (OnChange) OnChange(this);
    FActiveHandle = TGrabHandle::None;
  }
  TnControl::MouseUp(AButton, AShift, AX, AY);
}

void TSelectionEx::MouseLeave() {
  TnControl::MouseLeave();
  FHotHandle = TGrabHandle::None;
  Repaint();
}

void TSelectionEx::SetCursorFor(TGrabHandle AHandle) {
  switch (AHandle) {
  case TGrabHandle::None: SetCursor(Qt::SizeAllCursor); break;
  case TGrabHandle::Left:
  case TGrabHandle::Right: SetCursor(Qt::SizeHorCursor); break;
  case TGrabHandle::Top:
  case TGrabHandle::Bottom: SetCursor(Qt::SizeVerCursor); break;
  case TGrabHandle::LeftTop:
  case TGrabHandle::RightBottom: SetCursor(Qt::SizeFDiagCursor); break;
  case TGrabHandle::RightTop:
  case TGrabHandle::LeftBottom: SetCursor(Qt::SizeBDiagCursor); break;
  }
}

// ---------------------------------------------------------------- moving and resizing

void TSelectionEx::MoveBody(float AX, float AY) {
  // The pointer's displacement since the mouse-down, as a vector in the
  // parent's coordinates (the frame may be turned).
  const QTransform t = LocalTransform();
  const QPointF d = t.map(QPointF(AX, AY)) - t.map(FDownPos);
  const float w = Width(), h = Height();
  float left = float(PosX() + d.x());
  float top = float(PosY() + d.y());
  if (ParentBounds) {
    left = std::max(left, 0.0f);
    top = std::max(top, 0.0f);
    if (const TnControl *parent = Parent()) {
      if (left + w > parent->Width()) left = parent->Width() - w;
      if (top + h > parent->Height()) top = parent->Height() - h;
    }
  }
  SetBounds(left, top, w, h);
}

void TSelectionEx::Resize(float AX, float AY) {
  TResizeRect r = ProposedRect(AX, AY);
  if (Proportional && (r.Left || r.Right) && (r.Top || r.Bottom)) KeepRatio(r);
  PlaceInParent(r);
  if (ParentBounds) ClipToParent(r);
  SetBounds(r.X, r.Y, r.W, r.H);
}

// Only the sides the handle drags are held at MinSize, so a thin frame keeps
// its thickness when it is stretched the other way.
TSelectionEx::TResizeRect TSelectionEx::ProposedRect(float AX, float AY) const {
  const TGrabHandle handle = FActiveHandle;
  TResizeRect r{MovesLeftEdge(handle),
                MovesRightEdge(handle),
                MovesTopEdge(handle),
                MovesBottomEdge(handle),
                AX,
                AY,
                Width(),
                Height()};
  const float w = Width(), h = Height();
  const float minSize = float(FMinSize);
  if (r.Left) r.W = w - r.X;
  if (r.Right) r.W = r.X;
  if (r.Top) r.H = h - r.Y;
  if (r.Bottom) r.H = r.Y;
  if ((r.Left || r.Right) && r.W < minSize) {
    r.W = minSize;
    if (r.Left) r.X = w - minSize;
  }
  if ((r.Top || r.Bottom) && r.H < minSize) {
    r.H = minSize;
    if (r.Top) r.Y = h - minSize;
  }
  return r;
}

// A corner drag keeps the ratio of the mouse-down, not below MinSize; the
// dragged edges give way so that the opposite corner stays.
void TSelectionEx::KeepRatio(TResizeRect &ARect) const {
  const double r = FRatio;
  const float minSize = float(FMinSize);
  const float pw = ARect.W, ph = ARect.H;
  double fw, fh;
  if (r * ph > pw) {
    fw = std::max(pw, minSize);
    fh = fw / r;
    if (fh < minSize) {
      fh = minSize;
      fw = minSize * r;
    }
  } else {
    fh = std::max(ph, minSize);
    fw = fh * r;
    if (fw < minSize) {
      fw = minSize;
      fh = minSize / r;
    }
  }
  if (ARect.Left) ARect.X += float(pw - fw);
  if (ARect.Top) ARect.Y += float(ph - fh);
  ARect.W = float(fw);
  ARect.H = float(fh);
}

// The new rectangle is placed through the frame's transform about its own
// centre, so the edges not dragged stay put even on a turned frame.
void TSelectionEx::PlaceInParent(TResizeRect &ARect) const {
  const float newLeft = ARect.Left ? ARect.X : 0;
  const float newTop = ARect.Top ? ARect.Y : 0;
  const QPointF centre = LocalTransform().map(QPointF(newLeft + ARect.W / 2.0, newTop + ARect.H / 2.0));
  ARect.X = float(centre.x() - ARect.W / 2.0);
  ARect.Y = float(centre.y() - ARect.H / 2.0);
}

// Cut at the parent's edges; a frame that already lay outside its parent
// never turns inside out.
void TSelectionEx::ClipToParent(TResizeRect &ARect) const {
  const TnControl *parent = Parent();
  if (!parent) return;
  if (ARect.X < 0) {
    ARect.W += ARect.X;
    ARect.X = 0;
  }
  if (ARect.Y < 0) {
    ARect.H += ARect.Y;
    ARect.Y = 0;
  }
  if (ARect.X + ARect.W > parent->Width()) ARect.W = parent->Width() - ARect.X;
  if (ARect.Y + ARect.H > parent->Height()) ARect.H = parent->Height() - ARect.Y;
  ARect.W = std::max(ARect.W, 0.0f);
  ARect.H = std::max(ARect.H, 0.0f);
}
