// The review grid over a large exported job in a shown main window: the time
// from "Review" until every image of the first screen is shown, then a
// steady scroll through the grid (a step every 16 ms, as a wheel or a held
// key moves it), timing each step from the scroll to the repainted view with
// the images that arrived meanwhile; and the peak of resident memory.
//
// Usage: bench_review_grid [people] [steps]   (QT_QPA_PLATFORM=offscreen)

#include "Form.Main.h"
#include "Form.Review.h"
#include "Obj.ReviewModel.h"
#include "ToolObj.nDlg.h"
#include "ToolObj.nScreens.h"

#include "ReviewBenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace benchsupport;

namespace {

// True when every item the view shows at the top of the grid has its own image.
bool ScreenComplete(QListView &AView, const TReviewModel &AModel) {
  const QRect area = AView.viewport()->rect();
  int shown = 0;
  for (int row = 0; row < AModel.rowCount(); ++row) {
    const QModelIndex index = AModel.index(row);
    const QRect rect = AView.visualRect(index);
    if (rect.top() > area.bottom()) break;
    if (!rect.intersects(area)) continue;
    ++shown;
    if (!index.data(TReviewModel::ThumbnailLoadedRole).toBool()) return false;
  }
  return shown > 0;
}

} // namespace

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int people = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
  const int steps = argc > 2 ? std::max(1, atoi(argv[2])) : 300;
  QTemporaryDir docs;
  qputenv("ZELBO_DOCUMENTS", docs.path().toUtf8());
  QElapsedTimer clock;
  clock.start();
  MakeExportedJob(docs.filePath(QStringLiteral("Zelbo")), people);
  std::printf("job of %d exported images made in %.1f s\n", people, clock.elapsed() / 1000.0);

  TFormMain form;
  TnDlgAnswers answers;
  form.Dlg().SetAnswerProvider(answers.Provider());
  TnScreens::RegisterAll(form);
  form.resize(1280, 720);
  form.show();
  form.LoadJob(TDemoJob::kFolderName);
  QApplication::processEvents();

  const qint64 before = ProcStatusKb("VmRSS:");
  ResetPeakMemory();
  clock.restart();
  TFormReview *review = TFormReview::Open(form, form.MatJob());
  review->resize(1200, 680);
  QListView &view = *review->View();
  const TReviewModel &model = review->Model();
  while (!ScreenComplete(view, model) && clock.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 5);
  const double firstScreen = clock.elapsed();

  std::vector<double> times;
  QScrollBar *bar = view.verticalScrollBar();
  const int stepPx = 60;
  QElapsedTimer step;
  for (int i = 0; i < steps && bar->value() < bar->maximum(); ++i) {
    step.start();
    bar->setValue(bar->value() + stepPx);
    view.viewport()->repaint();
    QApplication::processEvents();
    times.push_back(step.nsecsElapsed() / 1e6);
    // The rest of the frame: the decoders work meanwhile.
    while (step.elapsed() < 16) QThread::usleep(500);
  }
  int loaded = 0;
  for (int row = 0; row < model.rowCount(); ++row) loaded += model.index(row).data(TReviewModel::ThumbnailLoadedRole).toBool();
  std::printf("review of %d images: first screen complete after %.0f ms; %zu scroll steps of %d px: "
              "median %.1f ms, 99%% %.1f ms, longest %.1f ms; %d images decoded; "
              "resident memory %.0f MB before, peak %.0f MB\n",
              model.rowCount(), firstScreen, times.size(), stepPx, Median(times), Percentile(times, 0.99),
              Percentile(times, 1.0), loaded, before / 1024.0, ProcStatusKb("VmHWM:") / 1024.0);
  review->close();
  return 0;
}
