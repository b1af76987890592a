/*
 * TRecordingPaintDevice hands QPainter its own TRecordingPaintEngine, so every painter begun on
 * the device talks to that one engine. State changes reach the engine through updateState, which
 * caches the pen, brush, opacity and transform. Each draw call then maps its geometry through the
 * cached transform and appends one TDrawn with the cached state to Drawn, in the order the painter
 * issued them. Drawn() on the device exposes that vector for the test to read or clear. The size
 * metrics stand for a 96 dpi screen at a pixel ratio of 1.
 */
#pragma once
// A paint device that keeps what a QPainter draws on it, one entry per line,
// rectangle, ellipse or path, in device coordinates and with the pen, brush
// and opacity in force: tests see exactly what a control asked to draw,
// without reading it back from antialiased pixels.

#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QTransform>

#include <vector>

namespace rendertest {

// Only the field matching Kind carries data: Line stays a null QLineF for every kind but Line, and
// Rect stays an empty QRectF for lines.
struct TDrawn {
  enum class TKind { Line, Rect, Ellipse, Path };
  TKind Kind = TKind::Line;
  QLineF Line; // lines
  QRectF Rect; // rectangles, ellipses, the bounds of paths
  QPen Pen;
  QBrush Brush;
  qreal Opacity = 1;
};

class TRecordingPaintEngine : public QPaintEngine {
public:
  // All features are claimed so that QPainter passes primitives and state on as they are, rather
  // than emulating features the engine lacks.
  TRecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

  std::vector<TDrawn> Drawn;

  bool begin(QPaintDevice *) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }

  // Only the parts flagged dirty are copied, so every other cached value keeps what it last held
  // until the painter changes it.
  void updateState(const QPaintEngineState &AState) override {
    const DirtyFlags dirty = AState.state();
    if (dirty & DirtyPen) FPen = AState.pen();
    if (dirty & DirtyBrush) FBrush = AState.brush();
    if (dirty & DirtyOpacity) FOpacity = AState.opacity();
    // The transform is not applied here but to each primitive as it is drawn, which is how entries
    // end up in device coordinates.
    if (dirty & DirtyTransform) FTransform = AState.transform();
  }

  void drawLines(const QLineF *ALines, int ACount) override {
    for (int i = 0; i < ACount; ++i) Add(TDrawn::TKind::Line, FTransform.map(ALines[i]), QRectF());
  }
  void drawRects(const QRectF *ARects, int ACount) override {
    for (int i = 0; i < ACount; ++i) Add(TDrawn::TKind::Rect, QLineF(), FTransform.mapRect(ARects[i]));
  }
  void drawEllipse(const QRectF &ARect) override { Add(TDrawn::TKind::Ellipse, QLineF(), FTransform.mapRect(ARect)); }
  // Only the mapped path's bounding rectangle is kept; its shape is not recorded.
  void drawPath(const QPainterPath &APath) override {
    Add(TDrawn::TKind::Path, QLineF(), FTransform.map(APath).boundingRect());
  }
  // Polygons are recorded as paths, by their mapped bounds, whatever the fill mode.
  void drawPolygon(const QPointF *APoints, int ACount, PolygonDrawMode) override {
    QPolygonF polygon;
    for (int i = 0; i < ACount; ++i) polygon << APoints[i];
    Add(TDrawn::TKind::Path, QLineF(), FTransform.map(polygon).boundingRect());
  }
  // A pixmap is recorded as a rectangle covering its mapped target; its pixels and source
  // rectangle are dropped.
  void drawPixmap(const QRectF &ARect, const QPixmap &, const QRectF &) override {
    Add(TDrawn::TKind::Rect, QLineF(), FTransform.mapRect(ARect));
  }

private:
  void Add(TDrawn::TKind AKind, const QLineF &ALine, const QRectF &ARect) {
    Drawn.push_back({AKind, ALine, ARect, FPen, FBrush, FOpacity});
  }
  QPen FPen;
  QBrush FBrush;
  qreal FOpacity = 1;
  QTransform FTransform;
};

class TRecordingPaintDevice : public QPaintDevice {
public:
  TRecordingPaintDevice(int AWidth, int AHeight) : FWidth(AWidth), FHeight(AHeight) {}
  // The engine is mutable because this const override must hand out a non-const pointer to it.
  QPaintEngine *paintEngine() const override { return &FEngine; }
  std::vector<TDrawn> &Drawn() { return FEngine.Drawn; }

protected:
  // Millimetres follow from 96 dpi: 25.4 / 96 = 254 / 960, so 960 pixels give 254 mm; integer
  // division truncates.
  int metric(PaintDeviceMetric AMetric) const override {
    switch (AMetric) {
    case PdmWidth: return FWidth;
    case PdmHeight: return FHeight;
    case PdmWidthMM: return FWidth * 254 / 960;
    case PdmHeightMM: return FHeight * 254 / 960;
    case PdmNumColors: return 0x7fffffff;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 96;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    }
    // Any metric not listed reports 0.
    return 0;
  }

private:
  int FWidth, FHeight;
  mutable TRecordingPaintEngine FEngine;
};

} // namespace rendertest
