#pragma once
// Reads the codes that the renderer paints with zxing-cpp, an independent
// reader, so that the tests check what a scanner would see.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace zxingsupport {

enum class TSymbology { QRCode, Code128 };

struct TDecoded {
  bool Valid = false;
  QString Text;    // the content as the reader presents it
  QByteArray Bytes; // the raw content, before any character set conversion
  bool HasEci = false;
  QString EcLevel; // QR codes: "L", "M", "Q" or "H"
};

// Byte segments without an ECI are read as ISO 8859-1, as the QR standard
// prescribes, instead of letting the reader guess.
TDecoded Decode(const QImage &AImage, TSymbology ASymbology);

// AImage composed onto white with AMargin white pixels on every side.
QImage OnWhite(const QImage &AImage, int AMargin);

} // namespace zxingsupport
