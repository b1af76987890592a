// Any bytes read as the job's CSV table give a table whose saved text reads
// back to the same table.

#include "FuzzSupport.h"
#include "Obj.CsvList.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  TnRecordingMessageSink sink;
  TCsvList csv;
  csv.SetMessageSink(&sink);
  csv.SetDelimiter(u',');
  csv.SetQuoteChar(u'"');
  QByteArray bytes(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  QBuffer buf(&bytes);
  buf.open(QIODevice::ReadOnly);
  csv.LoadFromStream(buf);
  const QString saved = csv.SaveToString();
  TCsvList again;
  again.SetMessageSink(&sink);
  again.SetDelimiter(csv.Delimiter());
  again.SetQuoteChar(csv.QuoteChar());
  again.LoadFromString(saved);
  if (again.Count() != csv.Count() || again.SaveToString() != saved)
    fuzzsupport::Mismatch("CSV table", saved, again.SaveToString());
  return 0;
}
