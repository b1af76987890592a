// The zoomable page view.

#include "Fmx.nControlViewer.h"

#include "Obj.nControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Halves go to the even neighbour.
int RoundHalfEven(double AValue) { return int(std::nearbyint(AValue)); }

// Whether AControl (compared, never touched) is still part of ARoot's subtree.
bool Contains(const TnControl *ARoot, const TnControl *AControl) {
  if (!ARoot || !AControl) return false;
  if (ARoot == AControl) return true;
  for (int i = 0; i < ARoot->ChildCount(); ++i) {
    const TnObject *child = ARoot->Child(i);
    if (child == AControl) return true;
    if (const TnControl *c = const_cast<TnObject *>(child)->AsControl();
        c && c->ChildCount() > 0 && Contains(c, AControl))
      return true;
  }
  return false;
}

} // namespace

TnControlViewerWidget::TnControlViewerWidget(TnControlViewer &AHost, QWidget *AParent)
    : QAbstractScrollArea(AParent), FHost(AHost) {
  setObjectName(QStringLiteral("ControlViewer"));
  setAccessibleName(QStringLiteral("Page view"));
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  FHost.OnControlChanged = [this] { ControlChanged(); };
  FHost.OnInvalidate = [this] { viewport()->update(); };
  FLastControlSize = ControlSize();
  Realign();
}

TnControlViewerWidget::~TnControlViewerWidget() {
  FHost.OnControlChanged = nullptr;
  FHost.OnInvalidate = nullptr;
}

// ---------------------------------------------------------------- zoom

float TnControlViewerWidget::ControlScale() const { return FHost.ControlScale(); }

void TnControlViewerWidget::SetControlScale(float AValue) {
  const float before = FHost.ControlScale();
  FHost.SetControlScale(AValue);
  FLastScale = FHost.ControlScale();
  if (FLastScale == before) return;
  Realign();
  CenterViewport();
  viewport()->update();
}

QSizeF TnControlViewerWidget::ControlSize() const {
  if (const TnControl *c = FHost.Control()) return {c->Width(), c->Height()};
  return {100, 100};
}

void TnControlViewerWidget::BestFit(bool AAllowEnlarge) {
  if (!FHost.Control()) return;
  const bool hadScrollBar = horizontalScrollBar()->maximum() > 0 || verticalScrollBar()->maximum() > 0;
  auto fitOnce = [&] {
    const QSizeF size = ControlSize();
    const QSize visible = viewport()->size();
    double ratio = 1;
    if (visible.width() > 0 && visible.height() > 0)
      ratio = std::max(size.width() / visible.width(), size.height() / visible.height());
    if ((AAllowEnlarge || ratio >= 1) && ratio > 0)
      SetControlScale(float(1 / ratio));
    else
      SetControlScale(1);
  };
  fitOnce();
  // The first fit may have taken the scroll bars away and so widened the view.
  if (hadScrollBar) fitOnce();
}

void TnControlViewerWidget::ControlChanged() {
  FCaptured = nullptr;
  FHovered = nullptr;
  FPanning = false;
  const QSizeF size = ControlSize();
  // A control of the same size replaces the last one on every undo and
  // reload; the user keeps the zoom and place chosen for it.
  const bool sameSize = FHost.Control() && size == FLastControlSize;
  FLastControlSize = size;
  if (sameSize) {
    // The host starts every control at scale 1; the items that follow the
    // page are made at the scale restored here (pictures decode for it).
    FHost.SetControlScale(FLastScale);
    Realign();
    viewport()->update();
    return;
  }
  Realign();
  BestFit(true);
  viewport()->update();
}

// ---------------------------------------------------------------- layout

QRectF TnControlViewerWidget::LayoutParentRect() const {
  const QSizeF size = ControlSize();
  const double s = FHost.ControlScale();
  const double w = size.width() * s;
  const double h = size.height() * s;
  const QSize visible = viewport()->size();
  const double left = visible.width() > w ? RoundHalfEven((visible.width() - w) / 2) : 0;
  const double top = visible.height() > h ? RoundHalfEven((visible.height() - h) / 2) : 0;
  return {left, top, w, h};
}

void TnControlViewerWidget::Realign() {
  const QRectF r = LayoutParentRect();
  const QSize visible = viewport()->size();
  // Content bounds run from the origin to the page's far edges.
  // A fitted side may exceed the view by a rounding error, not a pixel.
  const int contentW = int(std::ceil(r.right() - 1e-3));
  const int contentH = int(std::ceil(r.bottom() - 1e-3));
  horizontalScrollBar()->setPageStep(visible.width());
  verticalScrollBar()->setPageStep(visible.height());
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
  horizontalScrollBar()->setRange(0, std::max(0, contentW - visible.width()));
  verticalScrollBar()->setRange(0, std::max(0, contentH - visible.height()));
}

void TnControlViewerWidget::CenterViewport() {
  QScrollBar *h = horizontalScrollBar();
  QScrollBar *v = verticalScrollBar();
  h->setValue((h->minimum() + h->maximum()) / 2);
  v->setValue((v->minimum() + v->maximum()) / 2);
}

QPointF TnControlViewerWidget::ViewportToControl(const QPointF &APoint) const {
  const QRectF r = LayoutParentRect();
  const double s = FHost.ControlScale();
  const QPointF content = APoint + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
  return (content - r.topLeft()) / s;
}

QPointF TnControlViewerWidget::ControlToViewport(const QPointF &APoint) const {
  const QRectF r = LayoutParentRect();
  const double s = FHost.ControlScale();
  return APoint * s + r.topLeft() - QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TnControlViewerWidget::SetBackground(const QColor &AColor) {
  FBackground = AColor;
  viewport()->update();
}

// ---------------------------------------------------------------- painting

void TnControlViewerWidget::paintEvent(QPaintEvent *AEvent) {
  QPainter p(viewport());
  p.fillRect(AEvent->rect(), FBackground);
  TnControl *control = FHost.Control();
  if (!control) return;
  p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
  p.setClipRect(AEvent->rect());
  const QPointF origin = ControlToViewport(QPointF(0, 0));
  p.translate(origin);
  // The control paints at its own position; the host draws it at the origin.
  p.translate(-control->PosX() * FHost.ControlScale(), -control->PosY() * FHost.ControlScale());
  FHost.PaintTo(p);
}

void TnControlViewerWidget::resizeEvent(QResizeEvent *AEvent) {
  QAbstractScrollArea::resizeEvent(AEvent);
  Realign();
}

void TnControlViewerWidget::scrollContentsBy(int, int) { viewport()->update(); }

bool TnControlViewerWidget::viewportEvent(QEvent *AEvent) {
  // Layout changes of the scroll bars resize the viewport without a resize
  // event of this widget.
  if (AEvent->type() == QEvent::Resize) Realign();
  return QAbstractScrollArea::viewportEvent(AEvent);
}

// ---------------------------------------------------------------- mouse

QPointF TnControlViewerWidget::LocalPoint(const TnControl &AControl, const QPointF &APoint) {
  // APoint is in the shown control's parent coordinates, which are the
  // top-level coordinates the absolute transform maps into.
  return AControl.AbsoluteTransform().inverted().map(APoint);
}

TnControl *TnControlViewerWidget::ControlAt(const QPointF &APoint) const {
  TnControl *control = FHost.Control();
  if (!control || !MouseToControls) return nullptr;
  return control->ControlAt(APoint);
}

QPointF TnControlViewerWidget::TopPoint(const QPointF &AViewportPoint) const {
  const QPointF at = ViewportToControl(AViewportPoint);
  if (const TnControl *control = FHost.Control()) return at + QPointF(control->PosX(), control->PosY());
  return at;
}

void TnControlViewerWidget::SendMove(TnControl *AControl, const QPointF &APoint, Qt::MouseButtons AHeld,
                                     Qt::KeyboardModifiers AShift) {
  const QPointF local = LocalPoint(*AControl, APoint);
  AControl->MouseMove(AHeld, AShift, float(local.x()), float(local.y()));
}

void TnControlViewerWidget::SetHovered(TnControl *AControl) {
  if (FHovered == AControl) return;
  if (FHovered && Contains(FHost.Control(), FHovered)) FHovered->MouseLeave();
  FHovered = AControl;
}

void TnControlViewerWidget::UpdateCursor(TnControl *AControl) {
  const Qt::CursorShape shape = AControl ? AControl->Cursor() : Qt::ArrowCursor;
  if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

void TnControlViewerWidget::mousePressEvent(QMouseEvent *AEvent) {
  setFocus(Qt::MouseFocusReason);
  const QPointF at = TopPoint(AEvent->position());
  FLastPos = AEvent->position();
  TnControl *target = ControlAt(at);
  if (!target) {
    FPanning = AEvent->button() == Qt::LeftButton;
    return;
  }
  const QPointF local = LocalPoint(*target, at);
  target->MouseDown(AEvent->button(), AEvent->modifiers(), float(local.x()), float(local.y()));
  // A press that selected an item puts the frame under the pointer: the same
  // press goes on to the frame, so an item is moved by one drag.
  TnControl *now = ControlAt(at);
  if (now && now != target && now->Visible() && Contains(FHost.Control(), now) && !target->CapturesMouse()) {
    const QPointF frameLocal = LocalPoint(*now, at);
    if (now->PointInObject(frameLocal) && now->HitTest()) {
      now->MouseDown(AEvent->button(), AEvent->modifiers(), float(frameLocal.x()), float(frameLocal.y()));
      target = now;
    }
  }
  FCaptured = target;
  FLastMovePos = AEvent->position();
  SetHovered(target);
  UpdateCursor(target);
}

void TnControlViewerWidget::mouseMoveEvent(QMouseEvent *AEvent) {
  const QPointF pos = AEvent->position();
  const QPointF at = TopPoint(pos);
  if (FCaptured && !Contains(FHost.Control(), FCaptured)) FCaptured = nullptr;
  if (FCaptured) {
    FLastMovePos = pos;
    SendMove(FCaptured, at, AEvent->buttons(), AEvent->modifiers());
    UpdateCursor(FCaptured);
    return;
  }
  if (FPanning) {
    if (!MouseMoving) return;
    if (AEvent->buttons() & Qt::LeftButton) {
      const QPointF d = pos - FLastPos;
      horizontalScrollBar()->setValue(horizontalScrollBar()->value() - int(std::lround(d.x())));
      verticalScrollBar()->setValue(verticalScrollBar()->value() - int(std::lround(d.y())));
      FLastPos = pos;
    }
    return;
  }
  TnControl *target = ControlAt(at);
  SetHovered(target);
  if (target) SendMove(target, at, AEvent->buttons(), AEvent->modifiers());
  UpdateCursor(target);
}

void TnControlViewerWidget::mouseReleaseEvent(QMouseEvent *AEvent) {
  FPanning = false;
  TnControl *captured = FCaptured;
  FCaptured = nullptr;
  if (!captured || !Contains(FHost.Control(), captured)) return;
  // Moves may be merged or dropped when the system is busy: the drag ends
  // where the button was let go, not at the last move that arrived.
  if (AEvent->position() != FLastMovePos)
    SendMove(captured, TopPoint(AEvent->position()), AEvent->buttons() | AEvent->button(), AEvent->modifiers());
  const QPointF local = LocalPoint(*captured, TopPoint(AEvent->position()));
  captured->MouseUp(AEvent->button(), AEvent->modifiers(), float(local.x()), float(local.y()));
  if (Contains(FHost.Control(), captured)) UpdateCursor(captured);
}

void TnControlViewerWidget::mouseDoubleClickEvent(QMouseEvent *AEvent) {
  if (MouseBestFit && !ControlAt(TopPoint(AEvent->position()))) {
    BestFit(true);
    return;
  }
  // On a control the second press is an ordinary one.
  mousePressEvent(AEvent);
}

void TnControlViewerWidget::wheelEvent(QWheelEvent *AEvent) {
  if (!MouseScaling) {
    QAbstractScrollArea::wheelEvent(AEvent);
    return;
  }
  const int delta = AEvent->angleDelta().y();
  if (delta == 0) {
    QAbstractScrollArea::wheelEvent(AEvent);
    return;
  }
  // One notch of 120 adds 0.04 to the scale.
  SetControlScale(FHost.ControlScale() + float(delta) / 120.0f * 0.04f);
  AEvent->accept();
}

void TnControlViewerWidget::leaveEvent(QEvent *AEvent) {
  if (!FCaptured) SetHovered(nullptr);
  QAbstractScrollArea::leaveEvent(AEvent);
}

void TnControlViewerWidget::keyPressEvent(QKeyEvent *AEvent) {
  if (OnKey && OnKey(AEvent)) {
    AEvent->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(AEvent);
}
