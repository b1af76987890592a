/*
 * Implements the platform subcommands: jobs, link, import, prepare and upload. Each creates a
 * TSession and logs in before any request. The session loads the connection settings, prints
 * client messages unless quiet, and turns a Ctrl+C into one Stop of the client. Prepare finds or
 * creates the job's albums once and saves their ids in the job folder. Upload exports and then
 * uploads the whole job. As one part given by --shard, it instead reads those saved ids and never
 * writes the job file. ReadLine turns echo off for hidden prompts and restores it even when a
 * signal ends the program.
 */
#include "CliPlatform.h"

#include "CliCommon.h"
#include "CliShards.h"
#include "Obj.ExportEngine.h"
#include "Obj.ExportPlan.h"
#include "Obj.GPAlbumIds.h"
#include "Obj.GPApi.h"
#include "Obj.GPCredentials.h"
#include "Obj.GPImport.h"
#include "Obj.JobService.h"
#include "Obj.MatJob.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"
#include "ToolObj.nOpt.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTextStream>

#include <cstdio>

#include <algorithm>
#include <csignal>
#include <iterator>

#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace cli {

namespace {

// The terminal as it was before echo went off, for the signal handler.
termios gTerminal{};

// Ctrl+C (or a hang-up) at the hidden prompt ends the program, with echo back on.
extern "C" void RestoreEchoAndDie(int ASignal) {
  // The saved terminal settings come back first. The default action is then reset and the signal
  // raised again, so the program ends as it would have without this handler.
  tcsetattr(STDIN_FILENO, TCSANOW, &gTerminal);
  std::signal(ASignal, SIG_DFL);
  raise(ASignal);
}

QString ReadLine(const QString &APrompt, bool AHidden) {
  // Echo is hidden only at a terminal whose settings can be read; piped input is read unchanged.
  // tcgetattr also fills gTerminal, which the handler restores.
  const bool hide = AHidden && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &gTerminal) == 0;
  constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  struct sigaction previous[std::size(kSignals)] = {};
  if (hide) {
    struct sigaction restore = {};
    restore.sa_handler = RestoreEchoAndDie;
    sigemptyset(&restore.sa_mask);
    // The handlers for all four signals are installed before echo goes off. The previous actions
    // are kept so they can be put back afterwards.
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &restore, &previous[i]);
    termios quiet = gTerminal;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  // The prompt comes once the terminal is quiet, so nothing typed after it shows.
  Print(stderr, APrompt);
  QTextStream in(stdin);
  const QString line = in.readLine();
  // Echo comes back before the old handlers do. The newline stands in for the Enter key, which was
  // not echoed.
  if (hide) {
    tcsetattr(STDIN_FILENO, TCSANOW, &gTerminal);
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous[i], nullptr);
    Print(stderr, QStringLiteral("\n"));
  }
  return line;
}

// The client with the connection settings, its messages on standard error.
class TSession {
public:
  explicit TSession(bool AQuiet) {
    TnOpt options;
    options.LoadWithDefaults();
    Api.LoadConnectionSettings(options);
    // The session owns Api, so the this-capture in the Progress handler lives as long as the
    // connection does.
    QObject::connect(&Api, &TGPApi::Message, &Api, [AQuiet](const QString &AText) {
      if (!AQuiet) Print(stderr, AText + u'\n');
    });
    QObject::connect(&Api, &TGPApi::Progress, &Api, [this](double) {
      // FStopSent makes sure Stop is sent once, however many progress reports follow the Ctrl+C.
      if (StopRequested() && !FStopSent) {
        FStopSent = true;
        Api.Stop();
      }
    });
    InstallStopHandler();
  }

  // ZELBO_GP_USER / ZELBO_GP_PASSWORD, the job's user name, the credential
  // store, or the terminal; then the token request.
  bool Login(TMatJob *AJob) {
    // Configuration is checked first, so the user is never prompted for a connection that cannot
    // work.
    if (!Api.IsConfigured()) {
      Error(QStringLiteral("the platform connection is not configured (set ZELBO_GP_URL_AUTH, ZELBO_GP_URL_API, "
                           "ZELBO_GP_URL_UPLOAD, ZELBO_GP_CLIENT_ID and ZELBO_GP_CLIENT_SECRET, or the same keys "
                           "in the options file)"));
      return false;
    }
    QString user = qEnvironmentVariable("ZELBO_GP_USER").trimmed();
    QString password = qEnvironmentVariable("ZELBO_GP_PASSWORD");
    QString fromJob;
    if (AJob) {
      // A password held in the job data is taken out here; a job saved after this no longer holds
      // it.
      fromJob = Store.TakeFromJobData(AJob->JobData);
      if (user.isEmpty()) user = AJob->JobData.GetValue(QStringLiteral("GpUserName")).trimmed();
    }
    if (user.isEmpty()) user = ReadLine(QStringLiteral("User name: "), false).trimmed();
    // Only a password typed in or taken from an old job file is kept.
    bool keep = false;
    // Password sources in order: environment (not kept), the old job file (kept), the credential
    // store (already kept), and the terminal (kept).
    if (password.isEmpty()) {
      password = fromJob;
      keep = !password.isEmpty();
    }
    if (password.isEmpty()) password = Store.Password(user);
    if (password.isEmpty()) {
      password = ReadLine(QStringLiteral("Password for %1: ").arg(user), true);
      keep = true;
    }
    Api.SetUserCredentials(user, password);
    if (!Api.GetToken()) {
      Error(QStringLiteral("login as \"%1\" failed: %2").arg(user, Reason()));
      return false;
    }
    // Api.password() is stored only after the token request succeeded, so a wrong typed password
    // is never kept.
    if (keep) Store.SetPassword(user, Api.password());
    // The user name reaches the job file only if the caller saves the job.
    if (AJob) AJob->JobData.SetValue(QStringLiteral("GpUserName"), user);
    return true;
  }

  // Why the last request failed, in words; the client's texts hold no secrets.
  QString Reason() const {
    const TGPError &e = Api.LastError();
    QString text = e.Text.isEmpty() ? QStringLiteral("no reason given") : e.Text;
    switch (e.Kind) {
    case TGPErrorKind::Unauthorized:
      return QStringLiteral("the platform refused the credentials or the session (%1)").arg(text);
    case TGPErrorKind::NotConfigured: return QStringLiteral("the platform connection is not configured (%1)").arg(text);
    case TGPErrorKind::TooLarge: return QStringLiteral("the platform's answer is too large (%1)").arg(text);
    // Other error kinds return the client's text unchanged.
    default: return text;
    }
  }

  TGPApi Api;
  TGPCredentialStore Store;

private:
  bool FStopSent = false;
};

void PrintMessage(const QString &AMessage) {
  const TnMessageText m = TnMessageText::Parse(AMessage);
  // Messages built as "Caption|Body", like those below, print as "Caption: Body".
  Print(stdout, m.Caption + QStringLiteral(": ") + m.Body + u'\n');
}

int RunJobs(const QStringList &AArgs) {
  const TArgs args(AArgs, {QStringLiteral("--quiet")}, {});
  // Positional(0, 0) rejects any positional word.
  args.Positional(0, 0);
  // The session is created quiet here whatever the flags.
  TSession s(true);
  if (!s.Login(nullptr)) return ExitFailed;
  if (!s.Api.GetJobs()) {
    Error(QStringLiteral("the job list could not be loaded: %1").arg(s.Reason()));
    return ExitFailed;
  }
  QString out;
  for (int i = 0; i < s.Api.Jobs.Count(); ++i)
    out += QStringLiteral("%1\t%2 (%3)\n")
               .arg(s.Api.Jobs.GetIdPrivate(i))
               .arg(s.Api.Jobs.GetNamePrivate(i), s.Api.Jobs.GetInternalNamePrivate(i));
  Print(stdout, out);
  return ExitDone;
}

int RunLink(const QStringList &AArgs) {
  const TArgs args(AArgs, {}, {});
  const QStringList &pos = args.Positional(2, 2);
  bool ok = false;
  const qint64 id = pos[1].toLongLong(&ok);
  // "0", negative numbers and non-numbers are rejected before any network request.
  if (!ok || id <= 0) throw TUsageError{QStringLiteral("PLATFORM_JOB_ID must be a positive number")};
  TMatJob job;
  TJobService::LoadJob(job, pos[0]);
  TSession s(true);
  if (!s.Login(&job)) return ExitFailed;
  if (!s.Api.GetJobs()) {
    Error(QStringLiteral("the job list could not be loaded: %1").arg(s.Reason()));
    return ExitFailed;
  }
  for (int i = 0; i < s.Api.Jobs.Count(); ++i) {
    // The link is made only for an id in the account's own job list. The names are copied so that
    // job info shows them without a request.
    if (s.Api.Jobs.GetIdPrivate(i) != id) continue;
    TJobService::SetGpJobId(job, id);
    job.JobData.SetValue(QStringLiteral("GpJobName"), s.Api.Jobs.GetNamePrivate(i));
    job.JobData.SetValue(QStringLiteral("GpJobInternalName"), s.Api.Jobs.GetInternalNamePrivate(i));
    if (!job.SaveToFile()) return ExitFailed;
    Print(stdout, QStringLiteral("Linked to \"%1 (%2)\".\n")
                      .arg(s.Api.Jobs.GetNamePrivate(i), s.Api.Jobs.GetInternalNamePrivate(i)));
    return ExitDone;
  }
  Error(QStringLiteral("the account has no platform job %1").arg(id));
  return ExitFailed;
}

int RunImport(const QStringList &AArgs) {
  const TArgs args(AArgs, {QStringLiteral("--quiet")}, {QStringLiteral("--albums")});
  const QString dir = args.Positional(1, 1).first();
  TnStringList albums;
  if (const auto v = args.Value(QStringLiteral("--albums"))) albums.SetCommaText(*v);
  TMatJob job;
  TJobService::LoadJob(job, dir);
  TSession s(args.Has(QStringLiteral("--quiet")));
  if (!s.Login(&job)) return ExitFailed;
  const TGPImport::TResult r = TGPImport::Run(s.Api, job, albums.Lines());
  // The job keeps the album choice and loses a password it may have held.
  job.SaveToFile();
  PrintMessage(r.Message);
  return r.Ok ? ExitDone : ExitFailed;
}

// --album-names: the grouping the job is exported with this time.
void TakeAlbumNames(const TArgs &AArgs, TMatJob &AJob) {
  // Without --album-names, the job keeps the grouping saved in its file.
  if (const auto mode = AArgs.Value(QStringLiteral("--album-names"))) {
    const std::optional<TOutputAlbumType> grouping = TJobService::AlbumGroupingOfName(*mode);
    if (!grouping)
      throw TUsageError{QStringLiteral("--album-names must be %1").arg(TJobService::AlbumGroupingNames().join(u", "))};
    TJobService::SetAlbumGrouping(AJob, *grouping);
  }
}

// Loads the job of ADir with the grouping of the arguments; its platform job,
// 0 (and the reason told) when it is not linked to one.
qint64 LoadLinkedJob(const TArgs &AArgs, const QString &ADir, TMatJob &AJob) {
  TJobService::LoadJob(AJob, ADir);
  TakeAlbumNames(AArgs, AJob);
  const qint64 jobId = TJobService::GpJobId(AJob);
  if (jobId <= 0) Error(QStringLiteral("the job is not linked to a platform job (zelbo-cli platform link)"));
  // A negative id also becomes 0, so callers test only for 0.
  return std::max<qint64>(jobId, 0);
}

// Every album the job's images go to, found or created once, the ids kept in
// the job folder for the parts' uploads.
int RunPrepare(const QStringList &AArgs) {
  const TArgs args(AArgs, {QStringLiteral("--quiet")}, {QStringLiteral("--album-names")});
  const QString dir = args.Positional(1, 1).first();
  TnStdErrMessageSink sink;
  TMatJob job;
  job.SetMessageSink(&sink);
  const qint64 jobId = LoadLinkedJob(args, dir, job);
  if (jobId == 0) return ExitFailed;
  TSession s(args.Has(QStringLiteral("--quiet")));
  if (!s.Login(&job)) return ExitFailed;
  // The parts read the grouping from the job file, never writing it themselves.
  if (!job.SaveToFile()) return ExitFailed;
  s.Api.SetCurrentJobID(jobId);
  if (!s.Api.GetGalleries(false)) {
    PrintMessage(QStringLiteral("Problem with GotPhoto|Can not access GotPhoto albums. Process stopped."));
    return ExitFailed;
  }
  TJobService::InitLists(job);
  const TExportPlan plan = TExportPlan::Make(job);
  QStringList names;
  QSet<QString> seen;
  // Only entries that make an image and name an album are kept, each album once in order of first
  // appearance: albums A, B, A give [A, B].
  for (const TPlanEntry &e : plan.Entries())
    if (e.HasImage && !e.Gallery.isEmpty() && !seen.contains(e.Gallery)) {
      seen.insert(e.Gallery);
      names << e.Gallery;
    }
  TGPAlbumIds ids;
  ids.JobId = jobId;
  ids.Grouping = job.JobData.GetValue(TJobService::kKeyAlbumGrouping);
  // Secure returns the names that failed. The ids found are saved anyway, and any failure makes
  // the exit code ExitFailed.
  const QStringList failed = ids.Secure(s.Api, names);
  ids.Save(job);
  for (const QString &name : failed) Error(QStringLiteral("the album \"%1\" could not be found or created").arg(name));
  Print(stdout, QStringLiteral("Prepared %1 of %2 albums in \"%3\".\n")
                    .arg(ids.Ids.size())
                    .arg(names.size())
                    .arg(TGPAlbumIds::FileName(job)));
  return failed.isEmpty() ? ExitDone : ExitFailed;
}

// The albums prepared for the parts of the upload; none (and the reason told)
// when they were not prepared for this platform job and grouping.
std::optional<TGPAlbumIds> PreparedAlbums(const TMatJob &AJob, qint64 AJobId) {
  std::optional<TGPAlbumIds> ids = TGPAlbumIds::Load(AJob);
  const QString grouping = AJob.JobData.GetValue(TJobService::kKeyAlbumGrouping);
  // The saved ids count only for the same platform job and the same grouping name, compared
  // without regard to case.
  if (!ids || ids->JobId != AJobId || ids->Grouping.compare(grouping, Qt::CaseInsensitive) != 0) {
    Error(QStringLiteral("the albums of this job are not prepared for platform job %1 with album names \"%2\": run "
                         "zelbo-cli platform prepare first")
              .arg(AJobId)
              .arg(grouping));
    return std::nullopt;
  }
  return ids;
}

// False (and the reason told) when an album of the list was not prepared.
bool TakePreparedAlbums(const TGPAlbumIds &AIds, std::vector<TGPUploadListItem> &AList) {
  for (TGPUploadListItem &item : AList) {
    // value() gives 0 for a name that was never prepared, which the check below catches.
    item.GalleryID = AIds.Ids.value(item.GalleryName);
    if (item.GalleryID <= 0) {
      Error(QStringLiteral("the album \"%1\" was not prepared: run zelbo-cli platform prepare again")
                .arg(item.GalleryName));
      return false;
    }
  }
  return true;
}

int RunUpload(const QStringList &AArgs) {
  const TArgs args(AArgs,
                   {QStringLiteral("--overwrite"), QStringLiteral("--no-skip-missing"), QStringLiteral("--quiet"),
                    QStringLiteral("--json")},
                   {QStringLiteral("--album-names"), QStringLiteral("--shard")});
  const QString dir = args.Positional(1, 1).first();
  const bool quiet = args.Has(QStringLiteral("--quiet"));
  std::optional<TShard> shard;
  if (const std::optional<QString> v = args.Value(QStringLiteral("--shard"))) shard = ParseShard(*v);
  // A part never saves the job, so its grouping must be the one prepare stored.
  if (shard && args.Value(QStringLiteral("--album-names")))
    throw TUsageError{
        QStringLiteral("a part uploads with the album names of platform prepare; --album-names goes there")};
  QElapsedTimer watch;
  watch.start();
  TnStdErrMessageSink sink;
  TMatJob job;
  job.SetMessageSink(&sink);
  const qint64 jobId = LoadLinkedJob(args, dir, job);
  if (jobId == 0) return ExitFailed;
  std::optional<TGPAlbumIds> albums;
  // For a part, the prepared albums are checked before login, so a missing preparation fails
  // without a network request.
  if (shard && !(albums = PreparedAlbums(job, jobId))) return ExitFailed;
  TSession s(quiet);
  if (!s.Login(&job)) return ExitFailed;
  // Parts run at once on many machines: none of them writes the job file.
  if (!shard) job.SaveToFile();
  s.Api.SetCurrentJobID(jobId);
  s.Api.SetCSVExcludeSuffix1(QString());
  s.Api.SetCSVExcludeSuffix2(QString());
  if (!s.Api.GetGalleries(false)) {
    PrintMessage(QStringLiteral("Problem with GotPhoto|Can not access GotPhoto albums. Process stopped."));
    return ExitFailed;
  }

  TJobService::InitLists(job);
  TExportEngine engine(job);
  engine.MessageSink = &sink;
  engine.Options.PlatformMode = true;
  engine.Options.Overwrite = args.Has(QStringLiteral("--overwrite"));
  engine.Options.SkipImagesWithMissingPhotos =
      TJobService::SkipIfImageMissing(job) && !args.Has(QStringLiteral("--no-skip-missing"));
  engine.Options.Quality = DefaultJpgQuality();
  // The part's selection comes from a plan built from the same job, using the shard's index and
  // count.
  if (shard) engine.Options.Selection = TExportPlan::Make(job).PartSelection(shard->Index, shard->Count);
  const bool prepared = RunExportEngine(engine, quiet);
  if (!quiet) Print(stderr, engine.ResultText() + u'\n');
  // An export that did not complete stops before anything is uploaded.
  if (!prepared) {
    PrintMessage(QStringLiteral("Stopped|") + engine.ResultText());
    return ExitFailed;
  }

  s.Api.UploadList.clear();
  for (const TExportedImage &img : engine.UploadList())
    if (!img.GalleryName.isEmpty() && TnFile::FileSize(img.FileName) > 0)
      s.Api.UploadList.push_back({img.GalleryName, 0, img.FileName, img.PhotoType});
  if (shard && !TakePreparedAlbums(*albums, s.Api.UploadList)) return ExitFailed;
  // A part with nothing to send is complete.
  const bool ok = (shard && s.Api.UploadList.empty()) || s.Api.TASK_UploadPhotos();
  if (shard) {
    TRunSummary summary;
    summary.Part = shard;
    summary.Made = s.Api.NumPhotosUpLoaded();
    summary.Existing = s.Api.NumSkipped();
    summary.Skipped = engine.Progress().MissingPhotos;
    // Example: with 50 listed, 40 uploaded and 5 skipped, a failed run counts 5 failed. A complete
    // run counts 0.
    summary.Failed = ok ? 0 : int(s.Api.UploadList.size()) - summary.Made - summary.Existing;
    summary.Seconds = double(watch.elapsed()) / 1000.0;
    summary.Complete = ok;
    // A part's summary is printed as JSON or as one line; the message below is only for whole
    // runs.
    Print(stdout, args.Has(QStringLiteral("--json")) ? summary.Json() : summary.Line());
    return ok ? ExitDone : ExitFailed;
  }
  PrintMessage(ok ? QStringLiteral("Finished|Uploading of %1 images finished.").arg(s.Api.NumPhotosUpLoaded())
                  : QStringLiteral("Stopped|Uploading incomplete, stopped at %1 of %2 images.")
                        .arg(s.Api.NumPhotosUpLoaded())
                        .arg(s.Api.UploadList.size()));
  return ok ? ExitDone : ExitFailed;
}

} // namespace

int RunPlatformCommand(const QStringList &AArgs) {
  if (AArgs.isEmpty())
    throw TUsageError{QStringLiteral("platform needs a subcommand: jobs, link, import, prepare or upload")};
  const QString sub = AArgs.first();
  // Each subcommand receives only the words after its own name.
  const QStringList rest = AArgs.mid(1);
  if (sub == QLatin1String("jobs")) return RunJobs(rest);
  if (sub == QLatin1String("link")) return RunLink(rest);
  if (sub == QLatin1String("import")) return RunImport(rest);
  if (sub == QLatin1String("upload")) return RunUpload(rest);
  if (sub == QLatin1String("prepare")) return RunPrepare(rest);
  throw TUsageError{QStringLiteral("unknown platform subcommand \"%1\"").arg(sub)};
}

} // namespace cli
