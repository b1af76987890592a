// The item tree panel loading a template of 2,000 items (rectangles,
// ellipses and texts below the page, every tenth with two children):
//
// - tree: a document whose only client is the tree panel, shown 200 x 1000;
//   loading the file until the rows are filled, laid out and painted;
// - designer: the same file opened in the shown designer window (tree, page
//   viewer and all), until the tree and the page are painted;
// - file: reading the file into a document without clients, for comparison.
//
// Each figure is the median of the runs (default 7).
//
// Usage: bench_tree [items] [runs]   (run offscreen: QT_QPA_PLATFORM=offscreen)

#include "Fmx.nControlViewer.h"
#include "Fmx.nTreeViewDoc.h"
#include "Form.DocEdit.h"
#include "Form.DocTreeView.h"
#include "Obj.DocClientFNCTreeView.h"
#include "ToolObj.nClipboard.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace benchsupport;

namespace {

void MakeTemplate(const QString &AFileName, int AItems) {
  TDocTree doc;
  doc.ClearWithNewPage();
  const TDocItemKind kinds[] = {TDocItemKind::Rectangle, TDocItemKind::Ellipse, TDocItemKind::Text};
  int made = 0;
  for (int i = 0; made < AItems; ++i) {
    doc.DeSelectAll(false);
    PDocNode n = doc.InsertItem(kinds[i % 3], false);
    TDocItem *item = n->Data();
    item->SetBoundsRect({float(i % 40) * 50, float(i / 40) * 50, float(i % 40) * 50 + 40, float(i / 40) * 50 + 40});
    item->Caption = QStringLiteral("Layer %1").arg(i);
    ++made;
    if (i % 10 == 0)
      for (int c = 0; c < 2 && made < AItems; ++c, ++made)
        doc.InsertChildFirst(TDocItemKind::Rectangle, n)->Data()->Caption = QStringLiteral("Part %1.%2").arg(i).arg(c);
  }
  doc.SaveToFile(AFileName);
}

int RowCount(const QAbstractItemModel &AModel, const QModelIndex &AParent = {}) {
  int n = AModel.rowCount(AParent);
  for (int i = 0, c = n; i < c; ++i) n += RowCount(AModel, AModel.index(i, 0, AParent));
  return n;
}

} // namespace

int main(int argc, char *argv[]) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const int items = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
  const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 7;

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("Layers.ZLayout"));
  MakeTemplate(file, items);

  std::vector<double> fileMs, treeMs, designerMs;
  for (int r = 0; r < runs; ++r) {
    TDocTree plain;
    QElapsedTimer t;
    t.start();
    plain.LoadFromFile(file);
    fileMs.push_back(double(t.nsecsElapsed()) / 1e6);
  }

  int rows = 0;
  {
    TDocTree doc;
    TFormDocTreeView form;
    TDocClientFncTreeView client;
    client.SetSkipRoot(true);
    client.SetTreeView(form.TreeViewDoc());
    client.DocTree = &doc;
    doc.DocClients.push_back(&client);
    form.Init(true);
    form.LayoutForm()->resize(200, 1000);
    form.LayoutForm()->show();
    for (int r = 0; r < runs; ++r) {
      doc.ClearWithNewPage();
      QApplication::processEvents();
      QElapsedTimer t;
      t.start();
      doc.LoadFromFile(file);
      QApplication::processEvents();
      form.TreeViewDoc()->viewport()->repaint();
      treeMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    rows = RowCount(*form.TreeViewDoc()->model());
    doc.DocClients.clear();
  }

  {
    TDocTree doc;
    TnClipboard clipboard;
    TFormDocEdit edit;
    edit.SetClipboard(&clipboard);
    edit.SetDocTree(&doc);
    edit.Layout()->resize(1600 + 200 + 300, 1000 + 80);
    edit.Layout()->show();
    QApplication::processEvents();
    auto *tree = edit.Layout()->findChild<TnTreeViewDoc *>(QStringLiteral("TreeViewDoc"));
    for (int r = 0; r < runs; ++r) {
      doc.ClearWithNewPage();
      QApplication::processEvents();
      QElapsedTimer t;
      t.start();
      doc.LoadFromFile(file);
      doc.ResetUndo();
      QApplication::processEvents();
      tree->viewport()->repaint();
      edit.View().viewport()->repaint();
      designerMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
  }

  std::printf("items %d rows %d runs %d\n", items, rows, runs);
  std::printf("tree_load_ms %.1f (file alone %.1f)\n", Median(treeMs), Median(fileMs));
  std::printf("designer_load_ms %.1f\n", Median(designerMs));
  return rows == items ? 0 : 1;
}
