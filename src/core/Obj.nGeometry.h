#pragma once
// Plain geometry records: single precision page pixels, rectangles as
// left, top, right, bottom (right and bottom are exclusive edges, unlike QRect).

#include <QPointF>
#include <QRectF>

struct TPointF {
  float X = 0;
  float Y = 0;
  friend bool operator==(const TPointF &, const TPointF &) = default;
};

struct TRectF {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  QRectF ToQRectF() const { return QRectF(Left, Top, Width(), Height()); }
  friend bool operator==(const TRectF &, const TRectF &) = default;
};

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint &, const TPoint &) = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend bool operator==(const TRect &, const TRect &) = default;
};
