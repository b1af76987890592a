/*
 * Splits one export job among several machines and joins their output afterwards. ParseShard turns
 * the --shard text into a part index and count, and when only the count is given it takes the
 * index from Slurm or Kubernetes environment variables. RunExportPart narrows the engine's
 * selection and PDF file name to that part, runs it, and writes the part's record only when the
 * run completes. RunMerge loads the job again, computes the fingerprint from its own plan and
 * hands it to TPdfParts::Merge with the expected part count. Both commands print either one line
 * or one compact JSON object on stdout.
 */
#include "CliShards.h"

#include "CliCommon.h"
#include "Obj.ExportEngine.h"
#include "Obj.ExportPlan.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"
#include "Obj.PdfParts.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>

namespace cli {

namespace {

// A whole number of the environment; none when unset or not a number.
std::optional<int> EnvInt(const char *AName) {
  // An unset variable yields none, but a set variable that does not parse is a usage error rather
  // than being ignored; surrounding spaces are trimmed, so " 3 " reads as 3.
  if (!qEnvironmentVariableIsSet(AName)) return std::nullopt;
  bool ok = false;
  const int v = qEnvironmentVariable(AName).trimmed().toInt(&ok);
  if (!ok)
    throw TUsageError{
        QStringLiteral("%1 is not a whole number: \"%2\"").arg(QLatin1String(AName), qEnvironmentVariable(AName))};
  return v;
}

int ShardNumber(const QString &AText, const QString &AWhat) {
  bool ok = false;
  const int v = AText.trimmed().toInt(&ok);
  if (!ok) throw TUsageError{QStringLiteral("--shard: %1 \"%2\" is not a whole number").arg(AWhat, AText)};
  return v;
}

// The scheduler's index of this task.
int SchedulerIndex() {
  // A Slurm task ID counts from the array's minimum, so in an array 5-8 the task with ID 7 gets
  // index 2; without SLURM_ARRAY_TASK_MIN the ID is used as is. Slurm is tried before
  // JOB_COMPLETION_INDEX.
  if (const std::optional<int> id = EnvInt("SLURM_ARRAY_TASK_ID"))
    return *id - EnvInt("SLURM_ARRAY_TASK_MIN").value_or(0);
  if (const std::optional<int> index = EnvInt("JOB_COMPLETION_INDEX")) return *index;
  throw TUsageError{QStringLiteral("--shard N needs the part index from the scheduler (SLURM_ARRAY_TASK_ID or "
                                   "JOB_COMPLETION_INDEX), or give it as --shard K/N")};
}

} // namespace

TShard ParseShard(const QString &AValue) {
  const qsizetype slash = AValue.indexOf(u'/');
  TShard shard;
  // Without a slash the whole text is the count: "4" gives Count 4 with the index from the
  // scheduler, while "1/4" takes Count 4 from after the slash and the index 1 from before it.
  shard.Count = ShardNumber(slash < 0 ? AValue : AValue.mid(slash + 1), QStringLiteral("the number of parts"));
  if (shard.Count < 1)
    throw TUsageError{QStringLiteral("--shard: the number of parts must be at least 1, not %1").arg(shard.Count)};
  shard.Index = slash < 0 ? SchedulerIndex() : ShardNumber(AValue.left(slash), QStringLiteral("the part index"));
  // For example "4/4" is rejected, because index 4 lies outside 0 to 3.
  if (shard.Index < 0 || shard.Index >= shard.Count)
    throw TUsageError{
        QStringLiteral("--shard: part index %1 is outside 0 to %2").arg(shard.Index).arg(shard.Count - 1)};
  return shard;
}

QString TRunSummary::Line() const {
  // Example output: "Part 1/4: 10 made, 2 existing, 0 skipped, 0 failed, 3.5 s, complete", or
  // "Export: " in front when there is no part.
  QString text = Part ? QStringLiteral("Part %1: ").arg(Part->Text()) : QStringLiteral("Export: ");
  text += QStringLiteral("%1 made, %2 existing, %3 skipped, %4 failed, %5 s, %6")
              .arg(Made)
              .arg(Existing)
              .arg(Skipped)
              .arg(Failed)
              .arg(Seconds, 0, 'f', 1)
              .arg(Complete ? QStringLiteral("complete") : QStringLiteral("incomplete"));
  return text + u'\n';
}

QString TRunSummary::Json() const {
  QJsonObject o{{QStringLiteral("made"), Made},       {QStringLiteral("existing"), Existing},
                {QStringLiteral("skipped"), Skipped}, {QStringLiteral("failed"), Failed},
                {QStringLiteral("seconds"), Seconds}, {QStringLiteral("complete"), Complete},
                {QStringLiteral("pdf"), Pdf}};
  // The "pdf" key is always present, empty when no PDF was made; "part" and "parts" appear only
  // for part runs, and "error" only when one was caught.
  if (Part) {
    o.insert(QStringLiteral("part"), Part->Index);
    o.insert(QStringLiteral("parts"), Part->Count);
  }
  if (!Error.isEmpty()) o.insert(QStringLiteral("error"), Error);
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + u'\n';
}

int RunExportPart(TMatJob &AJob, TExportEngine &AEngine, const TShard &AShard, bool AQuiet, bool AJson) {
  QElapsedTimer watch;
  watch.start();
  // The plan is made from the whole job, so the record's fingerprint is computed the same way
  // RunMerge computes it from its own plan.
  const TExportPlan plan = TExportPlan::Make(AJob);
  TPdfParts::TRecord record;
  record.Index = AShard.Index;
  record.Count = AShard.Count;
  record.Fingerprint = plan.Fingerprint(AJob);
  record.Quality = AEngine.Options.Quality;
  record.SkipMissing = AEngine.Options.SkipImagesWithMissingPhotos;
  // The earlier record of this part is removed before running, so a run that throws or stops
  // leaves no record behind; a new one is written only after a complete run.
  TPdfParts::RemoveRecord(AJob, AShard.Index, AShard.Count);
  // The selection and PDF name set up for the whole job are replaced with this part's share and
  // this part's file.
  AEngine.Options.Selection = plan.PartSelection(AShard.Index, AShard.Count);
  AEngine.Options.PdfFilename = TPdfParts::PartPdf(AJob, AShard.Index, AShard.Count);

  TRunSummary summary;
  summary.Part = AShard;
  try {
    summary.Complete = RunExportEngine(AEngine, AQuiet);
    const TExportProgress &p = AEngine.Progress();
    // A part without pages leaves no PDF part, and none of an earlier run.
    if (AEngine.Options.MakePdf && p.PdfPages == 0) QFile::remove(AEngine.Options.PdfFilename);
    if (summary.Complete) {
      // When no PDF is made the record holds 0 pages, even if the engine counted some.
      record.Pages = AEngine.Options.MakePdf ? p.PdfPages : 0;
      record.Made = p.Made;
      record.Existing = p.Existing;
      record.MissingPhotos = p.MissingPhotos;
      record.Seconds = double(watch.elapsed()) / 1000.0;
      TPdfParts::WriteRecord(AJob, record);
    }
  } catch (const EZelboError &e) {
    summary.Complete = false;
    summary.Error = e.Message();
  } catch (const std::exception &e) {
    summary.Complete = false;
    summary.Error = QString::fromLocal8Bit(e.what());
  }
  // Progress is read again after the try so that the counts of a run that threw are reported as
  // well.
  const TExportProgress &p = AEngine.Progress();
  summary.Made = p.Made;
  summary.Existing = p.Existing;
  summary.Skipped = p.MissingPhotos;
  // Failed is what remains of Total, e.g. Total 100, Made 60, Existing 20, MissingPhotos 5 gives
  // 15; a complete run always reports 0.
  summary.Failed = summary.Complete ? 0 : p.Total - p.Made - p.Existing - p.MissingPhotos;
  summary.Seconds = double(watch.elapsed()) / 1000.0;
  // A PDF is named only when the run completed and produced pages.
  summary.Pdf = summary.Complete && p.PdfPages > 0 ? AEngine.Options.PdfFilename : QString();
  if (!summary.Error.isEmpty()) Error(summary.Error);
  Print(stdout, AJson ? summary.Json() : summary.Line());
  return summary.Complete ? ExitDone : ExitFailed;
}

int RunMerge(const QStringList &AArgs) {
  const TArgs args(AArgs, {QStringLiteral("--json")}, {QStringLiteral("--parts")});
  const QString dir = args.Positional(1, 1).first();
  const int parts = args.IntValue(QStringLiteral("--parts"), 0, 1, 1 << 20);
  TnStdErrMessageSink sink;
  TMatJob job;
  job.SetMessageSink(&sink);
  // The job and its lists are loaded before the plan is made, since the fingerprint passed to
  // Merge comes from this plan.
  TJobService::LoadJob(job, dir);
  TJobService::InitLists(job);
  const TExportPlan plan = TExportPlan::Make(job);
  QElapsedTimer watch;
  watch.start();
  const TPdfParts::TMergeResult r = TPdfParts::Merge(job, plan.Fingerprint(job), parts);
  for (const QString &problem : r.Problems) Error(problem);
  // The merge counts as done only when Merge reports no problem; each problem has already been
  // printed to stderr above.
  const bool ok = r.Problems.isEmpty();
  if (args.Has(QStringLiteral("--json"))) {
    const QJsonObject o{
        {QStringLiteral("parts"), r.Count},    {QStringLiteral("pages"), r.Pages},
        {QStringLiteral("pdf"), r.PdfWritten}, {QStringLiteral("seconds"), double(watch.elapsed()) / 1000.0},
        {QStringLiteral("complete"), ok},      {QStringLiteral("problems"), QJsonArray::fromStringList(r.Problems)}};
    Print(stdout, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + u'\n');
  } else if (ok) {
    // With no problem but an empty PdfWritten, the parts had no pages, and that is still exit
    // status done.
    Print(stdout,
          r.PdfWritten.isEmpty()
              ? QStringLiteral("Merge: %1 parts hold no page, so no PDF was written.\n").arg(r.Count)
              : QStringLiteral("Merge: %1 parts, %2 pages: \"%3\"\n").arg(r.Count).arg(r.Pages).arg(r.PdfWritten));
  } else {
    Print(stdout,
          QStringLiteral("Merge: not done, %1 of %2 parts cannot be joined.\n").arg(r.Problems.size()).arg(r.Count));
  }
  return ok ? ExitDone : ExitFailed;
}

} // namespace cli
