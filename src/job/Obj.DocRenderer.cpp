#include "Obj.DocRenderer.h"

#include "Obj.nErrors.h"

#include <cmath>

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
  // An unreadable template would paint blank pages that look like success.
  if (!FDoc.LoadError().isEmpty())
    throw EInOutError(QStringLiteral("Cannot read the template \"%1\": %2").arg(AFilename, FDoc.LoadError()));
  if (FClient.TooDeepCount() > 0)
    throw EInOutError(QStringLiteral("Cannot render the template \"%1\": its items are nested deeper than %2 levels.")
                          .arg(AFilename)
                          .arg(TDocClientDocViewer::kMaxNesting));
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

void TDocRenderer::Snapshot(QImage &ABitmap) {
  FViewer.MakeScreenShot(ABitmap);
  const PDocNode page = FDoc.Page();
  if (ABitmap.isNull() || !page) return;
  double dpi = double(page->Data()->DPI);
  // A page too large for a bitmap is made smaller, and so is its resolution.
  if (page->Data()->SizeX > 0) dpi *= double(ABitmap.width()) / double(page->Data()->SizeX);
  if (!(dpi > 0) || dpi > 100000) return;
  const int dpm = int(std::lround(dpi / 0.0254));
  ABitmap.setDotsPerMeterX(dpm);
  ABitmap.setDotsPerMeterY(dpm);
}
