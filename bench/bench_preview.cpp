// "Preview next" on the export comparison's job (24-megapixel photos) in a
// shown main window: the time from the Page Down key to the view's paint of
// the next image, first with nothing decoded ahead, then with the next
// image's photos decoded in the background before each key; medians and
// 90th percentiles.
//
// Usage: bench_preview [people] [steps]   (QT_QPA_PLATFORM=offscreen)

#include "BenchSupport.h"
#include "Fmx.nControlViewer.h"
#include "Form.Main.h"
#include "Form.Preview.h"
#include "ToolObj.nDlg.h"
#include "ToolObj.nScreens.h"
#include "tools/ExportJobOptions.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace benchsupport;

namespace {

// Counts the paints a widget has finished.
class TPaintProbe final : public QObject {
public:
  int Painted = 0;

protected:
  bool eventFilter(QObject *AObject, QEvent *AEvent) override {
    if (AEvent->type() != QEvent::Paint || FInside) return false;
    // The paint runs here, so that the count follows its end.
    FInside = true;
    AObject->event(AEvent);
    FInside = false;
    ++Painted;
    return true;
  }

private:
  bool FInside = false;
};

// Presses Page Down ASteps times; before each press, with AAhead, waits for
// the decode ahead to finish. The milliseconds from press to painted view.
std::vector<double> Walk(TFormMain &AForm, TFormPreview &AScreen, TPaintProbe &AProbe, int ASteps, bool AAhead) {
  AScreen.SetDecodeAhead(AAhead);
  auto *position = AScreen.LayoutForm()->findChild<QLabel *>(QStringLiteral("LabelPosition"));
  std::vector<double> times;
  QElapsedTimer clock;
  for (int i = 0; i < ASteps; ++i) {
    QApplication::processEvents();
    if (AAhead && !AScreen.DecodeAhead().WaitIdle(60000)) std::fputs("decode ahead did not finish\n", stderr);
    const QString before = position->text();
    const int painted = AProbe.Painted;
    clock.start();
    QTest::keyClick(&AForm, Qt::Key_PageDown);
    while ((AProbe.Painted == painted || position->text() == before) && clock.elapsed() < 60000)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    times.push_back(double(clock.nsecsElapsed()) / 1e6);
  }
  return times;
}

void Report(const char *ALabel, const std::vector<double> &ATimes) {
  std::printf("%-40s median %7.1f ms   p90 %7.1f ms   (%zu presses)\n", ALabel, Median(ATimes),
              Percentile(ATimes, 0.9), ATimes.size());
}

} // namespace

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int people = argc > 1 ? std::max(8, atoi(argv[1])) : 48;
  const int steps = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
  QTemporaryDir docs;
  qputenv("ZELBO_DOCUMENTS", docs.path().toUtf8());
  QElapsedTimer clock;
  clock.start();
  TDemoJob::Create(docs.filePath(QStringLiteral("Zelbo")), ExportJobOptions(people));
  std::printf("job of %d people with 24-megapixel photos made in %.1f s\n", people, clock.elapsed() / 1000.0);

  TFormMain form;
  TnDlgAnswers answers;
  form.Dlg().SetAnswerProvider(answers.Provider());
  TnScreens::RegisterAll(form);
  form.resize(1280, 720);
  form.show();
  form.activateWindow();
  if (!QTest::qWaitForWindowActive(&form)) std::fputs("the window is not active; keys may go nowhere\n", stderr);
  form.LoadJob(TDemoJob::kFolderName);
  form.NextForm(TNextForm::Preview);
  auto &screen = static_cast<TFormPreview &>(*form.Screen(TNextForm::Preview));
  TPaintProbe probe;
  screen.Preview().View().viewport()->installEventFilter(&probe);
  screen.SetDecodeAhead(false);
  for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);

  // Forward through other people each time, so nothing is met twice.
  Report("Preview next, nothing decoded ahead", Walk(form, screen, probe, steps, false));
  Report("Preview next, next photos decoded ahead", Walk(form, screen, probe, steps, true));
  return 0;
}
