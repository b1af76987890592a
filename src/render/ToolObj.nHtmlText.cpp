#include "ToolObj.nHtmlText.h"

#include "Obj.nControl.h"
#include "ToolClass.nBmpFmx.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

// Qt's FreeType glyph cache places a glyph of the same text and font by as
// much as 1/64 pixel differently depending on which texts the process laid
// out before, so the same page came out differently from a fresh process,
// from the preview and from each export worker. Without the cache an image
// depends only on its page. Set before main, so before any font engine.
[[maybe_unused]] const bool GGlyphPlacesRepeatable = [] {
  qputenv("QT_NO_FT_CACHE", "1");
  return true;
}();

// The longest start of AText whose advance stays within AMaxWidth.
QString CutToWidth(const QString &AText, const QFontMetricsF &AMetrics, qreal AMaxWidth) {
  if (AMetrics.horizontalAdvance(AText) <= AMaxWidth) return AText;
  qsizetype lo = 0, hi = AText.size();
  while (lo < hi) {
    const qsizetype mid = lo + (hi - lo + 1) / 2;
    if (AMetrics.horizontalAdvance(AText.left(mid)) <= AMaxWidth)
      lo = mid;
    else
      hi = mid - 1;
  }
  return AText.left(lo);
}

} // namespace

void THtmlText::CaptureRun(const THtmlCanvas &ACanvas, const QRectF &ARect, const QString &AText,
                           TDocTextAlign AVertAlign) {
  const QFontMetricsF metrics(ACanvas.Font);
  // Nothing past the run box's limit shows; cutting also keeps a huge
  // single-line text from turning into an outline of millions of glyphs.
  const qsizetype guess = qsizetype(kMaxRunExtent / std::max<qreal>(0.5, ACanvas.Font.pixelSize() * 0.05)) + 1;
  const QString text = CutToWidth(AText.left(guess), metrics, kMaxRunExtent);
  if (text.size() < AText.size() && !QStringView(AText).mid(text.size()).trimmed().isEmpty()) FWhole = false;
  const qreal h = metrics.height();
  qreal top = ARect.top();
  if (AVertAlign == TDocTextAlign::Center)
    top = ARect.top() + (ARect.height() - h) / 2;
  else if (AVertAlign == TDocTextAlign::Trailing)
    top = ARect.bottom() - h;
  TPathItem item;
  item.PathData.addText(QPointF(ARect.left(), top + metrics.ascent()), ACanvas.Font, text);
  item.Stroke = ACanvas.Stroke;
  item.Fill = ACanvas.Fill;
  FPathList.push_back(std::move(item));
}

QRectF THtmlText::LayOut(QPainter *APainter, const TnTextCanvas &ATextCanvas, const QRectF &ARectDst,
                         const QString &AText, bool AWordWrap, TDocTextAlign ATextAlignH, TDocTextAlign ATextAlignV,
                         float AScale) {
  FPathList.clear();
  FWhole = true;
  QRectF layoutRect = ARectDst;
  layoutRect.setWidth(ARectDst.width() / AScale);
  layoutRect.setHeight(65535);

  THtmlCanvas canvas;
  canvas.Painter = APainter;
  canvas.Font = ATextCanvas.Font;
  canvas.Fill = TnBrushTools::MakeBrush(ATextCanvas.Fill);
  canvas.Stroke = TnBrushTools::MakePen(ATextCanvas.Stroke);
  THtmlBase html;
  html.OnFillText = [this](THtmlCanvas &ARunCanvas, const QRectF &ARect, const QString &ARunText, bool, float,
                           THtmlTextFlags, TDocTextAlign,
                           TDocTextAlign AVertAlign) { CaptureRun(ARunCanvas, ARect, ARunText, AVertAlign); };
  if (!html.HtmlOutEx(canvas, layoutRect, AText, 1, kLinkColor, AWordWrap, ATextAlignH, ATextAlignV)) FWhole = false;

  QRectF bounds;
  for (const TPathItem &item : FPathList)
    if (!item.PathData.isEmpty()) bounds = bounds.united(item.PathData.boundingRect());
  return bounds;
}

// A font holds whole pixels only; the layout runs at the rounded size and
// the result is scaled by this to the exact size (37.5 px for 12 at 300 DPI).
float THtmlText::FontScale(const TnTextCanvas &ATextCanvas) {
  const int pixels = ATextCanvas.Font.pixelSize();
  return ATextCanvas.FontSize > 0 && pixels > 0 ? ATextCanvas.FontSize / float(pixels) : 1.0f;
}

QRectF THtmlText::Place(const QRectF &ABounds, float AFontScale, const QRectF &ARectDst, TDocTextAlign ATextAlignH,
                        TDocTextAlign ATextAlignV, qreal &AScale) {
  const TRectF dst{float(ARectDst.left()), float(ARectDst.top()), float(ARectDst.right()), float(ARectDst.bottom())};
  const TRectF b{0, 0, float(ABounds.width()) * AFontScale, float(ABounds.height()) * AFontScale};
  float k = 1;
  if (b.Width() > dst.Width() || b.Height() > dst.Height()) {
    const float ratio = TnBmpFmx::FitRatio(b, dst);
    if (ratio > 0) k = 1 / ratio;
  }
  auto alignH = [](TDocTextAlign A) {
    return A == TDocTextAlign::Leading    ? TBmpAlignH::Left
           : A == TDocTextAlign::Trailing ? TBmpAlignH::Right
                                          : TBmpAlignH::Center;
  };
  auto alignV = [](TDocTextAlign A) {
    return A == TDocTextAlign::Leading    ? TBmpAlignV::Top
           : A == TDocTextAlign::Trailing ? TBmpAlignV::Bottom
                                          : TBmpAlignV::Center;
  };
  const TRectF placed =
      TnBmpFmx::PlaceRect({0, 0, b.Width() * k, b.Height() * k}, dst, alignH(ATextAlignH), alignV(ATextAlignV));
  AScale = qreal(k) * AFontScale;
  return QRectF(placed.Left, placed.Top, placed.Width(), placed.Height());
}

bool THtmlText::TextFits(const TnTextCanvas &ATextCanvas, const QRectF &ARectDst, const QString &AText, bool AWordWrap,
                         TDocTextAlign ATextAlignH, TDocTextAlign ATextAlignV, QRectF *AShown) {
  const float f = FontScale(ATextCanvas);
  const QRectF bounds = LayOut(nullptr, ATextCanvas, ARectDst, AText, AWordWrap, ATextAlignH, ATextAlignV, f);
  FPathList.clear();
  if (AShown) {
    qreal scale = 1;
    *AShown = bounds.isEmpty() ? QRectF() : Place(bounds, f, ARectDst, ATextAlignH, ATextAlignV, scale);
  }
  return FWhole;
}

bool THtmlText::FillHtmlText(QPainter &ACanvas, const TnTextCanvas &ATextCanvas, const QRectF &ARectDst,
                             const QString &AText, bool AWordWrap, float AOpacity, TDocTextAlign ATextAlignH,
                             TDocTextAlign ATextAlignV) {
  const float f = FontScale(ATextCanvas);
  ACanvas.save();
  ACanvas.setOpacity(AOpacity);
  const QRectF bounds = LayOut(&ACanvas, ATextCanvas, ARectDst, AText, AWordWrap, ATextAlignH, ATextAlignV, f);
  if (bounds.isEmpty()) {
    ACanvas.restore();
    return FWhole;
  }

  qreal scale = 1;
  const QRectF placed = Place(bounds, f, ARectDst, ATextAlignH, ATextAlignV, scale);
  const qreal offX = placed.left() - bounds.left() * scale;
  const qreal offY = placed.top() - bounds.top() * scale;
  QTransform t;
  t.translate(offX, offY);
  t.scale(scale, scale);

  for (const TPathItem &item : FPathList) {
    if (item.PathData.isEmpty()) continue;
    const QPainterPath path = t.map(item.PathData);
    if (item.Fill.style() != Qt::NoBrush) ACanvas.fillPath(path, item.Fill);
    if (item.Stroke.style() != Qt::NoPen) ACanvas.strokePath(path, item.Stroke);
  }
  ACanvas.restore();
  return FWhole;
}
