// The designer on the demo composite (2400 x 3000; group and individual
// photos decoded from 24-megapixel JPEGs, shadow, texts, QR, Code 128) shown
// fitted in a 1600 x 1000 view:
//
// - open: loading the template file into the designer and the first paint;
// - drag: one step of dragging the selection frame over the individual photo
//   (items moved, view repainted), median and 95th percentile of 200 steps;
// - zoom: one zoom-in step with its repaint, median of 20;
// - resident memory of the process afterwards.
//
// Usage: bench_designer [steps]   (run offscreen: QT_QPA_PLATFORM=offscreen)

#include "Fmx.nControlViewer.h"
#include "Form.DocEdit.h"
#include "Obj.DemoJob.h"
#include "Obj.DocTree.h"
#include "ToolObj.nClipboard.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace benchsupport;

namespace {

void Send(QWidget *AViewport, QEvent::Type AType, QPoint APos, Qt::MouseButton AButton, Qt::MouseButtons AHeld) {
  QMouseEvent e(AType, QPointF(APos), AViewport->mapToGlobal(QPointF(APos)), AButton, AHeld, Qt::NoModifier);
  QApplication::sendEvent(AViewport, &e);
}

} // namespace

int main(int argc, char *argv[]) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const int steps = argc > 1 ? std::max(10, atoi(argv[1])) : 200;

  QTemporaryDir dir;
  const QString group = dir.filePath(QStringLiteral("group.jpg"));
  const QString indiv = dir.filePath(QStringLiteral("indiv.jpg"));
  WritePhoto(group, 6000, 4000, 1);
  WritePhoto(indiv, 4000, 6000, 2);
  const QString layout = dir.filePath(QStringLiteral("Composite.ZLayout"));
  {
    TDocTree doc;
    TDemoJob::BuildCompositeTemplate(doc);
    doc.PlaceHolderList.Clear();
    doc.PlaceHolderList.Add(QStringLiteral("GroupPhotoLoop=") + group);
    doc.PlaceHolderList.Add(QStringLiteral("IndivPhotoLoop=") + indiv);
    doc.PlaceHolderList.Add(QStringLiteral("Firstname=Ann"));
    doc.PlaceHolderList.Add(QStringLiteral("Lastname=Miller"));
    doc.PlaceHolderList.Add(QStringLiteral("Access Code=ABCD-1234"));
    doc.PlaceHolderList.Add(QStringLiteral("Barcode=123456789"));
    doc.SaveToFile(layout);
  }
  const qint64 rssBefore = ProcStatusKb("VmRSS:");
  double parseMs = 0;
  {
    // The file alone, without controls or pictures.
    TDocTree plain;
    QElapsedTimer p;
    p.start();
    plain.LoadFromFile(layout);
    parseMs = double(p.nsecsElapsed()) / 1e6;
  }

  TDocTree doc;
  TnClipboard clipboard;
  TFormDocEdit edit;
  edit.SetClipboard(&clipboard);
  edit.SetDocTree(&doc);
  edit.Layout()->resize(1600 + 200 + 300, 1000 + 80);
  edit.Layout()->show();
  QApplication::processEvents();
  TnControlViewerWidget &view = edit.View();
  std::printf("view %d x %d\n", view.viewport()->width(), view.viewport()->height());

  // The designer is open with its new page fitted, as a user finds it.
  view.BestFit(true);
  QElapsedTimer t;
  t.start();
  doc.LoadFromFile(layout);
  doc.ResetUndo();
  const double loadMs = double(t.nsecsElapsed()) / 1e6;
  view.BestFit(true);
  view.viewport()->repaint();
  const double openMs = double(t.nsecsElapsed()) / 1e6;

  // Select the individual photo (with its shadow) by a click, then drag.
  QWidget *vp = view.viewport();
  const QPoint start = view.ControlToViewport(QPointF(1900, 2320)).toPoint();
  Send(vp, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  Send(vp, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
  vp->repaint();
  if (doc.SelectedCount() != 1) std::fprintf(stderr, "expected one selected item, got %d\n", doc.SelectedCount());
  Send(vp, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  std::vector<double> drag;
  for (int i = 1; i <= steps; ++i) {
    const QPoint p = start + QPoint((i % 40) - 20, (i / 40) % 10);
    t.restart();
    Send(vp, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    vp->repaint();
    drag.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  Send(vp, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);

  std::vector<double> zoom;
  for (int i = 0; i < 20; ++i) {
    view.BestFit(true);
    vp->repaint();
    t.restart();
    edit.ZoomIn();
    vp->repaint();
    zoom.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  view.BestFit(true);
  vp->repaint();
  const qint64 rss = ProcStatusKb("VmRSS:");

  std::printf("open_ms %.1f (file %.1f, controls and pictures %.1f, first paint %.1f)\n", openMs, parseMs,
              loadMs - parseMs, openMs - loadMs);
  std::printf("drag_median_ms %.2f drag_p95_ms %.2f (%d steps)\n", Percentile(drag, 0.5), Percentile(drag, 0.95),
              steps);
  std::printf("zoom_median_ms %.2f zoom_max_ms %.2f\n", Percentile(zoom, 0.5), Percentile(zoom, 1));
  std::printf("rss_mb %.0f (before the designer %.0f)\n", double(rss) / 1024, double(rssBefore) / 1024);
  return 0;
}
