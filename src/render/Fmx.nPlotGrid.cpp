// The grid's lines.

#include "Fmx.nPlotGrid.h"

#include <QPainter>

#include <cmath>

TnPlotGrid::TnPlotGrid() {
  AlignToParent = true;
  SetHitTest(false);
}

void TnPlotGrid::SetLineFill(const TDocStrokeBrush &ABrush) {
  FLineFill = ABrush;
  Repaint();
}

void TnPlotGrid::SetFrequency(float AValue) {
  const float v = AValue < 0.05f ? 0.05f : AValue;
  if (v == FFrequency) return;
  FFrequency = v;
  Repaint();
}

void TnPlotGrid::SetMarks(float AValue) {
  const float v = AValue < 0.05f ? 0.05f : AValue;
  if (v == FMarks) return;
  FMarks = v;
  Repaint();
}

void TnPlotGrid::Paint(QPainter &APainter, float AOpacity) {
  TDocStrokeBrush stroke = FLineFill;
  stroke.Thickness = 1;
  QPen pen = TnBrushTools::MakePen(stroke);
  if (pen.style() == Qt::NoPen) return;
  const QColor full = QColor::fromRgba(FLineFill.Color);
  QColor faint = full;
  faint.setAlpha(int(full.alpha() * 0.4));
  APainter.setOpacity(AOpacity);
  // Positions are summed in single precision, line by line, so which lines
  // count as marked follows that sum, not an exact multiple.
  const float f = FFrequency;
  const float marks = FMarks;
  auto ColorFor = [&](float v) {
    const float q = v / f / marks;
    return v == std::trunc(v) && q == std::trunc(q) ? full : faint;
  };
  auto DrawLines = [&](float AExtent, bool AVertical) {
    for (float v = 0; v < AExtent;) {
      pen.setColor(ColorFor(v));
      APainter.setPen(pen);
      const qreal c = v + 0.5;
      if (AVertical)
        APainter.drawLine(QPointF(c, 0), QPointF(c, Height()));
      else
        APainter.drawLine(QPointF(0, c), QPointF(Width(), c));
      const float next = v + f;
      if (next == v) break; // a step too small to move the sum would redraw one line for ever
      v = next;
    }
  };
  DrawLines(Width(), true);
  DrawLines(Height(), false);
}
