// Any bytes loaded as a template and rendered: the document loads (or is
// refused with a message) and the page paints; never a crash, a hang or a
// page beyond the renderer's limits.

#include "FuzzSupport.h"
#include "Obj.DocClientDocViewer.h"
#include "Obj.DocTree.h"
#include "Obj.DocViewer.h"

#include <QBuffer>
#include <QImage>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  TnRecordingMessageSink sink;
  TDocTree doc;
  doc.SetMessageSink(&sink);
  TDocViewer viewer;
  TDocClientDocViewer client;
  client.DocTree = &doc;
  client.SetDocViewer(&viewer);
  viewer.DocTree = &doc;
  doc.DocClients.push_back(&client);
  QByteArray bytes(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  QBuffer buf(&bytes);
  buf.open(QIODevice::ReadOnly);
  doc.LoadFromStream(buf, QString());
  // A page asking for more than a few megapixels is not what this target
  // explores; the export's memory budget deals with it.
  const TDocItem *page = TDocTree::GetDocItems(doc.Page());
  if (page && page->SizeX > 0 && page->SizeY > 0 && double(page->SizeX) * page->SizeY <= 4.0e6)
    (void)viewer.MakeScreenShot();
  doc.DocClients.clear();
  return 0;
}
