// The contact sheet of a large exported job, as `zelbo-cli contact-sheet`
// makes it: wall time, the peak of resident memory while it is made, pages
// and file size.
//
// Usage: bench_contact_sheet [people] [threads]   (QT_QPA_PLATFORM=offscreen)

#include "Obj.ContactSheet.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"

#include "ReviewBenchSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace benchsupport;

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // A missing argument gives the default of 2000 people; atoi yields 0 for text that is not a
  // number, which max raises to 1, so at least one person is always made.
  const int people = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
  const int threads = argc > 2 ? std::max(1, atoi(argv[2])) : 2;
  QTemporaryDir dir;
  QElapsedTimer clock;
  clock.start();
  // Making the exported job is timed on its own and printed first, so the contact sheet figure
  // below does not include it.
  const QString folder = MakeExportedJob(dir.filePath(QStringLiteral("work")), people);
  std::printf("job of %d exported composites made in %.1f s\n", people, clock.elapsed() / 1000.0);

  TnRecordingMessageSink sink;
  TMatJob job;
  job.SetMessageSink(&sink);
  TJobService::LoadJob(job, folder);
  TJobService::InitLists(job);
  // Resident memory is read before the peak is reset, so the printout can set the sheet's peak
  // against what loading the job already holds.
  const qint64 before = ProcStatusKb("VmRSS:");
  // From here, VmHWM counts only what the sheet adds above the current residency; the clock is
  // restarted after this, so loading is not timed either.
  ResetPeakMemory();
  clock.restart();
  TContactSheet sheet(job);
  sheet.MessageSink = &sink;
  sheet.Options.Threads = threads;
  const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
  sheet.Write(pdf);
  const double seconds = clock.elapsed() / 1000.0;
  // The /proc figures are in kB, so dividing by 1024 gives MB; the file size is in bytes, so
  // dividing by 1048576 gives MB.
  std::printf("contact sheet: %zu images on %d pages, %.1f MB, %.1f s with %d threads; "
              "resident memory %.0f MB before, peak %.0f MB\n",
              sheet.Entries().size(), sheet.PageCount(), QFileInfo(pdf).size() / 1048576.0, seconds, threads,
              before / 1024.0, ProcStatusKb("VmHWM:") / 1024.0);
  return 0;
}
