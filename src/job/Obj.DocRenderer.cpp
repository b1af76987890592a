#include "Obj.DocRenderer.h"

TDocRenderer::TDocRenderer(TnMessageSink *AMessageSink) {
  FDoc.SetMessageSink(AMessageSink);
  FClient.DocTree = &FDoc;
  FClient.SetDocViewer(&FViewer);
  FViewer.DocTree = &FDoc;
  FViewer.SetReplacePlaceholders(true);
  FDoc.DocClients.push_back(&FClient);
  FDoc.ClearWithNewPage();
}

TDocRenderer::~TDocRenderer() {
  // The client goes first; the document must not call it afterwards.
  FDoc.DocClients.clear();
}

void TDocRenderer::LoadTemplate(const QString &AFilename) {
  FTemplateFilename.clear();
  FTemplateLayers.clear();
  FDoc.LoadFromFile(AFilename);
  FTemplateFilename = AFilename;
  FTemplateLayers = FDoc.SaveDocItemsToCommaText();
}

void TDocRenderer::ResetToTemplate() {
  if (!FTemplateLayers.isEmpty()) FDoc.UpdateDocItemsFromCommaText(FTemplateLayers);
}

int TDocRenderer::Repaint(const TnStringList &APlaceholders) {
  FDoc.PlaceHolderList.Assign(APlaceholders);
  FViewer.MissingImageCount = 0;
  FDoc.ClientsUpdateItems(nullptr);
  return FViewer.MissingImageCount;
}
