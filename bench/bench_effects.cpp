// Item effects on page-sized pictures: Stack Blur at a small and a large
// radius, the bevel at its default output size, and the drop shadow.

#include "ToolClass.nBmpEffects.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

namespace {

// An item as the renderer hands it over: a shape with a soft edge and some
// detail inside, on transparency, with room around it.
QImage ItemPicture(int AW, int AH) {
  QImage image(AW, AH, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF shape = QRectF(image.rect()).adjusted(AW * 0.08, AH * 0.08, -AW * 0.08, -AH * 0.08);
  QLinearGradient gradient(shape.topLeft(), shape.bottomRight());
  gradient.setColorAt(0, QColor(30, 90, 200));
  gradient.setColorAt(1, QColor(240, 180, 40, 200));
  p.setBrush(gradient);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(shape, AW * 0.1, AH * 0.1);
  p.setBrush(QColor(255, 255, 255, 160));
  for (int i = 0; i < 20; ++i)
    p.drawEllipse(QPointF(shape.left() + shape.width() * (i + 0.5) / 20, shape.center().y()), AW * 0.02, AH * 0.2);
  return image;
}

// Runs AEffect on a fresh copy of the picture each time; the copy is not timed.
template <class TEffect> void RunOnCopies(benchmark::State &AState, const QImage &APicture, TEffect AEffect) {
  for (auto _ : AState) {
    AState.PauseTiming();
    QImage image = APicture.copy();
    AState.ResumeTiming();
    AEffect(image);
    benchmark::DoNotOptimize(image.constBits());
  }
  AState.SetItemsProcessed(AState.iterations() * qint64(APicture.width()) * APicture.height());
}

void BM_StackBlur(benchmark::State &AState) {
  const QImage picture = ItemPicture(int(AState.range(0)), int(AState.range(1)));
  const int radius = int(AState.range(2));
  RunOnCopies(AState, picture, [&](QImage &AImage) { TnBmpEffects::StackBlur(AImage, radius); });
}
BENCHMARK(BM_StackBlur)
    ->ArgNames({"w", "h", "radius"})
    ->Args({1000, 1000, 5})
    ->Args({1000, 1000, 50})
    ->Args({2400, 3000, 5})
    ->Args({2400, 3000, 50})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Size 50: the default bevel size 10 at scale 1, as the renderer sets it.
void BM_Bevel(benchmark::State &AState) {
  const QImage picture = ItemPicture(int(AState.range(0)), int(AState.range(1)));
  RunOnCopies(AState, picture, [](QImage &AImage) { TnBmpEffects::Bevel(AImage, 45, 50); });
}
BENCHMARK(BM_Bevel)
    ->ArgNames({"w", "h"})
    ->Args({1000, 1000})
    ->Args({2400, 3000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The default shadow: 6 pixels at 45 degrees, softness 0.6.
void BM_DropShadow(benchmark::State &AState) {
  const QImage picture = ItemPicture(int(AState.range(0)), int(AState.range(1)));
  RunOnCopies(AState, picture,
              [](QImage &AImage) { TnBmpEffects::DropShadow(AImage, 45, 6, 1, 0xFF000000u, 0.6f, 1); });
}
BENCHMARK(BM_DropShadow)->ArgNames({"w", "h"})->Args({2400, 3000})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
