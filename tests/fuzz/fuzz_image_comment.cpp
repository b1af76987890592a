// Any bytes given to the comment writer's JPEG and PNG segment reader are
// read or refused; a picture it reads takes a comment and reads again.

#include "FuzzSupport.h"
#include "MetaXMP.h"
#include "Obj.nErrors.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  const QByteArray bytes(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  try {
    TMetaPic pic;
    if (!pic.LoadFromBytes(bytes)) return 0;
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    if (!pic.AddCommentAndSave(buf, QStringLiteral("x.jpg"), QStringLiteral("Barcode 123"))) return 0;
    TMetaPic again;
    again.LoadFromBytes(out);
  } catch (const EZelboError &) {
  }
  return 0;
}
