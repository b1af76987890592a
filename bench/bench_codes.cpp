// Painting the two code kinds onto a page the size of a print (2400 x 3000):
// a version 40 QR code (all eight masks are tried on every paint) and a
// 40-character Code 128 with its printed text.

#include "Obj.Barcode1D.h"
#include "Obj.QRCode.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

QImage Page() {
  QImage page(2400, 3000, QImage::Format_ARGB32_Premultiplied);
  page.fill(Qt::white);
  return page;
}

QString Version40Text() {
  // 2900 bytes of mixed-case text: byte mode, more than version 39 holds.
  QString text;
  const QString words = QStringLiteral("Zelbo composite access code https://example.org/p/XK42-7781 ");
  while (text.size() < 2900) text += words;
  return text.left(2900);
}

void BM_QRCodeVersion40Paint(benchmark::State &AState) {
  QImage page = Page();
  QPainter painter(&page);
  TQRCode qr;
  qr.Code = Version40Text();
  qr.BackColor = 0x00000000u;
  for (auto _ : AState) {
    qr.Paint(painter, QRectF(200, 400, 2000, 2000));
    benchmark::DoNotOptimize(page.constBits());
  }
  if (qr.Version() != 40) AState.SkipWithError("not version 40");
}
BENCHMARK(BM_QRCodeVersion40Paint)->Unit(benchmark::kMillisecond);

void BM_QRCodeVersion40EncodeOnly(benchmark::State &AState) {
  TQRCode qr;
  qr.Code = Version40Text();
  for (auto _ : AState) benchmark::DoNotOptimize(qr.Encode());
}
BENCHMARK(BM_QRCodeVersion40EncodeOnly)->Unit(benchmark::kMillisecond);

void BM_QRCodeVersion40PaintAntialiased(benchmark::State &AState) {
  QImage page = Page();
  QPainter painter(&page);
  painter.setRenderHint(QPainter::Antialiasing);
  TQRCode qr;
  qr.Code = Version40Text();
  for (auto _ : AState) {
    qr.Paint(painter, QRectF(200.5, 400.25, 1999.3, 1999.3));
    benchmark::DoNotOptimize(page.constBits());
  }
}
BENCHMARK(BM_QRCodeVersion40PaintAntialiased)->Unit(benchmark::kMillisecond);

void BM_Code128Paint40Chars(benchmark::State &AState) {
  QImage page = Page();
  QPainter painter(&page);
  TBarcode1D bc;
  bc.Code = QStringLiteral("ZB-2024-0815-4711 Mustermann, Erika 12345");
  bc.Code.truncate(40);
  bc.BackColor = 0x00000000u;
  bc.Width = 2000;
  bc.Height = 600;
  for (auto _ : AState) {
    painter.save();
    painter.translate(200, 2400);
    bc.Paint(painter);
    painter.restore();
    benchmark::DoNotOptimize(page.constBits());
  }
}
BENCHMARK(BM_Code128Paint40Chars)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv); // fonts for the printed text
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
