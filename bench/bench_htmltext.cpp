// Painting a mark-up text with mixed fonts into a page-sized image, and the
// cost of a megabyte of mark-up.

#include "ToolObj.nHtmlText.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

// Appends whole copies of the mark-up only while the total stays at or below 520 characters, so
// the text always ends after a complete copy.
QString MixedText() {
  // About 500 characters of mark-up with several faces, sizes and styles.
  const QString part = QStringLiteral(
      "<FONT face=\"Arial\" size=\"40\">Anna <B>M&uuml;ller</B></FONT> class <I>4b</I><BR>"
      "<FONT face=\"DejaVu Sans\" color=\"#204080\" size=\"28\">Sports day &amp; photos</FONT> ");
  QString text;
  while (text.size() + part.size() <= 520) text += part;
  return text;
}

TnTextCanvas Canvas() {
  TnTextCanvas c;
  c.Font = QFont(QStringLiteral("Arial"));
  c.Font.setPixelSize(150); // 36 at 300 DPI
  c.Fill = TDocBrush(TDocBrushKind::Solid, 0xFF000000u);
  c.Stroke = TDocStrokeBrush(TDocBrushKind::Solid, 0xFFFF0000u);
  return c;
}

// The page is made and cleared once, so each iteration paints over the last; only the painter, the
// text fill and its end are timed per iteration.
void PaintInto(benchmark::State &AState, const QString &AText, bool AWordWrap) {
  QImage page(2400, 3000, QImage::Format_ARGB32_Premultiplied);
  THtmlText filler;
  const TnTextCanvas canvas = Canvas();
  page.fill(0xFFFFFFFFu);
  for (auto _ : AState) {
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    // The rectangle leaves 200 px left and right (200 + 2000 of 2400) and 300 px above and below
    // (300 + 2400 of 3000); the text is centred both ways.
    filler.FillHtmlText(p, canvas, QRectF(200, 300, 2000, 2400), AText, AWordWrap, 1, TDocTextAlign::Center,
                        TDocTextAlign::Center);
    // Ends the painter before touching the bits, so the paint is complete.
    p.end();
    benchmark::DoNotOptimize(page.constBits());
  }
  AState.SetLabel(QStringLiteral("%1 chars").arg(AText.size()).toStdString());
}

void BM_HtmlText500Mixed(benchmark::State &AState) { PaintInto(AState, MixedText(), true); }
BENCHMARK(BM_HtmlText500Mixed)->Unit(benchmark::kMillisecond);

void BM_HtmlText500MixedNoWrap(benchmark::State &AState) { PaintInto(AState, MixedText(), false); }
BENCHMARK(BM_HtmlText500MixedNoWrap)->Unit(benchmark::kMillisecond);

void BM_HtmlTextMegabyte(benchmark::State &AState) {
  // 23 characters repeated 43000 times gives 989000 characters.
  PaintInto(AState, QStringLiteral("word <B>bold</B> &amp; ").repeated(43000), true);
}
// One iteration only, as a single paint of this size is slow.
BENCHMARK(BM_HtmlTextMegabyte)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
  // Keeps a platform already set in the environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Created before any benchmark, as QFont and text painting need a QGuiApplication.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
