// The item text reader either reads a text or raises a conversion error.

#include "FuzzSupport.h"
#include "Obj.DocItem.h"
#include "Obj.nErrors.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  TDocItem item;
  try {
    item.SetAsStr(text);
  } catch (const EConvertError &) {
    return 0;
  }
  // What we write must always read again (an EConvertError escaping here is a
  // crash). Gradient angles may move in their last digits on every trip
  // through the start and stop points, so texts are not compared.
  TDocItem again;
  again.SetAsStr(item.AsStr());
  if (again.Hash != item.Hash || again.Text != item.Text || again.Kind != item.Kind) __builtin_trap();
  return 0;
}
