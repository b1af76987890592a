// The property panel on the demo composite (2400 x 3000, photos decoded from
// 24-megapixel JPEGs) in the designer, its items copied until 200 of them
// are selected:
//
// - apply: one change of X from the panel, written into all 200 selected
//   items, the other clients told, the undo snapshot taken and the view
//   repainted; median and 95th percentile;
// - refill: focusing another item (the panel refills all its controls),
//   alternating between an image and a text item; median and 95th percentile.
//
// Usage: bench_panels [steps]   (run offscreen: QT_QPA_PLATFORM=offscreen)

#include "Fmx.nControlViewer.h"
#include "Form.DocEdit.h"
#include "Obj.DemoJob.h"
#include "Obj.DocTree.h"
#include "ToolObj.nClipboard.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace benchsupport;

namespace {

int ItemCount(const TDocTree &ADoc) {
  int n = 0;
  for (PDocNode p = ADoc.DITree().First(); p; p = p->Next())
    if (p->Data()->Kind != TDocItemKind::Page) ++n;
  return n;
}

} // namespace

int main(int argc, char *argv[]) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const int steps = argc > 1 ? std::max(10, atoi(argv[1])) : 50;
  constexpr int kSelected = 200;

  QTemporaryDir dir;
  const QString group = dir.filePath(QStringLiteral("group.jpg"));
  const QString indiv = dir.filePath(QStringLiteral("indiv.jpg"));
  WritePhoto(group, 6000, 4000, 1);
  WritePhoto(indiv, 4000, 6000, 2);

  TDocTree doc;
  TnClipboard clipboard;
  TFormDocEdit edit;
  edit.SetClipboard(&clipboard);
  edit.SetDocTree(&doc);
  edit.Layout()->resize(1600 + 200 + 300, 1000 + 80);
  edit.Layout()->show();
  QApplication::processEvents();
  TDemoJob::BuildCompositeTemplate(doc);
  doc.PlaceHolderList.Clear();
  doc.PlaceHolderList.Add(QStringLiteral("GroupPhotoLoop=") + group);
  doc.PlaceHolderList.Add(QStringLiteral("IndivPhotoLoop=") + indiv);
  doc.PlaceHolderList.Add(QStringLiteral("Firstname=Ann"));
  doc.PlaceHolderList.Add(QStringLiteral("Access Code=ABCD-1234"));
  doc.PlaceHolderList.Add(QStringLiteral("Barcode=123456789"));
  const int original = ItemCount(doc);
  // Copies of the composite's items until there are enough to select.
  doc.SelectAll(false);
  doc.ClipboardCopySelected(clipboard);
  while (ItemCount(doc) < kSelected) doc.ClipboardPaste(clipboard);
  doc.DeSelectAll(false);
  int selected = 0;
  PDocNode image = nullptr, text = nullptr;
  for (PDocNode n = doc.DITree().First(); n; n = n->Next()) {
    TDocItem *item = n->Data();
    if (item->Kind == TDocItemKind::Page || n->Parent() != doc.Page()) continue;
    if (selected < kSelected) {
      item->SetIsSelected(true);
      ++selected;
    }
    if (!image && item->Kind == TDocItemKind::Image) image = n;
    if (!text && item->Kind == TDocItemKind::Text) text = n;
  }
  doc.SetFocusedItem(image);
  doc.ClientsUpdateItems(nullptr);
  doc.ClientsUpdateSelection(nullptr);
  doc.ResetUndo();
  TnControlViewerWidget &view = edit.View();
  view.BestFit(true);
  QWidget *vp = view.viewport();
  vp->repaint();
  std::printf("items %d (composite %d), selected %d, view %d x %d\n", ItemCount(doc), original, doc.SelectedCount(),
              vp->width(), vp->height());

  auto *spinX = edit.Layout()->findChild<QDoubleSpinBox *>(QStringLiteral("SpinEditPositionX"));
  if (!spinX || !image || !text) {
    std::fprintf(stderr, "panel or items missing\n");
    return 1;
  }
  std::vector<double> apply, change, update, snapshot;
  QElapsedTimer t;
  for (int i = 0; i < steps; ++i) {
    const double x = spinX->value() + (i % 2 ? -1 : 1);
    t.restart();
    spinX->setValue(x);
    const double changed = double(t.nsecsElapsed()) / 1e6;
    vp->repaint();
    apply.push_back(double(t.nsecsElapsed()) / 1e6);
    change.push_back(changed);
  }
  // The parts of a change: telling the clients, and the undo snapshot.
  for (int i = 0; i < steps / 5 + 1; ++i) {
    t.restart();
    doc.ClientsUpdateItems(nullptr);
    update.push_back(double(t.nsecsElapsed()) / 1e6);
    t.restart();
    doc.AddUndoSnapshot();
    snapshot.push_back(double(t.nsecsElapsed()) / 1e6);
  }

  std::vector<double> refill;
  for (int i = 0; i < steps * 4; ++i) {
    PDocNode next = i % 2 ? image : text;
    t.restart();
    doc.SetFocusedItem(next);
    refill.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  std::printf("apply_x_repaint_median_ms %.2f apply_x_repaint_p95_ms %.2f (%d steps, %d items changed)\n",
              Percentile(apply, 0.5), Percentile(apply, 0.95), steps, selected);
  std::printf("  of which the change (items, clients, snapshot) %.2f: clients %.2f, snapshot %.2f; the repaint the rest\n",
              Percentile(change, 0.5), Percentile(update, 0.5), Percentile(snapshot, 0.5));
  std::printf("refill_median_ms %.3f refill_p95_ms %.3f (%d focus changes)\n", Percentile(refill, 0.5),
              Percentile(refill, 0.95), int(refill.size()));
  return 0;
}
