#pragma once
// Thin measuring lines over the page, every Marks-th one in full colour.
// Nothing snaps to them: they are drawn only.

#include "Obj.nControl.h"

class TnPlotGrid : public TnControl {
public:
  TnPlotGrid();

  // Colour and dash of the lines; they are always one unit thick.
  const TDocStrokeBrush &LineFill() const { return FLineFill; }
  void SetLineFill(const TDocStrokeBrush &ABrush);
  // Distance between neighbouring lines in local units; below 0.05 becomes 0.05.
  float Frequency() const { return FFrequency; }
  void SetFrequency(float AValue);
  // Every Marks-th line is in full colour; below 0.05 becomes 0.05.
  float Marks() const { return FMarks; }
  void SetMarks(float AValue);

protected:
  void Paint(QPainter &APainter, float AOpacity) override;

private:
  TDocStrokeBrush FLineFill{TDocBrushKind::Solid, 0xFF606060u};
  float FFrequency = 5;
  float FMarks = 25;
};
