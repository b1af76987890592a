#pragma once
// The text filler of text items: lays the mark-up out, turns every run into
// glyph outlines, shrinks the whole block to fit the item's rectangle (never
// enlarges it), aligns it and fills and strokes each run with its brushes.

#include "ToolObj.HtmlBase.h"
#include "ToolObj.nTextFiller.h"

#include <QBrush>
#include <QPainterPath>
#include <QPen>

#include <vector>

struct TPathItem {
  QPainterPath PathData;
  QPen Stroke{QColor::fromRgba(0xFFC0C0C0u)};
  QBrush Fill{QColor::fromRgba(0xFFC0C0C0u)};
};

class THtmlText : public TnTextFiller {
public:
  static constexpr QRgb kLinkColor = 0xFF87CEEBu;
  // A run is laid out in a box of at most this size.
  static constexpr float kMaxRunExtent = 32767;

  bool FillHtmlText(QPainter &ACanvas, const TnTextCanvas &ATextCanvas, const QRectF &ARectDst, const QString &AText,
                    bool AWordWrap, float AOpacity, TDocTextAlign ATextAlignH, TDocTextAlign ATextAlignV) override;
  bool TextFits(const TnTextCanvas &ATextCanvas, const QRectF &ARectDst, const QString &AText, bool AWordWrap,
                TDocTextAlign ATextAlignH, TDocTextAlign ATextAlignV, QRectF *AShown = nullptr) override;

  // The runs of the last fill, in layout coordinates.
  const std::vector<TPathItem> &PathList() const { return FPathList; }

private:
  std::vector<TPathItem> FPathList;
  bool FWhole = true;

  static float FontScale(const TnTextCanvas &ATextCanvas);
  // Lays AText out into the path list (direct drawings onto APainter, when
  // given) and returns the bounds of the runs in layout coordinates.
  QRectF LayOut(QPainter *APainter, const TnTextCanvas &ATextCanvas, const QRectF &ARectDst, const QString &AText,
                bool AWordWrap, TDocTextAlign ATextAlignH, TDocTextAlign ATextAlignV, float AScale);
  // Where the runs of ABounds (layout coordinates) show in ARectDst, and
  // the scale from layout to item coordinates.
  static QRectF Place(const QRectF &ABounds, float AFontScale, const QRectF &ARectDst, TDocTextAlign ATextAlignH,
                      TDocTextAlign ATextAlignV, qreal &AScale);
  void CaptureRun(const THtmlCanvas &ACanvas, const QRectF &ARect, const QString &AText, TDocTextAlign AVertAlign);
};
