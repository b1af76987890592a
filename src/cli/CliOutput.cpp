/*
 * Implements the render, job (new, add-template, info), export and demo commands. Each reads its
 * words with TArgs and throws TUsageError on bad arguments before any file is written. Job work
 * goes through a TMatJob loaded by TJobService, with its messages on standard error. Results go to
 * standard output, and each command returns an exit code. Export passes the loaded job to
 * TExportEngine: the whole job runs with the progress line, or one part runs through RunExportPart
 * when --shard is given.
 */
#include "CliOutput.h"

#include "CliCommon.h"
#include "CliShards.h"
#include "Obj.DemoJob.h"
#include "Obj.DocRenderer.h"
#include "Obj.ExportEngine.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"
#include "Obj.OutputImage.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"
#include "ToolClass.nStr.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>

namespace cli {

int RunRender(const QStringList &AArgs) {
  const TArgs args(
      AArgs, {QStringLiteral("--no-placeholders")},
      {QStringLiteral("-o"), QStringLiteral("--set"), QStringLiteral("--quality"), QStringLiteral("--comment")});
  const QString templateFile = args.Positional(1, 1).first();
  const std::optional<QString> out = args.Value(QStringLiteral("-o"));
  if (!out) throw TUsageError{QStringLiteral("render needs -o OUT.png|OUT.jpg")};
  // The extension is compared lower-cased, so "OUT.PNG" and "OUT.JPG" are accepted.
  const QString ext = TnPath::ExtractFileExt(*out).toLower();
  if (ext != QLatin1String(".png") && ext != QLatin1String(".jpg"))
    throw TUsageError{QStringLiteral("the output file must end in .png or .jpg")};
  TnStringList placeholders;
  for (const QString &set : args.Values(QStringLiteral("--set"))) {
    const qsizetype eq = set.indexOf(u'=');
    // eq <= 0 rejects a missing '=' (-1) and an empty name ("=x" gives 0). The value may be empty
    // or hold more '=': "A=b=c" sets A to "b=c".
    if (eq <= 0) throw TUsageError{QStringLiteral("--set takes NAME=VALUE, not \"%1\"").arg(set)};
    placeholders.SetValue(set.left(eq), set.mid(eq + 1));
  }
  // The default comes from the options file. An explicit value outside 0..100 is a usage error.
  const int quality = args.IntValue(QStringLiteral("--quality"), DefaultJpgQuality(), 0, 100);

  TnStdErrMessageSink sink;
  TDocRenderer renderer(&sink);
  renderer.Viewer().SetReplacePlaceholders(!args.Has(QStringLiteral("--no-placeholders")));
  renderer.LoadTemplate(templateFile);
  const int missing = renderer.Repaint(placeholders);
  // Missing pictures only cause a warning: the snapshot is still saved and the command still
  // returns ExitDone.
  if (missing > 0) Error(QStringLiteral("%1 picture(s) of the template are missing").arg(missing));
  const QImage image = renderer.Snapshot();
  TOutputImage::SaveBitmapWithMetaData(*out, image, quality,
                                       args.Value(QStringLiteral("--comment")).value_or(QString()));
  Print(stdout, QStringLiteral("%1 (%2 x %3)\n").arg(*out).arg(image.width()).arg(image.height()));
  return ExitDone;
}

namespace {

int JobNew(const QStringList &AArgs) {
  const TArgs args(AArgs, {}, {});
  const QStringList &pos = args.Positional(2, 2);
  const QString folder = TMatJob::NewJobFolder(pos[0], pos[1]);
  // The folder is derived from both words first, so an existing job is reported and left as it is.
  if (TJobService::JobExists(folder)) {
    Error(QStringLiteral("a job exists already in \"%1\"").arg(folder));
    return ExitFailed;
  }
  TnStdErrMessageSink sink;
  TMatJob job;
  job.SetMessageSink(&sink);
  if (!TJobService::NewJob(job, pos[0], pos[1])) return ExitFailed;
  Print(stdout, folder + u'\n');
  return ExitDone;
}

int JobAddTemplate(const QStringList &AArgs) {
  const TArgs args(
      AArgs, {QStringLiteral("--non-composite"), QStringLiteral("--no-loop-group"), QStringLiteral("--no-loop-indiv")},
      {QStringLiteral("--album"), QStringLiteral("--format"), QStringLiteral("--type")});
  const QStringList &pos = args.Positional(2, 2);
  const std::optional<QString> format = args.Value(QStringLiteral("--format"));
  if (format && *format != QLatin1String(".jpg") && *format != QLatin1String(".png"))
    throw TUsageError{QStringLiteral("--format is .jpg or .png")};
  const std::optional<QString> type = args.Value(QStringLiteral("--type"));
  if (type && *type != QLatin1String("individual") && *type != QLatin1String("group"))
    throw TUsageError{QStringLiteral("--type is individual or group")};

  TnStdErrMessageSink sink;
  TMatJob job;
  job.SetMessageSink(&sink);
  TJobService::LoadJob(job, pos[0]);
  // The returned index addresses the new TmpList entry. The options below change that entry before
  // the single save.
  const int i = job.AddTemplateFile(pos[1]);
  TTmpItem &item = job.TmpList[i];
  if (const auto album = args.Value(QStringLiteral("--album")))
    item.OutputAlbumName = album->isEmpty() ? QStringLiteral("ZelboAlbum") : *album;
  if (format) item.OutputFormat = *format;
  if (type) item.OutputImageType = *type;
  if (args.Has(QStringLiteral("--non-composite"))) item.OutputIsComposite = false;
  if (args.Has(QStringLiteral("--no-loop-group"))) item.LoopGroupPhoto = false;
  if (args.Has(QStringLiteral("--no-loop-indiv"))) item.LoopIndivPhoto = false;
  // The summary is printed only after the job file was saved.
  if (!job.SaveToFile()) return ExitFailed;
  Print(stdout,
        QStringLiteral("%1: album \"%2\", %3, %4, %5, loops: group %6, individual %7\n")
            .arg(job.TmpList.FilenameWithRelPath(i), item.OutputAlbumName, item.OutputFormat, item.OutputImageType,
                 item.OutputIsComposite ? QStringLiteral("composite") : QStringLiteral("non-composite"),
                 item.LoopGroupPhoto ? QStringLiteral("on") : QStringLiteral("off"),
                 item.LoopIndivPhoto ? QStringLiteral("on") : QStringLiteral("off")));
  return ExitDone;
}

int JobInfo(const QStringList &AArgs) {
  const TArgs args(AArgs, {}, {});
  const QString dir = args.Positional(1, 1).first();
  TnStdErrMessageSink sink;
  TMatJob job;
  job.SetMessageSink(&sink);
  TJobService::LoadJob(job, dir);
  TJobService::InitLists(job);
  QString text;
  text += QStringLiteral("Job: %1\n").arg(job.FileName);
  const QString gpJob = job.JobData.GetValue(QStringLiteral("GpJobID"));
  text += QStringLiteral("Platform job: %1\n")
              .arg(gpJob.isEmpty() || gpJob == QLatin1String("0") ? QStringLiteral("not linked") : gpJob);
  text += QStringLiteral("Albums: %1\n").arg(job.Lists.GroupList.Count());
  text +=
      QStringLiteral("Photos: %1 in the table, %2 in \"Import\"\n").arg(job.ImageCountCsv()).arg(job.ImageCountFiles());
  text += QStringLiteral("Templates: %1\n").arg(job.TmpList.Count());
  for (int i = 0; i < job.TmpList.Count(); ++i) {
    const TTmpItem &t = job.TmpList[i];
    text += QStringLiteral("  %1%2: album \"%3\", %4, %5, %6, loops: group %7, individual %8\n")
                .arg(t.IsChecked ? QString() : QStringLiteral("(unchecked) "), job.TmpList.FilenameWithRelPath(i),
                     t.OutputAlbumName, t.OutputFormat, t.OutputImageType,
                     t.OutputIsComposite ? QStringLiteral("composite") : QStringLiteral("non-composite"),
                     t.LoopGroupPhoto ? QStringLiteral("on") : QStringLiteral("off"),
                     t.LoopIndivPhoto ? QStringLiteral("on") : QStringLiteral("off"));
  }
  // After InitLists, Lists.Count is the number of combinations to export.
  text += QStringLiteral("Combinations: %1\n").arg(job.Lists.Count());
  int files = 0;
  // Only files directly in the export folder are counted; subfolders are not descended.
  for (QDirIterator it(job.FolderExport(), QDir::Files); it.hasNext(); it.next()) ++files;
  text += QStringLiteral("Export folder: %1 file(s)\n").arg(files);
  Print(stdout, text);
  return ExitDone;
}

} // namespace

int RunJob(const QStringList &AArgs) {
  // Each subcommand receives only the words after its own name.
  if (AArgs.isEmpty()) throw TUsageError{QStringLiteral("job needs new, add-template or info")};
  const QString sub = AArgs.first();
  if (sub == QLatin1String("new")) return JobNew(AArgs.mid(1));
  if (sub == QLatin1String("add-template")) return JobAddTemplate(AArgs.mid(1));
  if (sub == QLatin1String("info")) return JobInfo(AArgs.mid(1));
  throw TUsageError{QStringLiteral("unknown job command \"%1\"").arg(sub)};
}

int RunExport(const QStringList &AArgs) {
  const TArgs args(AArgs,
                   {QStringLiteral("--overwrite"), QStringLiteral("--no-skip-missing"), QStringLiteral("--no-pdf"),
                    QStringLiteral("--quiet"), QStringLiteral("--json")},
                   {QStringLiteral("--threads"), QStringLiteral("--quality"), QStringLiteral("--memory-budget"),
                    QStringLiteral("--shard")});
  const QString dir = args.Positional(1, 1).first();
  std::optional<TShard> shard;
  if (const std::optional<QString> v = args.Value(QStringLiteral("--shard"))) shard = ParseShard(*v);
  // The default of 0 is outside the accepted 1..256, so 0 reaches the engine only when --threads
  // is absent.
  const int threads = args.IntValue(QStringLiteral("--threads"), 0, 1, 256);
  // The budget is handled in MB. The byte default is shifted right by 20 to get MB, and the value
  // is shifted back into a qint64 later, so even the 1 << 20 MB maximum does not overflow.
  const int budgetMb =
      args.IntValue(QStringLiteral("--memory-budget"), int(TExportOptions::kDefaultMemoryBudget >> 20), 16, 1 << 20);
  const int quality = args.IntValue(QStringLiteral("--quality"), DefaultJpgQuality(), 0, 100);
  const bool quiet = args.Has(QStringLiteral("--quiet"));

  TnStdErrMessageSink sink;
  TMatJob job;
  job.SetMessageSink(&sink);
  TJobService::LoadJob(job, dir);
  TJobService::InitLists(job);

  TExportEngine engine(job);
  engine.MessageSink = &sink;
  engine.Options.Overwrite = args.Has(QStringLiteral("--overwrite"));
  // Images with missing photos are skipped only if the job's own setting asks for it and
  // --no-skip-missing is absent.
  engine.Options.SkipImagesWithMissingPhotos =
      TJobService::SkipIfImageMissing(job) && !args.Has(QStringLiteral("--no-skip-missing"));
  engine.Options.MakePdf = !args.Has(QStringLiteral("--no-pdf"));
  engine.Options.Quality = quality;
  engine.Options.Threads = threads;
  engine.Options.MemoryBudget = qint64(budgetMb) << 20;
  // With --shard, the part runner does the run and all the printing; nothing below runs.
  if (shard) return RunExportPart(job, engine, *shard, quiet, args.Has(QStringLiteral("--json")));
  QElapsedTimer watch;
  watch.start();
  const bool complete = RunExportEngine(engine, quiet);

  const TExportProgress &p = engine.Progress();
  QString text = engine.ResultText() + u'\n';
  // Fewer workers than threads means the memory budget limited them, so the budget is named in MB.
  if (engine.WorkerCount() < engine.ThreadCount())
    text += QStringLiteral("%1 of %2 workers used: their pages would not fit the memory budget of %3 MB.\n")
                .arg(engine.WorkerCount())
                .arg(engine.ThreadCount())
                .arg(budgetMb);
  text +=
      QStringLiteral("%1 image(s) made, %2 existing image(s) kept, %3 skipped for missing photos; images in \"%4\"\n")
          .arg(p.Made)
          .arg(p.Existing)
          .arg(p.MissingPhotos)
          .arg(TnPath::ExcludeTrailingPathDelimiter(job.FolderExport()));
  if (engine.Options.MakePdf) {
    if (!engine.PdfWritten().isEmpty())
      text += QStringLiteral("PDF: \"%1\"\n").arg(engine.PdfWritten());
    else
      text += QStringLiteral("No image was made in this run, so no PDF was written.\n");
  }
  if (!complete) text += QStringLiteral("Stopped: the export is incomplete.\n");
  if (args.Has(QStringLiteral("--json"))) {
    TRunSummary summary;
    summary.Made = p.Made;
    summary.Existing = p.Existing;
    summary.Skipped = p.MissingPhotos;
    // Combinations not reached count as failed: a stop after 80 of 100 gives 20.
    summary.Failed = p.Total - p.Done;
    summary.Seconds = double(watch.elapsed()) / 1000.0;
    summary.Complete = complete;
    summary.Pdf = engine.PdfWritten();
    // With --json, the summary replaces the whole text instead of being added to it.
    text = summary.Json();
  }
  Print(stdout, text);
  // A stopped run exits with ExitFailed, although the images already made stay.
  return complete ? ExitDone : ExitFailed;
}

int RunDemo(const QStringList &AArgs) {
  const TArgs args(AArgs, {}, {});
  const QString workDir = args.Positional(1, 1).first();
  // Refuses when the demo folder already holds a job file, so an earlier demo is never
  // overwritten.
  if (TnFile::FileExists(TJobService::JobFile(TnPath::Combine(workDir, TDemoJob::kFolderName)))) {
    Error(QStringLiteral("a demo job exists already in \"%1\"").arg(workDir));
    return ExitFailed;
  }
  TnStdErrMessageSink sink;
  // The demo uses the default TOptions.
  const QString folder = TDemoJob::Create(workDir, TDemoJob::TOptions(), &sink);
  Print(stdout, QStringLiteral("Demo job written to \"%1\".\nExport it with: zelbo-cli export \"%1\"\n").arg(folder));
  return ExitDone;
}

} // namespace cli
