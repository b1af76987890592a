#pragma once
// A template document shown by a viewer without a window: what the preview and
// the export use to paint one output image. Each thread that renders owns one.

#include "Obj.DocClientDocViewer.h"
#include "Obj.DocTree.h"
#include "Obj.DocViewer.h"
#include "Obj.nStringList.h"
#include "ToolObj.nMessageSink.h"

#include <QImage>
#include <QString>

class TDocRenderer {
public:
  // Placeholders are replaced, as in the preview.
  explicit TDocRenderer(TnMessageSink *AMessageSink = nullptr);
  ~TDocRenderer();
  TDocRenderer(const TDocRenderer &) = delete;
  TDocRenderer &operator=(const TDocRenderer &) = delete;

  TDocTree &Doc() { return FDoc; }
  TDocViewer &Viewer() { return FViewer; }

  // Loads the template and remembers its own item state (its edited-items
  // text) so that edits of one image can be undone for the next. Raises
  // EInOutError when the file cannot be opened or read.
  void LoadTemplate(const QString &AFilename);
  const QString &TemplateFilename() const { return FTemplateFilename; }
  const QString &TemplateLayers() const { return FTemplateLayers; }
  // Back to the template's own item state.
  void ResetToTemplate();

  // The document takes APlaceholders and every item is updated again, which
  // resolves each picture anew; returns the number of pictures missing.
  int Repaint(const TnStringList &APlaceholders);
  // The page as an image that carries the page's resolution.
  QImage Snapshot() {
    QImage bitmap;
    Snapshot(bitmap);
    return bitmap;
  }
  // Into ABitmap, reusing its buffer when it fits and is not shared.
  void Snapshot(QImage &ABitmap);

private:
  TDocTree FDoc;
  TDocViewer FViewer;
  TDocClientDocViewer FClient;
  QString FTemplateFilename;
  QString FTemplateLayers;
};
