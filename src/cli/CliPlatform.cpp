#include "CliPlatform.h"

#include "CliCommon.h"
#include "Obj.ExportEngine.h"
#include "Obj.JobService.h"
#include "Obj.GPApi.h"
#include "Obj.GPCredentials.h"
#include "Obj.GPImport.h"
#include "Obj.MatJob.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"
#include "ToolObj.nOpt.h"

#include <QTextStream>

#include <cstdio>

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
  tcsetattr(STDIN_FILENO, TCSANOW, &gTerminal);
  std::signal(ASignal, SIG_DFL);
  raise(ASignal);
}

QString ReadLine(const QString &APrompt, bool AHidden) {
  const bool hide = AHidden && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &gTerminal) == 0;
  constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  struct sigaction previous[std::size(kSignals)] = {};
  if (hide) {
    struct sigaction restore = {};
    restore.sa_handler = RestoreEchoAndDie;
    sigemptyset(&restore.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &restore, &previous[i]);
    termios quiet = gTerminal;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  // The prompt comes once the terminal is quiet, so nothing typed after it shows.
  Print(stderr, APrompt);
  QTextStream in(stdin);
  const QString line = in.readLine();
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
    QObject::connect(&Api, &TGPApi::Message, &Api, [AQuiet](const QString &AText) {
      if (!AQuiet) Print(stderr, AText + u'\n');
    });
    QObject::connect(&Api, &TGPApi::Progress, &Api, [this](double) {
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
      fromJob = Store.TakeFromJobData(AJob->JobData);
      if (user.isEmpty()) user = AJob->JobData.GetValue(QStringLiteral("GpUserName")).trimmed();
    }
    if (user.isEmpty()) user = ReadLine(QStringLiteral("User name: "), false).trimmed();
    // Only a password typed in or taken from an old job file is kept.
    bool keep = false;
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
      Error(QStringLiteral("login as \"%1\" failed").arg(user));
      return false;
    }
    if (keep) Store.SetPassword(user, Api.password());
    if (AJob) AJob->JobData.SetValue(QStringLiteral("GpUserName"), user);
    return true;
  }

  TGPApi Api;
  TGPCredentialStore Store;

private:
  bool FStopSent = false;
};

void PrintMessage(const QString &AMessage) {
  const TnMessageText m = TnMessageText::Parse(AMessage);
  Print(stdout, m.Caption + QStringLiteral(": ") + m.Body + u'\n');
}

int RunJobs(const QStringList &AArgs) {
  const TArgs args(AArgs, {QStringLiteral("--quiet")}, {});
  args.Positional(0, 0);
  TSession s(true);
  if (!s.Login(nullptr)) return ExitFailed;
  if (!s.Api.GetJobs()) {
    Error(QStringLiteral("the job list could not be loaded"));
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
  if (!ok || id <= 0) throw TUsageError{QStringLiteral("PLATFORM_JOB_ID must be a positive number")};
  TMatJob job;
  TJobService::LoadJob(job, pos[0]);
  TSession s(true);
  if (!s.Login(&job)) return ExitFailed;
  if (!s.Api.GetJobs()) {
    Error(QStringLiteral("the job list could not be loaded"));
    return ExitFailed;
  }
  for (int i = 0; i < s.Api.Jobs.Count(); ++i) {
    if (s.Api.Jobs.GetIdPrivate(i) != id) continue;
    job.JobData.SetValue(QStringLiteral("GpJobID"), QString::number(id));
    job.JobData.SetValue(QStringLiteral("GpJobName"), s.Api.Jobs.GetNamePrivate(i));
    job.JobData.SetValue(QStringLiteral("GpJobInternalName"), s.Api.Jobs.GetInternalNamePrivate(i));
    if (!job.SaveToFile()) return ExitFailed;
    Print(stdout, QStringLiteral("Linked to \"%1 (%2)\".\n").arg(s.Api.Jobs.GetNamePrivate(i), s.Api.Jobs.GetInternalNamePrivate(i)));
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

int RunUpload(const QStringList &AArgs) {
  const TArgs args(AArgs, {QStringLiteral("--overwrite"), QStringLiteral("--no-skip-missing"), QStringLiteral("--quiet")},
                   {QStringLiteral("--album-names")});
  const QString dir = args.Positional(1, 1).first();
  const bool quiet = args.Has(QStringLiteral("--quiet"));
  TnStdErrMessageSink sink;
  TMatJob job;
  job.SetMessageSink(&sink);
  TJobService::LoadJob(job, dir);
  if (const auto mode = args.Value(QStringLiteral("--album-names"))) {
    const QStringList names{QStringLiteral("Flat"), QStringLiteral("Template"), QStringLiteral("Team"), QStringLiteral("Code")};
    bool known = false;
    for (const QString &n : names) known = known || n.compare(*mode, Qt::CaseInsensitive) == 0;
    if (!known) throw TUsageError{QStringLiteral("--album-names must be Flat, Template, Team or Code")};
    job.JobData.SetValue(QStringLiteral("ExportAlbumNames"), *mode);
  }
  const qint64 jobId = job.JobData.GetValue(QStringLiteral("GpJobID")).trimmed().toLongLong();
  if (jobId <= 0) {
    Error(QStringLiteral("the job is not linked to a platform job (zelbo-cli platform link)"));
    return ExitFailed;
  }
  TSession s(quiet);
  if (!s.Login(&job)) return ExitFailed;
  job.SaveToFile();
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
  const bool prepared = RunExportEngine(engine, quiet);
  if (!quiet) Print(stderr, engine.ResultText() + u'\n');
  if (!prepared) {
    PrintMessage(QStringLiteral("Stopped|") + engine.ResultText());
    return ExitFailed;
  }

  s.Api.UploadList.clear();
  for (const TExportedImage &img : engine.UploadList())
    if (!img.GalleryName.isEmpty() && TnFile::FileSize(img.FileName) > 0)
      s.Api.UploadList.push_back({img.GalleryName, 0, img.FileName, img.PhotoType});
  const bool ok = s.Api.TASK_UploadPhotos();
  PrintMessage(ok ? QStringLiteral("Finished|Uploading of %1 images finished.").arg(s.Api.NumPhotosUpLoaded())
                  : QStringLiteral("Stopped|Uploading incomplete, stopped at %1 of %2 images.")
                        .arg(s.Api.NumPhotosUpLoaded())
                        .arg(s.Api.UploadList.size()));
  return ok ? ExitDone : ExitFailed;
}

} // namespace

int RunPlatformCommand(const QStringList &AArgs) {
  if (AArgs.isEmpty()) throw TUsageError{QStringLiteral("platform needs a subcommand: jobs, link, import or upload")};
  const QString sub = AArgs.first();
  const QStringList rest = AArgs.mid(1);
  if (sub == QLatin1String("jobs")) return RunJobs(rest);
  if (sub == QLatin1String("link")) return RunLink(rest);
  if (sub == QLatin1String("import")) return RunImport(rest);
  if (sub == QLatin1String("upload")) return RunUpload(rest);
  throw TUsageError{QStringLiteral("unknown platform subcommand \"%1\"").arg(sub)};
}

} // namespace cli
