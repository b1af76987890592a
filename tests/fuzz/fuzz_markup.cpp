// Any text laid out by the mark-up interpreter (tokenizer, tags, layout) is
// drawn without crash or unbounded work, and reports a bottom at or below
// its top.

#include "FuzzSupport.h"
#include "ToolObj.HtmlBase.h"

#include <QImage>
#include <QPainter>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  if (ASize > 8192) return 0; // the layout is linear; longer inputs add nothing
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  static QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  THtmlBase html;
  THtmlCanvas canvas;
  canvas.Painter = &painter;
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  canvas.Font = font;
  canvas.Fill = QBrush(Qt::black);
  for (bool wrap : {false, true}) {
    QRectF rect(0, 0, 200, 120);
    html.HtmlOutEx(canvas, rect, text, 1, 0xFF0000FFu, wrap, TDocTextAlign::Leading, TDocTextAlign::Leading);
    if (!(rect.bottom() >= 0)) __builtin_trap();
  }
  (void)THtmlBase::PlainText(text);
  return 0;
}
