/*
 * Decode flattens the picture onto white, converts it to 8-bit grey and lets zxing-cpp read
 * exactly one symbology from it with its slower, more thorough search. The result's text, raw
 * bytes, ECI flag and error correction level are copied into a TDecoded. OnWhite builds the padded
 * white canvas that Decode uses with a margin of 0. ZX_USE_UTF8 is defined before the include so
 * the text arrives as UTF-8 for QString::fromStdString.
 */
#define ZX_USE_UTF8
#include "ZXingSupport.h"

#include <QPainter>

#include <ZXing/ReadBarcode.h>

namespace zxingsupport {

TDecoded Decode(const QImage &AImage, TSymbology ASymbology) {
  // Transparent pixels become white, as paper would look to a scanner.
  const QImage gray = OnWhite(AImage, 0).convertToFormat(QImage::Format_Grayscale8);
  // The view borrows gray's pixels without copying, so gray must live until the read ends;
  // bytesPerLine is passed because rows may be padded.
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              int(gray.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ASymbology == TSymbology::QRCode ? ZXing::BarcodeFormat::QRCode : ZXing::BarcodeFormat::Code128);
  hints.setTryHarder(true);
  hints.setCharacterSet("ISO-8859-1");
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  TDecoded decoded;
  decoded.Valid = result.isValid();
  // On a failed read the other fields keep their defaults: empty text and bytes, no ECI, no level.
  if (!decoded.Valid) return decoded;
  decoded.Text = QString::fromStdString(result.text());
  const ZXing::ByteArray &bytes = result.bytes();
  decoded.Bytes = QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
  decoded.HasEci = result.hasECI();
  decoded.EcLevel = QString::fromStdString(result.ecLevel());
  return decoded;
}

QImage OnWhite(const QImage &AImage, int AMargin) {
  QImage result(AImage.width() + 2 * AMargin, AImage.height() + 2 * AMargin, QImage::Format_RGB32);
  result.fill(Qt::white);
  QPainter painter(&result);
  painter.drawImage(AMargin, AMargin, AImage);
  return result;
}

} // namespace zxingsupport
