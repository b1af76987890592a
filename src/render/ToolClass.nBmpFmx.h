#pragma once
// Picture placement: which part of a bitmap goes where in a frame (paint
// mode, alignment, zoom and pan), the rectangle fitting and placing rules
// shared across the program, drawing a bitmap part and outline text fitted
// into a rectangle. All arithmetic is in single precision, in the order the
// stored templates were designed with, so placements match exactly.

#include "Obj.DocItem.h"
#include "Obj.nGeometry.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QSize>
#include <QString>

class QPainter;
class QPainterPath;

enum class TBmpPaintMode { Stretch, Inside, Outside, Scaled };
enum class TBmpAlignH { Center, Left, Right };
enum class TBmpAlignV { Center, Top, Bottom };

// What the canvas holds for outline text: font, fill and outline.
struct TnTextStyle {
  QFont Font;
  QBrush Fill;
  QPen Stroke;
};

class TnBmpFmx {
public:
  TnBmpFmx() = delete;

  // --- rectangle rules ---
  // R scaled uniformly so that it just fits A (enlarging as well as
  // shrinking), centred on A; R unchanged when A or the ratio is empty.
  static TRectF FitRect(const TRectF &R, const TRectF &A);
  // The ratio FitRect divides by (0 when A is empty).
  static float FitRatio(const TRectF &R, const TRectF &A);
  // R moved into A by the alignments; fitted first when larger than A.
  static TRectF PlaceRect(const TRectF &R, const TRectF &A, TBmpAlignH AAlignH, TBmpAlignV AAlignV);
  static TRectF FitAndPlace(const TRectF &R, const TRectF &A, TBmpAlignH AAlignH, TBmpAlignV AAlignV);
  // Landscape or square: height not 0 and width / height >= 1.
  static bool IsLandscape(float AWidth, float AHeight);

  // --- placement ---
  // Source part of a bitmap of ABmpSize (bitmap pixels) and its destination
  // on the canvas. ARectSrc empty means the whole bitmap. Leaves the outputs
  // untouched when the bitmap is empty.
  static void CalcPaintRects(QSize ABmpSize, const TRectF &ARectSrc, const TRectF &ARectDst,
                             TBmpPaintMode ABmpPaintMode, TBmpAlignH ABmpAlignH, TBmpAlignV ABmpAlignV, float ABmpScale,
                             float ABmpDeltaX, float ABmpDeltaY, TRectF &AOutRectSrc, TRectF &AOutRectDst);
  static void CalcPaintRects(const QImage *ABmpSrc, const TRectF &ARectSrc, const TRectF &ARectDst,
                             TBmpPaintMode ABmpPaintMode, TBmpAlignH ABmpAlignH, TBmpAlignV ABmpAlignV, float ABmpScale,
                             float ABmpDeltaX, float ABmpDeltaY, TRectF &AOutRectSrc, TRectF &AOutRectDst);
  // CalcPaintRects, then draws the source part into the destination at the
  // opacity, smooth unless AHighspeed.
  static void DrawBitmapEx(QPainter &ACanvasDst, const QImage *ABmpSrc, const TRectF &ARectSrc, const TRectF &ARectDst,
                           TBmpPaintMode ABmpPaintMode, TBmpAlignH ABmpAlignH, TBmpAlignV ABmpAlignV, float ABmpScale,
                           float ABmpDeltaX, float ABmpDeltaY, float AOpacity, bool AHighspeed);

  // --- outline text ---
  // Glyph outlines of AText laid out in a box of ASize with the font, word
  // wrap and alignments (Leading = left/top).
  static QPainterPath TextPath(const QSizeF &ASize, const QString &AText, const QFont &AFont, bool AWordWrap,
                               TDocTextAlign AHTextAlign, TDocTextAlign AVTextAlign);
  // Fills and outlines the glyphs of AText so that they always fit ARectDst.
  static void DrawText(QPainter &ACanvasDst, const TnTextStyle &AStyle, const TRectF &ARectDst, const QString &AText,
                       bool AWordWrap, float AOpacity, TDocTextAlign AHTextAlign, TDocTextAlign AVTextAlign);
  // Fits APath into a box of AWidth x AHeight when its bounds are larger
  // (moved to the origin, scaled by 1 / ratio, shifted by the alignment).
  static void FitPath(QPainterPath &APath, float AWidth, float AHeight, TDocTextAlign AHTextAlign,
                      TDocTextAlign AVTextAlign);
};
