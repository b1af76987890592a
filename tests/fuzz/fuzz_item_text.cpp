// The item text reader either reads a text or raises a conversion error.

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
  // A text that was read must write and read back to the same text.
  const QString written = item.AsStr();
  TDocItem again;
  again.SetAsStr(written);
  if (again.AsStr() != written) __builtin_trap();
  return 0;
}
