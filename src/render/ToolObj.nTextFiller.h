#pragma once
// What text items paint through: a filler lays a text out inside the item's
// rectangle and paints it. The mark-up filler implements it; a viewer without
// a filler paints no text. A filler belongs to one viewer (and so one
// thread) and is used by one paint at a time.

#include "Obj.DocItem.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// The canvas state a text paints with: the item's font (family, pixel size
// from the page's DPI, styles), its fill (text colour) and its stroke (text
// outline).
struct TnTextCanvas {
  QFont Font;
  // The size the font stands for in pixels (Size x DPI / 96, or Size at DPI
  // 0); Font holds it rounded to whole pixels.
  float FontSize = 0;
  TDocBrush Fill;
  TDocStrokeBrush Stroke;
};

class TnTextFiller {
public:
  virtual ~TnTextFiller() = default;

  // Paints AText into ARectDst (local coordinates of the text item) at
  // AOpacity, never outside the rectangle. False when some of the text could
  // not be shown there (it was cut off rather than made smaller).
  virtual bool FillHtmlText(QPainter &ACanvas, const TnTextCanvas &ATextCanvas, const QRectF &ARectDst,
                            const QString &AText, bool AWordWrap, float AOpacity, TDocTextAlign ATextAlignH,
                            TDocTextAlign ATextAlignV) = 0;
  // Whether FillHtmlText would show the whole text, without painting; where
  // it would show into AShown (in ARectDst's coordinates; left alone when the
  // filler cannot tell).
  virtual bool TextFits(const TnTextCanvas &ATextCanvas, const QRectF &ARectDst, const QString &AText, bool AWordWrap,
                        TDocTextAlign ATextAlignH, TDocTextAlign ATextAlignV, QRectF *AShown = nullptr) = 0;
};
