#pragma once
// The zoomable page view: a scroll area that shows the zoom host's control
// (the page with its items, frame and grid) through the one renderer at the
// host's scale, centres a page smaller than the view, pans with the left
// button where no control takes the press, zooms with the wheel, fits on a
// double click, and hands mouse events to the controls in their own
// coordinates.

#include <QAbstractScrollArea>
#include <QColor>
#include <QPointF>
#include <QRectF>

#include <functional>

class QKeyEvent;
class TnControl;
class TnControlViewer;

class TnControlViewerWidget : public QAbstractScrollArea {
public:
  explicit TnControlViewerWidget(TnControlViewer &AHost, QWidget *AParent = nullptr);
  ~TnControlViewerWidget() override;

  TnControlViewer &Host() { return FHost; }

  // Through the host: clamped to its allowed range, changes below 0.0001
  // ignored; the viewport is centred on the content afterwards.
  float ControlScale() const;
  void SetControlScale(float AValue);
  // Fits the control's unscaled size into the visible area; a control that
  // fits already stays at scale 1 unless AAllowEnlarge.
  void BestFit(bool AAllowEnlarge);

  QColor Background() const { return FBackground; }
  void SetBackground(const QColor &AColor);

  bool MouseScaling = true;
  bool MouseMoving = true;
  bool MouseBestFit = true;
  // When false, presses never reach the controls (the whole page pans).
  bool MouseToControls = true;

  // Where the control lies in content coordinates (before scrolling):
  // centred on each axis where it is smaller than the visible area.
  QRectF LayoutParentRect() const;
  // A point of the viewport in the shown control's coordinates and back.
  QPointF ViewportToControl(const QPointF &APoint) const;
  QPointF ControlToViewport(const QPointF &APoint) const;

  // Arrow keys and the like the view does not use itself.
  std::function<bool(QKeyEvent *)> OnKey;

protected:
  void paintEvent(QPaintEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;
  void scrollContentsBy(int ADx, int ADy) override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void mouseMoveEvent(QMouseEvent *AEvent) override;
  void mouseReleaseEvent(QMouseEvent *AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
  void wheelEvent(QWheelEvent *AEvent) override;
  void leaveEvent(QEvent *AEvent) override;
  void keyPressEvent(QKeyEvent *AEvent) override;
  bool viewportEvent(QEvent *AEvent) override;

private:
  void ControlChanged();
  // Scroll ranges from the content bounds; keeps the scroll position.
  void Realign();
  void CenterViewport();
  QSizeF ControlSize() const;
  // A viewport point in the coordinates the shown control is placed in.
  QPointF TopPoint(const QPointF &AViewportPoint) const;
  // The control that takes a press at APoint (TopPoint coordinates).
  TnControl *ControlAt(const QPointF &APoint) const;
  void SendMove(TnControl *AControl, const QPointF &APoint, Qt::MouseButtons AHeld, Qt::KeyboardModifiers AShift);
  void SetHovered(TnControl *AControl);
  void UpdateCursor(TnControl *AControl);
  static QPointF LocalPoint(const TnControl &AControl, const QPointF &APoint);

  TnControlViewer &FHost;
  QColor FBackground{0xFF404040u};
  QSizeF FLastControlSize;
  float FLastScale = 1;
  // The control that took the press and gets every move until the release.
  TnControl *FCaptured = nullptr;
  TnControl *FHovered = nullptr;
  bool FPanning = false;
  QPointF FLastPos;
  // Where the captured control last saw the pointer.
  QPointF FLastMovePos;
};
