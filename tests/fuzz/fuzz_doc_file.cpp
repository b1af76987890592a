// Any byte sequence given to the template loader ends in a document (loaded,
// empty or new) and at most a message; never a crash, hang or huge allocation.

#include "FuzzSupport.h"
#include "Obj.DocTree.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  TnRecordingMessageSink sink;
  TDocTree doc;
  doc.SetMessageSink(&sink);
  QByteArray bytes(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  QBuffer buf(&bytes);
  buf.open(QIODevice::ReadOnly);
  doc.LoadFromStream(buf, QString());
  // Whatever was loaded must save again.
  QByteArray out;
  QBuffer outBuf(&out);
  outBuf.open(QIODevice::WriteOnly);
  doc.SaveToStream(&outBuf, QString());
  return 0;
}
