// Any text encodes as QR code (or is refused as too long) and as Code 128
// without crash; a QR symbol built has the size of its version.

#include "FuzzSupport.h"
#include "Obj.Barcode1D.h"
#include "Obj.QRCode.h"

#include <QImage>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  if (ASize > 8000) return 0; // beyond what version 40 holds
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  TQRCode qr;
  qr.Code = text;
  if (qr.Encode()) {
    if (qr.Size() != TQRCode::SizeOfVersion(qr.Version())) __builtin_trap();
  }
  TBarcode1D bar;
  bar.Code = text;
  bar.Encode();
  (void)bar.ModuleImage();
  return 0;
}
