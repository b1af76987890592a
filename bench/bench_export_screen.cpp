// What the export screen costs on top of the export itself, and how alive the
// window stays meanwhile. On one demo job (local export: every image made,
// the PDF written), alternately:
//
// - engine: the export as `zelbo-cli export` runs it (the engine alone,
//   no events);
// - screen: the local export of the screen in a shown main window, from the
//   start button to the end of the run (dialogs answered at once, the PDF
//   not opened);
//
// both with the same number of workers. Prints the median times, the
// screen's overhead in per cent, and how often the window repainted during
// the screen's runs: a small widget in the window asks for a repaint every
// 10 ms (as an animation would), and its paints are counted, with the
// longest pause between two.
//
// Usage: bench_export_screen [runs] [albums] [people]   (QT_QPA_PLATFORM=offscreen)

#include "Form.ExportGp.h"
#include "Obj.DemoJob.h"
#include "Obj.ExportEngine.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"
#include "ToolObj.nScreens.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

using namespace benchsupport;

namespace {

// Times of the paints of one widget.
class TPaintClock final : public QObject {
public:
  explicit TPaintClock(QElapsedTimer &AClock) : FClock(AClock) {}
  std::vector<qint64> Times;
  bool eventFilter(QObject *AObject, QEvent *AEvent) override {
    if (AEvent->type() == QEvent::Paint) Times.push_back(FClock.elapsed());
    return QObject::eventFilter(AObject, AEvent);
  }

private:
  QElapsedTimer &FClock;
};

double RunEngine(const QString &AJobFolder, int AThreads) {
  TnRecordingMessageSink sink;
  TMatJob job;
  job.SetMessageSink(&sink);
  QElapsedTimer t;
  t.start();
  TJobService::LoadJob(job, AJobFolder);
  TJobService::InitLists(job);
  TExportEngine engine(job);
  engine.MessageSink = &sink;
  engine.Options.Overwrite = true;
  engine.Options.SkipImagesWithMissingPhotos = false;
  engine.Options.Threads = AThreads;
  engine.Run();
  return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  TDemoJob::TOptions options;
  options.Albums = argc > 2 ? std::max(1, atoi(argv[2])) : 4;
  options.PeoplePerAlbum = argc > 3 ? std::max(1, atoi(argv[3])) : 15;
  options.PhotosPerPerson = 1;
  options.IdCardTemplate = false;
  options.DistinctPhotos = 8;
  const int threads = std::max(1, int(std::thread::hardware_concurrency()));

  QTemporaryDir docs;
  qputenv("ZELBO_DOCUMENTS", docs.path().toUtf8());
  const QString workDir = docs.filePath(QStringLiteral("Zelbo"));
  const QString jobFolder = TDemoJob::Create(workDir, options);

  TFormMain form;
  TnDlgAnswers answers;
  form.Dlg().SetAnswerProvider(answers.Provider());
  TnScreens::RegisterAll(form);
  form.resize(1200, 800);
  form.show();
  form.LoadJob(TDemoJob::kFolderName);
  form.NextForm(TNextForm::ExportLocal);
  auto &screen = static_cast<TFormExportGp &>(*form.Screen(TNextForm::ExportLocal));
  screen.OpenUrl = [](const QUrl &) { return true; };
  QApplication::processEvents();
  auto *start = screen.LayoutForm()->findChild<QPushButton *>(QStringLiteral("ButtonStart"));
  auto *probe = new QWidget(&form);
  probe->setGeometry(0, 0, 8, 8);
  probe->show();
  QTimer animation;
  animation.setInterval(10);
  QObject::connect(&animation, &QTimer::timeout, probe, [probe] { probe->update(); });
  if (!start) {
    std::fprintf(stderr, "controls missing\n");
    return 1;
  }
  const int combinations = form.MatJob().Lists.Count();

  std::vector<double> engineMs, screenMs, rates, gaps;
  for (int r = 0; r < runs; ++r) {
    engineMs.push_back(RunEngine(jobFolder, threads));

    QElapsedTimer clock;
    TPaintClock paints(clock);
    probe->installEventFilter(&paints);
    animation.start();
    answers.PushResult(TnModalResult::Yes);
    answers.PushResult(TnModalResult::OK);
    clock.start();
    start->click();
    const qint64 ms = clock.elapsed();
    animation.stop();
    probe->removeEventFilter(&paints);
    screenMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    qint64 gap = 0, last = 0;
    for (qint64 t : paints.Times) {
      gap = std::max(gap, t - last);
      last = t;
    }
    gaps.push_back(double(std::max(gap, ms - last)));
    rates.push_back(ms > 0 ? double(paints.Times.size()) * 1000.0 / double(ms) : 0.0);
  }

  const double e = Median(engineMs), s = Median(screenMs);
  std::printf("job: %d combinations, %d workers, %d runs each\n", combinations, threads, runs);
  std::printf("engine alone (as zelbo-cli export): median %.0f ms\n", e);
  std::printf("screen local export:               median %.0f ms  (+%.1f %%)\n", s, (s - e) * 100.0 / e);
  std::printf("window repaints during the run: median %.1f per second, longest pause median %.0f ms\n",
              Median(rates), Median(gaps));
  std::fflush(stdout);
  form.NextForm(TNextForm::NoAction);
  return 0;
}
