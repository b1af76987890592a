// Picture placement arithmetic, bitmap drawing and outline text.

#include "ToolClass.nBmpFmx.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>

// ---------------------------------------------------------------- rectangle rules

float TnBmpFmx::FitRatio(const TRectF &R, const TRectF &A) {
  // The negated comparisons also treat a NaN width or height of A as empty. The larger of the two
  // ratios is returned, so dividing R by it makes R touch A on one side and stay inside on the
  // other. Example: R 200×100 into A 100×100 gives ratios 2 and 1, returns 2, and R becomes
  // 100×50.
  if (!(A.Width() > 0) || !(A.Height() > 0)) return 0;
  const float ratioW = R.Width() / A.Width();
  const float ratioH = R.Height() / A.Height();
  return ratioW > ratioH ? ratioW : ratioH;
}

TRectF TnBmpFmx::FitRect(const TRectF &R, const TRectF &A) {
  const float ratio = FitRatio(R, A);
  // A ratio of 0 also comes from an R of zero width and height; such an R is returned as it is
  // instead of being divided by zero.
  if (ratio == 0 || std::isnan(ratio)) return R;
  const float w = R.Width() / ratio;
  const float h = R.Height() / ratio;
  // Centring: with the example above (A from 0 to 100, h 50) top becomes 0 + (100 − 50) / 2 = 25.
  const float left = A.Left + (A.Width() - w) / 2;
  const float top = A.Top + (A.Height() - h) / 2;
  return {left, top, left + w, top + h};
}

TRectF TnBmpFmx::PlaceRect(const TRectF &R, const TRectF &A, TBmpAlignH AAlignH, TBmpAlignV AAlignV) {
  TRectF r = R;
  // Only a rectangle larger than A is refitted; a smaller one keeps its size and is only moved.
  if (r.Width() > A.Width() || r.Height() > A.Height()) r = FitRect(r, A);
  const float w = r.Width();
  const float h = r.Height();
  float left, top;
  switch (AAlignH) {
  case TBmpAlignH::Left: left = A.Left; break;
  case TBmpAlignH::Right: left = A.Right - w; break;
  // Center and any value out of range share this branch.
  default: left = (A.Left + A.Right - w) / 2; break;
  }
  switch (AAlignV) {
  case TBmpAlignV::Top: top = A.Top; break;
  case TBmpAlignV::Bottom: top = A.Bottom - h; break;
  default: top = (A.Top + A.Bottom - h) / 2; break;
  }
  return {left, top, left + w, top + h};
}

TRectF TnBmpFmx::FitAndPlace(const TRectF &R, const TRectF &A, TBmpAlignH AAlignH, TBmpAlignV AAlignV) {
  // FitRect first enlarges or shrinks R to touch A; PlaceRect then only moves the fitted rectangle
  // by the alignments.
  return PlaceRect(FitRect(R, A), A, AAlignH, AAlignV);
}

bool TnBmpFmx::IsLandscape(float AWidth, float AHeight) { return AHeight != 0 && AWidth / AHeight >= 1; }

// ---------------------------------------------------------------- placement

void TnBmpFmx::CalcPaintRects(QSize ABmpSize, const TRectF &ARectSrc, const TRectF &ARectDst,
                              TBmpPaintMode ABmpPaintMode, TBmpAlignH ABmpAlignH, TBmpAlignV ABmpAlignV,
                              float ABmpScale, float ABmpDeltaX, float ABmpDeltaY, TRectF &AOutRectSrc,
                              TRectF &AOutRectDst) {
  if (ABmpSize.isEmpty()) return;
  // B is the usable part of the bitmap in bitmap pixels. F is the frame moved to the origin, so
  // every mode computes in frame-local coordinates and the frame's position is added at the end.
  const TRectF B = ARectSrc.IsEmpty() ? TRectF{0, 0, float(ABmpSize.width()), float(ABmpSize.height())} : ARectSrc;
  const TRectF F{0, 0, ARectDst.Width(), ARectDst.Height()};
  TRectF src, dst;
  switch (ABmpPaintMode) {
  case TBmpPaintMode::Stretch:
    src = B;
    dst = F;
    break;
  // The frame is filled completely, and the source is the part of B with the frame's aspect ratio,
  // so the picture is cropped. Example: B 400×200, F 100×100 gives ratio max(0.25, 0.5) = 0.5, a
  // source of 200×200, centred at left 100.
  case TBmpPaintMode::Outside:
    dst = F;
    src = FitAndPlace(F, B, ABmpAlignH, ABmpAlignV);
    break;
  case TBmpPaintMode::Scaled: {
    dst = F;
    // A scale of 0 or less (never offered) would divide by zero; it shows
    // the fitted part like 1.
    const float scale = ABmpScale > 0 ? ABmpScale : 1;
    // S starts as the same crop as Outside, then shrinks by the scale: a scale of 2 halves its
    // size and so zooms in two times. A scale below 1 enlarges S, and if S then outgrows B it is
    // fitted back into B.
    TRectF S = FitRect(F, B);
    S.Right = S.Left + S.Width() / scale;
    S.Bottom = S.Top + S.Height() / scale;
    if (S.Width() > B.Width() || S.Height() > B.Height()) S = FitRect(S, B);
    const float w = S.Width();
    const float h = S.Height();
    // The delta pans the crop: −1 puts it at B's left, 0 centres it, +1 puts it at B's right.
    // Example: B from 0 to 400 with w 200 gives left 100 for delta 0 and 200 for delta 1.
    S.Left = B.Left + (B.Right - w - B.Left) * (ABmpDeltaX + 1) / 2;
    S.Top = B.Top + (B.Bottom - h - B.Top) * (ABmpDeltaY + 1) / 2;
    S.Right = S.Left + w;
    S.Bottom = S.Top + h;
    src = S;
    break;
  }
  default: // Inside, and any value out of range
    src = B;
    dst = FitAndPlace(B, F, ABmpAlignH, ABmpAlignV);
    break;
  }
  // The destination moves from frame-local coordinates to the canvas.
  dst.Left += ARectDst.Left;
  dst.Right += ARectDst.Left;
  dst.Top += ARectDst.Top;
  dst.Bottom += ARectDst.Top;
  // The deltas are added to the destination in every mode; in Scaled mode they have also chosen
  // the source crop above.
  dst.Left += ABmpDeltaX;
  dst.Right += ABmpDeltaX;
  dst.Top += ABmpDeltaY;
  dst.Bottom += ABmpDeltaY;
  AOutRectSrc = src;
  AOutRectDst = dst;
}

void TnBmpFmx::CalcPaintRects(const QImage *ABmpSrc, const TRectF &ARectSrc, const TRectF &ARectDst,
                              TBmpPaintMode ABmpPaintMode, TBmpAlignH ABmpAlignH, TBmpAlignV ABmpAlignV,
                              float ABmpScale, float ABmpDeltaX, float ABmpDeltaY, TRectF &AOutRectSrc,
                              TRectF &AOutRectDst) {
  // A null pointer leaves the outputs untouched, like an empty size does.
  if (!ABmpSrc) return;
  CalcPaintRects(ABmpSrc->size(), ARectSrc, ARectDst, ABmpPaintMode, ABmpAlignH, ABmpAlignV, ABmpScale, ABmpDeltaX,
                 ABmpDeltaY, AOutRectSrc, AOutRectDst);
}

void TnBmpFmx::DrawBitmapEx(QPainter &ACanvasDst, const QImage *ABmpSrc, const TRectF &ARectSrc, const TRectF &ARectDst,
                            TBmpPaintMode ABmpPaintMode, TBmpAlignH ABmpAlignH, TBmpAlignV ABmpAlignV, float ABmpScale,
                            float ABmpDeltaX, float ABmpDeltaY, float AOpacity, bool AHighspeed) {
  if (!ABmpSrc || ABmpSrc->isNull()) return;
  TRectF src, dst;
  CalcPaintRects(ABmpSrc, ARectSrc, ARectDst, ABmpPaintMode, ABmpAlignH, ABmpAlignV, ABmpScale, ABmpDeltaX, ABmpDeltaY,
                 src, dst);
  // A frame of zero width or height, or a crop of zero size, draws nothing.
  if (src.IsEmpty() || dst.IsEmpty()) return;
  // Saving and restoring the painter keeps the opacity and the smoothing hint from leaking to the
  // caller's later drawing.
  ACanvasDst.save();
  ACanvasDst.setOpacity(AOpacity);
  ACanvasDst.setRenderHint(QPainter::SmoothPixmapTransform, !AHighspeed);
  ACanvasDst.drawImage(dst.ToQRectF(), *ABmpSrc, src.ToQRectF());
  ACanvasDst.restore();
}

// ---------------------------------------------------------------- outline text

QPainterPath TnBmpFmx::TextPath(const QSizeF &ASize, const QString &AText, const QFont &AFont, bool AWordWrap,
                                TDocTextAlign AHTextAlign, TDocTextAlign AVTextAlign) {
  // Carriage returns are dropped and line feeds become Qt's line separator, so "\r\n" yields one
  // forced break inside a single layout.
  QString text = AText;
  text.remove(u'\r');
  text.replace(u'\n', QChar::LineSeparator);
  QTextLayout layout(text, AFont);
  QTextOption option;
  // With wrapping on, a word longer than the box is broken inside the word instead of running past
  // the box.
  option.setWrapMode(AWordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  option.setAlignment(Qt::AlignLeft);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);

  // Lines are placed by hand: Qt would not align a line wider than the box.
  const qreal width = std::max<qreal>(0, ASize.width());
  qreal y = 0;
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(AWordWrap ? width : 1e6);
    const qreal free = width - line.naturalTextWidth();
    qreal x = 0;
    if (AHTextAlign == TDocTextAlign::Center)
      x = free / 2;
    else if (AHTextAlign == TDocTextAlign::Trailing)
      x = free;
    line.setPosition(QPointF(x, y));
    // After the loop, y holds the total height of all lines, which the vertical alignment below
    // uses.
    y += line.height();
  }
  layout.endLayout();

  // top is the same for every glyph and can be negative when the text is taller than the box;
  // FitPath later scales such text back in.
  qreal top = 0;
  if (AVTextAlign == TDocTextAlign::Center)
    top = (ASize.height() - y) / 2;
  else if (AVTextAlign == TDocTextAlign::Trailing)
    top = ASize.height() - y;

  QPainterPath path;
  // With the winding rule, places where glyph outlines overlap are filled instead of being left as
  // holes.
  path.setFillRule(Qt::WindingFill);
  const QList<QGlyphRun> runs = layout.glyphRuns();
  for (const QGlyphRun &run : runs) {
    const QRawFont font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    // The glyph positions already include each line's position set above, so only the vertical
    // alignment offset is added.
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
      QPainterPath glyph = font.pathForGlyph(glyphs[i]);
      glyph.translate(positions[i].x(), positions[i].y() + top);
      path.addPath(glyph);
    }
  }
  return path;
}

void TnBmpFmx::FitPath(QPainterPath &APath, float AWidth, float AHeight, TDocTextAlign AHTextAlign,
                       TDocTextAlign AVTextAlign) {
  const QRectF b = APath.boundingRect();
  const TRectF bounds{0, 0, float(b.width()), float(b.height())};
  const TRectF box{0, 0, AWidth, AHeight};
  // Only the sizes of the bounds are compared, so a path that is small enough stays exactly where
  // TextPath put it.
  if (bounds.Width() <= box.Width() && bounds.Height() <= box.Height()) return;
  const float ratio = FitRatio(bounds, box);
  if (std::fabs(ratio) < 0.0001f || std::isnan(ratio)) return;
  // fitted is the bounds scaled into the box and centred, so its Left or Top is the centring
  // margin. Center shifts by that margin and Trailing by twice it. Example: box 100×50 with bounds
  // 200×50 gives ratio 2, fitted 100×25, Top 12.5, so dy is 12.5 for Center and 25 for Trailing.
  const TRectF fitted = FitRect(bounds, box);
  QTransform t;
  qreal dx = 0, dy = 0;
  if (AHTextAlign == TDocTextAlign::Center)
    dx = fitted.Left;
  else if (AHTextAlign == TDocTextAlign::Trailing)
    dx = 2 * fitted.Left;
  if (AVTextAlign == TDocTextAlign::Center)
    dy = fitted.Top;
  else if (AVTextAlign == TDocTextAlign::Trailing)
    dy = 2 * fitted.Top;
  // QTransform applies the last added step first: the path's top-left moves to the origin, it is
  // scaled by 1 / ratio, and then it is shifted by the alignment.
  t.translate(dx, dy);
  t.scale(1.0 / ratio, 1.0 / ratio);
  t.translate(-b.left(), -b.top());
  APath = t.map(APath);
}

void TnBmpFmx::DrawText(QPainter &ACanvasDst, const TnTextStyle &AStyle, const TRectF &ARectDst, const QString &AText,
                        bool AWordWrap, float AOpacity, TDocTextAlign AHTextAlign, TDocTextAlign AVTextAlign) {
  // The path is built in box coordinates starting at 0,0 and fitted there; only then is it moved
  // to the rectangle's corner.
  QPainterPath path =
      TextPath(QSizeF(ARectDst.Width(), ARectDst.Height()), AText, AStyle.Font, AWordWrap, AHTextAlign, AVTextAlign);
  // Empty text, or a font without glyph outlines, draws nothing and leaves the painter untouched.
  if (path.isEmpty()) return;
  FitPath(path, ARectDst.Width(), ARectDst.Height(), AHTextAlign, AVTextAlign);
  path.translate(ARectDst.Left, ARectDst.Top);
  ACanvasDst.save();
  ACanvasDst.setOpacity(AOpacity);
  // The fill is painted before the stroke, so the outline lies on top of the fill.
  if (AStyle.Fill.style() != Qt::NoBrush) ACanvasDst.fillPath(path, AStyle.Fill);
  if (AStyle.Stroke.style() != Qt::NoPen) ACanvasDst.strokePath(path, AStyle.Stroke);
  ACanvasDst.restore();
}
