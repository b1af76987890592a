/*
 * Writes a contact sheet PDF of a job's composites. The job is loaded, then a TContactSheet is
 * configured from the options. Its progress and idle callbacks both poll StopRequested, so a stop
 * request can end Write midway, which then returns false. Afterwards the command counts the
 * entries with problems and reports them along with the page count.
 */
#include "CliSheet.h"

#include "CliCommon.h"
#include "Obj.ContactSheet.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"
#include "ToolClass.nFile.h"

namespace cli {

int RunContactSheet(const QStringList &AArgs) {
  const TArgs args(AArgs, {QStringLiteral("--quiet")},
                   {QStringLiteral("-o"), QStringLiteral("--paper"), QStringLiteral("--threads")});
  const QString dir = args.Positional(1, 1).first();
  const bool quiet = args.Has(QStringLiteral("--quiet"));
  const int threads = args.IntValue(QStringLiteral("--threads"), 0, 1, 256);

  TnStdErrMessageSink sink;
  TMatJob job;
  job.SetMessageSink(&sink);
  TJobService::LoadJob(job, dir);
  TJobService::InitLists(job);

  TContactSheet sheet(job);
  sheet.MessageSink = &sink;
  sheet.Options.Threads = threads;
  // The paper name is matched case-insensitively; without --paper the sheet keeps its own default.
  if (const auto paper = args.Value(QStringLiteral("--paper"))) {
    if (paper->compare(QLatin1String("a4"), Qt::CaseInsensitive) == 0)
      sheet.Options.Paper = QPageSize::A4;
    else if (paper->compare(QLatin1String("letter"), Qt::CaseInsensitive) == 0)
      sheet.Options.Paper = QPageSize::Letter;
    else
      throw TUsageError{QStringLiteral("--paper takes a4 or letter, not \"%1\"").arg(*paper)};
  }
  // Without -o the file name comes from TContactSheet::DefaultFilename for this job.
  const QString out = args.Value(QStringLiteral("-o")).value_or(TContactSheet::DefaultFilename(job));

  TProgressLine progress(quiet);
  sheet.OnProgress = [&](int ADone, int ATotal) {
    progress.Update(ADone, ATotal, ADone);
    if (StopRequested()) sheet.Stop();
  };
  // The idle callback also polls, so a stop request is seen even between progress reports.
  sheet.OnIdle = [&] {
    if (StopRequested()) sheet.Stop();
  };
  // The stop handler is installed only after both callbacks are set, just before Write starts.
  InstallStopHandler();
  bool complete = false;
  try {
    complete = sheet.Write(out);
  } catch (...) {
    progress.End();
    throw;
  }
  progress.End();
  // Write returning false is reported as stopped, and no file is claimed.
  if (!complete) {
    Print(stdout, QStringLiteral("Stopped: no contact sheet was written.\n"));
    return ExitFailed;
  }
  int problems = 0;
  for (const TComposite &c : sheet.Entries()) problems += c.HasProblem() ? 1 : 0;
  Print(stdout, QStringLiteral("Contact sheet of %1 image(s), %2 with problems, on %3 page(s): \"%4\"\n")
                    .arg(sheet.Entries().size())
                    .arg(problems)
                    .arg(sheet.PageCount())
                    .arg(out));
  return ExitDone;
}

} // namespace cli
