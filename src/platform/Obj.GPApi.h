#pragma once
// The client of the photo platform's web API: login, the account's jobs, the
// albums of a job, the job's metadata export, the photo download and the
// image upload. Every operation is called on one thread (the user-interface
// thread) and returns when it is done; long waits run in slices of at most
// 250 ms that signal Progress and run the work that tasks hand back.
//
// Listeners connect to the signals with their own widget as context, so a
// screen that is left stops listening without resetting anything by hand.

#include "Obj.CsvList.h"
#include "Obj.GPHttp.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QElapsedTimer;
class TGPTaskSet;
class QThreadPool;
class TGPApi;
class TnOpt;
struct TGPShared;

// A JSON array answer of the platform with typed field access. Ids and counts
// arrive as numbers or as strings of digits; field names may be dotted paths.
class TGPJsonList {
public:
  QString Jsonstring;

  int Count() const { return int(FItems.size()); }
  const QJsonArray &Items() const { return FItems; }
  void SetItems(const QJsonArray &AItems) { FItems = AItems; }
  void Append(const QJsonValue &AItem) { FItems.append(AItem); }
  void Clear();
  // Takes a list answer of the platform: false when it is not JSON. A JSON
  // answer is kept as Jsonstring; its items are taken when it is an array.
  bool LoadAnswer(const QByteArray &ABody, bool &AIsArray);

  // Raise EListError for an index outside the list, EConvertError for a
  // missing field or one that is not of the asked kind.
  qint64 GetInt(int AIndex, const QString &AField) const;
  QString GetStr(int AIndex, const QString &AField) const;

  // Undefined when a step of the dotted path is missing.
  static QJsonValue ValueAtPath(const QJsonValue &AValue, const QString &APath);
  static bool TryJsonInt(const QJsonValue &AValue, qint64 &AResult);

private:
  QJsonValue Item(int AIndex) const;
  QJsonArray FItems;
};

class TGPJobs : public TGPJsonList {
public:
  bool Sorted = true;
  qint64 GetIdPrivate(int AIndex) const { return GetInt(AIndex, QStringLiteral("id")); }
  QString GetNamePrivate(int AIndex) const { return GetStr(AIndex, QStringLiteral("name")); }
  QString GetInternalNamePrivate(int AIndex) const { return GetStr(AIndex, QStringLiteral("internal_name")); }
};

class TGPGalleries : public TGPJsonList {
public:
  qint64 JobId = 0;
  qint64 GetId(int AIndex) const { return GetInt(AIndex, QStringLiteral("id")); }
  QString GetName(int AIndex) const { return GetStr(AIndex, QStringLiteral("name")); }
  QString GetDescription(int AIndex) const { return GetStr(AIndex, QStringLiteral("description")); }
  qint64 GetPhotoCount(int AIndex) const { return GetInt(AIndex, QStringLiteral("photo_count")); }
};

// Why the last login or request of the client failed, free of secrets.
struct TGPError {
  TGPErrorKind Kind = TGPErrorKind::None;
  QString Text;
  // The platform's own words of a refused login, when it gave any.
  QString Said;
};

struct TGPUploadListItem {
  QString GalleryName;
  qint64 GalleryID = 0;
  QString FileName;
  QString phototype;
};

class TGPApi : public QObject {
  Q_OBJECT

public:
  // How the last login ended, read from the token and the last error.
  enum class TLoginOutcome {
    None,          // no login since the start or since the token was cleared
    LoggedIn,      // a token arrived
    Refused,       // the platform refused the user name or password
    NotConfigured, // settings of the connection are missing
    Stopped,       // the user stopped the wait
    Failed,        // no answer, an unexpected answer, a refused address
  };

  TGPApi();
  ~TGPApi() override;
  TGPApi(const TGPApi &) = delete;
  TGPApi &operator=(const TGPApi &) = delete;

  // --- connection settings ---
  QString UrlAuth;
  QString UrlApi;
  QString UrlUpload;
  QString ClientId;
  QString ClientSecret;
  QString Scope = QStringLiteral("core.jobs.write,core.jobs.read");
  // Takes the URLs, client id and secret from the settings (environment,
  // options file, build default).
  void LoadConnectionSettings(const TnOpt &AOpt);
  bool IsConfigured() const { return !UrlAuth.isEmpty() && !UrlApi.isEmpty(); }
  // The names of the connection settings a login needs that are empty
  // ("login address", "API address", "upload address", "client id", "client secret").
  QStringList MissingSettings() const;
  // Asks each of the three addresses once, without user and token, and says
  // what answered: one line per address ("Login address: 401 Unauthorized
  // (invalid_credentials)") or why nothing did.
  QStringList TestConnection();
  // Roots trusted besides the system's (a private platform's own CA).
  QList<QSslCertificate> CaCertificates;

  const QString &username() const { return Fusername; }
  void Setusername(const QString &AValue) { Fusername = AValue.trimmed(); }
  const QString &password() const { return Fpassword; }
  void Setpassword(const QString &AValue) { Fpassword = AValue.trimmed(); }
  const QString &Token() const { return FToken; }
  void SetToken(const QString &AValue);
  TLoginOutcome LoginOutcome() const;
  // Why the last login failed: the platform's own message for a refusal, the
  // missing settings, or the error of the request; free of secrets.
  QString LoginError() const { return FLastError.Said.isEmpty() ? FLastError.Text : FLastError.Said; }
  // A request with the token was refused since the last login: the session
  // has ended and the user has to log in again.
  bool SessionEnded() const { return FSessionEnded; }
  // Called when the platform refuses the token: clears it, stops the running
  // operation and signals SessionClosed (once per session).
  void TokenRefused();

  int TimeOut() const { return FTimeOut; }
  void SetTimeOut(int AValue);
  int MaxJobsLoaded() const { return FMaxJobsLoaded; }
  void SetMaxJobsLoaded(int AValue);
  int MaxGalleriesLoaded() const { return FMaxGalleriesLoaded; }
  void SetMaxGalleriesLoaded(int AValue);

  qint64 CurrentJobID() const { return FCurrentJobID; }
  void SetCurrentJobID(qint64 AValue);
  qint64 CurrentGalleryId() const { return FCurrentGalleryId; }

  const QString &CSVExcludeSuffix1() const { return FCSVExcludeSuffix1; }
  void SetCSVExcludeSuffix1(const QString &AValue) { FCSVExcludeSuffix1 = AValue.toUpper().trimmed(); }
  const QString &CSVExcludeSuffix2() const { return FCSVExcludeSuffix2; }
  void SetCSVExcludeSuffix2(const QString &AValue) { FCSVExcludeSuffix2 = AValue.toUpper().trimmed(); }

  // Answers of the API and of uploads larger than this end their request
  // with an error (photo files have a bound of their own).
  qint64 MaxAnswerBytes = 64LL << 20;
  // A photo file larger than this is no photo the import can use.
  qint64 MaxPhotoBytes = 1LL << 30;

  bool PhotoCRCCheck = true;
  bool SaveAsPhotoID = false;
  bool DownloadOverwrite = true;
  bool UploadOverwrite = false;
  bool GetCSVAsync = true;
  bool Simulate = false;

  // --- state ---
  TGPJobs Jobs;
  TGPGalleries galleries;
  TCsvList Csv;
  std::vector<TGPUploadListItem> UploadList;
  QStringList LogAll;
  QStringList Log;
  int NumPhotosDownLoaded() const { return FNumPhotosDownLoaded.load(); }
  int NumPhotosUpLoaded() const { return FNumPhotosUpLoaded.load(); }
  int NumSkipped() const { return fSkipped.load(); }
  int NumUploadErrors() const { return fUpTaskErrors.load(); }
  bool OperationInProgress() const { return FOperationInProgress; }
  // The reason of the last failed login, job list, album or metadata request
  // (Kind None after a success).
  const TGPError &LastError() const { return FLastError; }
  const QString &ThreadInfo() const { return FThreadInfo; }

  // --- operations (Booleans report success) ---
  bool SetUserCredentials(const QString &Ausername, const QString &Apassword);
  bool GetToken();
  bool GetJobs();
  bool GetGalleries(bool Aforce);
  void Stop();
  bool GetCsv(bool Aforce);
  bool TASK_GetPhotos(const QString &Apath, int ACompleteDownloadLoopTries);
  bool SecureGallery(const QString &AGalleryName, bool Aforce);
  bool CsvContainsFileName(const QString &AFileName, const QString &AGalleryName);
  bool TASK_UploadPhotos();

  // --- logging ---
  void LogMsg(const QString &AText, bool AEvent, int ALevel, const QString &ACode = QString());
  void LogException(const std::exception &AError, int ALevel, const QString &ACode);
  void LogProgress(int AShownIndex, int AShownTotal, int ADone, int ATotal, qint64 AElapsedMs, const QString &AVerb,
                   bool AEvent, int ALevel, const QString &ACode = QString());
  // The full log without the token, password or client secret.
  QStringList SanitizedLogAll() const;
  // Writes SanitizedLogAll atomically; raises EInOutError.
  void SaveLogAllToFile(const QString &AFileName) const;
  // At most the first four characters of a secret.
  static QString MaskSecret(const QString &ASecret);

  // --- shared helpers ---
  // The platform's own text of a refusal ("message", "error_description" or
  // "error" of a JSON answer), the start of a plain answer otherwise.
  static QString RefusalText(const QByteArray &ABody);
  // The access token of a login answer; empty when there is none.
  static QString TokenFromAnswer(const QByteArray &ABody);
  // The id of a newly made album; false when the answer holds none.
  static bool ResourceIdFromAnswer(const QByteArray &ABody, qint64 &AId);
  static void SortJsonArray(QJsonArray &AArray, const QString &AField);
  static QString MapCsvHeader(const QString &AHeader);
  // The target file of a downloaded photo; raises EArgumentError for a
  // platform file name that would leave AFolder.
  static QString PhotoTargetFileName(const QString &AFolder, const QString &AFileName, const QString &APhotoId,
                                     bool ASaveAsPhotoID, int ARow);
  // "hh:nn:ss" of a duration.
  static QString FormatElapsed(qint64 AMs);

Q_SIGNALS:
  // Progress of the running operation in percent (0..100).
  void Progress(double AProgress);
  // A user-level log line.
  void Message(const QString &AMessage);
  // The platform refused the token: the user is logged out.
  void SessionClosed();

private:
  // Requests on the calling thread; Prepare fills the shared request defaults.
  TGPHttpRequest PrepareRequest(const QString &ABase, const QString &APath, const QByteArray &AVerb,
                                bool ABearer) const;
  TGPHttpResult ExecuteShared(const TGPHttpRequest &ARequest);
  // The body of an authorised GET below UrlApi; a failing status raises.
  QByteArray GetApiBody(const QString &APath);
  // A failing status raises; 401 to a request with the token ends the session.
  void CheckStatus(const TGPHttpResult &AResult, int AExpected = 200);
  void RaiseProgress(double AValue);
  // Keeps the reason of a failure for LastError.
  void NoteError(const std::exception &AError);
  void NoteError(TGPErrorKind AKind, const QString &AText) { FLastError = {AKind, AText, {}}; }
  // An operation of its own starts: a Stop pressed while nothing ran is
  // forgotten, the last error too.
  void BeginOperation();
  // Waits AMs while the event loop runs and the tasks' hand-backs are served.
  void WaitTurn(int AMs);
  void DrainPosted();

  struct TSessionStop;

  // GetCsv pieces.
  struct TCsvAttempt;
  void StartCsvRequest(int AAttempt);
  void CsvRequestCompleted(const std::shared_ptr<TCsvAttempt> &AAttempt);
  void LoadCsvAnswer(const QByteArray &ABody);
  void DropExcludedRows();

  // TASK_GetPhotos pieces.
  void StartDownloadTasks(TGPTaskSet &ATasks, const QString &AFolder);
  // False when a task failed or the user stopped.
  bool WaitForDownloadPass(TGPTaskSet &ATasks, int ASize, const QElapsedTimer &AWatch);
  bool FinishDownload(int ASize, qint64 AElapsedMs);

  // TASK_UploadPhotos pieces.
  // Upper-cased photo file names of the metadata, each with its albums.
  using TCsvFileIndex = QHash<QString, QSet<QString>>;
  TCsvFileIndex CsvFileIndex() const;
  static bool CsvContainsFileName(const TCsvFileIndex &AIndex, const QString &AFileName, const QString &AGalleryName);
  void ResolveUploadAlbums();
  // Skips what the platform has and starts the rest; returns the tasks
  // started. AReached: the entries before it were started or skipped.
  int StartUploadTasks(TGPTaskSet &ATasks, int &AToUpload, int &AReached, const QElapsedTimer &AWatch);
  bool WaitForUploads(TGPTaskSet &ATasks, int AToUpload, const QElapsedTimer &AWatch);

  // Simulation answers.
  static QByteArray SampleTokenAnswer();
  static QByteArray SampleJobsAnswer();
  static QByteArray SampleGalleriesAnswer();
  static QByteArray SampleCsv();
  static QByteArray SamplePhotoRecord(const QString &APhotoId);

  QString Fusername;
  QString Fpassword;
  QString FToken;
  bool FSessionEnded = false;
  int FTimeOut = 30000;
  int FMaxJobsLoaded = 99999;
  int FMaxGalleriesLoaded = 99999;
  qint64 FCurrentJobID = 0;
  qint64 FCurrentGalleryId = 0;
  QString FCSVExcludeSuffix1;
  QString FCSVExcludeSuffix2;
  QString FThreadInfo;

  bool FOperationInProgress = false;
  std::atomic<bool> fStop{false};
  std::atomic<int> fSkipped{0};
  std::atomic<int> fUpTaskErrors{0};
  std::atomic<int> FNumPhotosDownLoaded{0};
  std::atomic<int> FNumPhotosUpLoaded{0};
  std::vector<char> FCrcs;
  bool frequestCompleted = false;
  bool frequestCompletedWithError = false;
  std::shared_ptr<TCsvAttempt> FCurrentCsvAttempt;

  TGPError FLastError;
  // The one thread that runs the requests of the calling thread, so that its
  // connection is kept from request to request.
  std::unique_ptr<QThreadPool> FRequestThread;
  std::unique_ptr<QThreadPool> FThreadpool;
  // State the worker tasks share with this object (hand-back queue, stop).
  std::shared_ptr<TGPShared> FShared;
};

// A run's listener of the client: Progress and Message reach the functions
// while the scope lives and while AContext (the listening widget) exists.
class TGPApiListener {
public:
  TGPApiListener(TGPApi &AApi, const QObject *AContext, std::function<void(double)> AOnProgress,
                 std::function<void(const QString &)> AOnMessage = {});
  ~TGPApiListener();
  TGPApiListener(const TGPApiListener &) = delete;
  TGPApiListener &operator=(const TGPApiListener &) = delete;

private:
  QMetaObject::Connection FProgress;
  QMetaObject::Connection FMessage;
};
