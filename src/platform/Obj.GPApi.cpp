/*
 * Client for the platform's REST API: token login, job and album lists, a connection test, and
 * logging. Each request is built by PrepareRequest and run by ExecuteShared on the one-thread
 * request pool, which processes posted work while it waits. CheckStatus turns unexpected statuses
 * into EGPRequestError. Operations call BeginOperation to reset the stop flag and the last error,
 * and list loads hold FOperationInProgress so that an overlapping load refuses. A 401 ends the
 * session through TokenRefused. Answers land in TGPJsonList objects, whose GetInt and GetStr read
 * dotted paths inside array entries.
 */
#include "Obj.GPApi.h"

#include "Obj.GPApiTasks.h"
#include "Obj.GPHttp.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"
#include "ToolClass.nStr.h"
#include "ToolObj.nOpt.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QThread>
#include <QThreadPool>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Sizes of the default worker pool the client's own pool is derived from.
int DefaultPoolMin() { return qMax(1, QThread::idealThreadCount()); }
// Example: 4 ideal threads give a minimum of 4 and a maximum of 100.
int DefaultPoolMax() { return 25 * DefaultPoolMin(); }

// QJsonDocument cannot serialise a bare scalar, so the value is wrapped in a one-element array and
// the brackets are cut off. Example: 3 gives 3, and the string a"b gives "a\"b" with its quotes.
QString JsonScalarText(const QJsonValue &AValue) {
  const QByteArray a = QJsonDocument(QJsonArray{AValue}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(a.mid(1, a.size() - 2));
}

} // namespace

// Members in the order given; QJsonObject would sort them.
QByteArray GPJsonObjectText(const QList<QPair<QString, QJsonValue>> &AMembers) {
  // Example: {grant_type: password, scope: x} gives {"grant_type":"password","scope":"x"}. Names
  // are quoted and escaped like values, and a repeated name is written twice.
  QStringList parts;
  for (const auto &m : AMembers) parts << JsonScalarText(m.first) + u':' + JsonScalarText(m.second);
  return (u'{' + parts.join(u',') + u'}').toUtf8();
}

// ---------------------------------------------------------------- TGPJsonList

void TGPJsonList::Clear() {
  FItems = QJsonArray();
  Jsonstring.clear();
}

// A parse failure changes nothing and returns false. Any valid document replaces Jsonstring, but
// only an array replaces the items, so an object answer leaves the previous items in place.
bool TGPJsonList::LoadAnswer(const QByteArray &ABody, bool &AIsArray) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(ABody, &err);
  AIsArray = false;
  if (err.error != QJsonParseError::NoError || doc.isNull()) return false;
  Jsonstring = QString::fromUtf8(ABody);
  AIsArray = doc.isArray();
  if (AIsArray) FItems = doc.array();
  return true;
}

QJsonValue TGPJsonList::Item(int AIndex) const {
  // Indexing outside 0..Count()-1 raises EListError instead of reading past the array.
  if (AIndex < 0 || AIndex >= Count())
    throw EListError(QStringLiteral("List index out of bounds (%1); the list has %2 entries").arg(AIndex).arg(Count()));
  return FItems.at(AIndex);
}

// Example: "owner.name" on {"owner":{"name":"x"}} gives "x". Stepping into a non-object or a
// missing key gives Undefined at once.
QJsonValue TGPJsonList::ValueAtPath(const QJsonValue &AValue, const QString &APath) {
  QJsonValue v = AValue;
  for (const QString &step : APath.split(u'.')) {
    if (!v.isObject()) return QJsonValue(QJsonValue::Undefined);
    v = v.toObject().value(step);
    if (v.isUndefined()) return v;
  }
  return v;
}

bool TGPJsonList::TryJsonInt(const QJsonValue &AValue, qint64 &AResult) {
  if (AValue.isDouble()) {
    const double d = AValue.toDouble();
    // 9e15 stays under 2^53 (about 9.007e15), where doubles still hold every integer exactly;
    // fractions such as 2.5 are refused.
    if (d != std::floor(d) || std::fabs(d) > 9.0e15) return false;
    AResult = qint64(d);
    return true;
  }
  if (AValue.isString()) {
    bool ok = false;
    // " 42 " is accepted after trimming; "4.2" and "0x10" fail because parsing is strictly base
    // 10.
    const qint64 n = AValue.toString().trimmed().toLongLong(&ok, 10);
    if (ok) AResult = n;
    return ok;
  }
  return false;
}

qint64 TGPJsonList::GetInt(int AIndex, const QString &AField) const {
  const QJsonValue v = ValueAtPath(Item(AIndex), AField);
  qint64 n = 0;
  // The message shows "missing" for an absent field, otherwise the value's JSON text.
  if (!TryJsonInt(v, n))
    throw EConvertError(QStringLiteral("The field \"%1\" of entry %2 is not an integer: %3")
                            .arg(AField)
                            .arg(AIndex)
                            .arg(v.isUndefined() ? QStringLiteral("missing") : JsonScalarText(v)));
  return n;
}

QString TGPJsonList::GetStr(int AIndex, const QString &AField) const {
  const QJsonValue v = ValueAtPath(Item(AIndex), AField);
  if (v.isUndefined())
    throw EConvertError(QStringLiteral("The field \"%1\" of entry %2 is missing").arg(AField).arg(AIndex));
  // null becomes an empty string, and numbers, booleans and objects become their compact JSON
  // text, e.g. 12 gives "12".
  if (v.isString()) return v.toString();
  if (v.isNull()) return QString();
  return JsonScalarText(v);
}

// ---------------------------------------------------------------- TGPApi

TGPApi::TGPApi()
    : FRequestThread(std::make_unique<QThreadPool>()), FThreadpool(std::make_unique<QThreadPool>()),
      FShared(std::make_shared<TGPShared>()) {
  // One request thread that never expires, so requests run one after another on the same thread.
  FRequestThread->setMaxThreadCount(1);
  FRequestThread->setExpiryTimeout(-1);
  const int defMin = DefaultPoolMin();
  const int defMax = DefaultPoolMax();
  // Example: 4 cores give a minimum of 4 and a maximum of max(4, min(8, 50)) = 8; 16 cores give 16
  // and 16. Only the maximum is applied to the pool; the minimum is only logged.
  const int minThreads = qMax(2, defMin);
  const int maxThreads = qMax(minThreads, qMin(8, defMax / 2));
  FThreadpool->setMaxThreadCount(maxThreads);
  // Idle threads stay, so each keeps its connections for the next task.
  FThreadpool->setExpiryTimeout(-1);
  FThreadInfo = QStringLiteral("%1 %2 - %3 %4").arg(minThreads).arg(maxThreads).arg(defMin).arg(defMax);
  Csv.SetDelimiter(u',');
  LogMsg(QStringLiteral("Min/Max Threads: %1 %2").arg(minThreads).arg(FThreadpool->maxThreadCount()), false, 1);
}

TGPApi::~TGPApi() {
  // A metadata request still running on the default pool gives up now.
  if (FCurrentCsvAttempt) FCurrentCsvAttempt->Abandon.store(true);
  // Running transfers watch the stop flag, so the pool ends within moments.
  fStop.store(true);
  // Both pools are joined before their owning pointers are destroyed, so no running task outlives
  // the client.
  FShared->Close();
  FThreadpool->waitForDone();
  FRequestThread->waitForDone();
}

void TGPApi::LoadConnectionSettings(const TnOpt &AOpt) {
  UrlAuth = AOpt.GpUrlAuth();
  UrlApi = AOpt.GpUrlApi();
  UrlUpload = AOpt.GpUrlUpload();
  ClientId = AOpt.GpClientId();
  ClientSecret = AOpt.GpClientSecret();
}

// Values of 300000 or more clamp to 300000 and negative values become 0; 299999 stays as it is.
void TGPApi::SetTimeOut(int AValue) { FTimeOut = AValue > 299999 ? 300000 : qMax(0, AValue); }

void TGPApi::SetMaxJobsLoaded(int AValue) { FMaxJobsLoaded = qBound(1, AValue, 10000000); }

void TGPApi::SetMaxGalleriesLoaded(int AValue) { FMaxGalleriesLoaded = qBound(1, AValue, 10000000); }

// A different job discards the albums, the current album id and the Csv data of the old job;
// setting the same id keeps them.
void TGPApi::SetCurrentJobID(qint64 AValue) {
  if (AValue != FCurrentJobID) {
    galleries.Clear();
    FCurrentGalleryId = -1;
    Csv.Clear();
  }
  FCurrentJobID = AValue;
}

TGPApiListener::TGPApiListener(TGPApi &AApi, const QObject *AContext, std::function<void(double)> AOnProgress,
                               std::function<void(const QString &)> AOnMessage) {
  // Connections are made only for the callbacks given and run in AContext's thread; the destructor
  // disconnects them, so they cannot fire after the listener is gone.
  if (AOnProgress) FProgress = QObject::connect(&AApi, &TGPApi::Progress, AContext, std::move(AOnProgress));
  if (AOnMessage) FMessage = QObject::connect(&AApi, &TGPApi::Message, AContext, std::move(AOnMessage));
}

TGPApiListener::~TGPApiListener() {
  QObject::disconnect(FProgress);
  QObject::disconnect(FMessage);
}

// ---------------------------------------------------------------- logging

void TGPApi::LogMsg(const QString &AText, bool AEvent, int ALevel, const QString &ACode) {
  // LogAll gets every line with its code prefix; Log gets only level 9 or higher, without the
  // code; an event also emits Message with the bare text.
  try {
    const QString code = ACode.trimmed();
    const QString prefix = code.isEmpty() ? QString() : u'[' + code + QStringLiteral("]: ");
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(": ");
    LogAll.append(stamp + prefix + AText);
    if (ALevel >= 9) Log.append(stamp + AText);
    if (AEvent) Q_EMIT Message(AText);
  } catch (...) {
    // Logging never disturbs the operation that logs.
  }
}

void TGPApi::LogException(const std::exception &AError, int ALevel, const QString &ACode) {
  LogMsg(GPErrorClassName(AError) + QStringLiteral(": ") + GPErrorMessage(AError), false, ALevel, ACode);
}

QString TGPApi::FormatElapsed(qint64 AMs) {
  // A time of day: durations of a day or more wrap, as the stored form does.
  const qint64 ms = ((AMs % 86400000) + 86400000) % 86400000;
  return QTime(0, 0).addMSecs(int(ms)).toString(QStringLiteral("HH:mm:ss"));
}

void TGPApi::LogProgress(int AShownIndex, int AShownTotal, int ADone, int ATotal, qint64 AElapsedMs,
                         const QString &AVerb, bool AEvent, int ALevel, const QString &ACode) {
  try {
    const double d = qMax(1, ADone);
    const double t = qMax(1, ATotal);
    const double elapsed = double(AElapsedMs);
    // Linear extrapolation: elapsed / done * total - elapsed. Example: 10 of 40 done in 60 s
    // leaves 180 s, shown as "00:03:00". 0.000025 days is about 2.16 s; a shorter estimate, or one
    // made with 5 or fewer done, is left out.
    const double remainingDays = (elapsed / d * t - elapsed) / 86400000.0;
    QString text = QStringLiteral("%1 %2 of %3").arg(AVerb).arg(AShownIndex).arg(AShownTotal);
    if (ADone > 5 && remainingDays > 0.000025)
      text += QStringLiteral(", Time left: ") + FormatElapsed(qint64(std::llround(remainingDays * 86400000.0))) + u'.';
    else
      text += u'.';
    LogMsg(text, AEvent, ALevel, ACode);
  } catch (const std::exception &e) {
    LogException(e, 1, QStringLiteral("ADL"));
  }
}

QString TGPApi::MaskSecret(const QString &ASecret) {
  if (ASecret.isEmpty()) return QString();
  // Example: "abcdefgh" gives "abcd...".
  return ASecret.left(4) + QStringLiteral("...");
}

QStringList TGPApi::SanitizedLogAll() const {
  QStringList out = LogAll;
  // Secrets are replaced in a copy, so LogAll itself keeps the original text.
  for (const QString &secret : {FToken, Fpassword, ClientSecret}) {
    if (secret.size() < 4) continue; // too short to tell from ordinary text
    for (QString &line : out) line.replace(secret, QStringLiteral("***"));
  }
  return out;
}

void TGPApi::SaveLogAllToFile(const QString &AFileName) const {
  QSaveFile f(AFileName);
  // The folder is created before the open; the write must cover all bytes and commit must succeed,
  // or EInOutError names the file.
  TnFile::ForceDirectoriesOfFile(AFileName);
  const QByteArray bytes = (SanitizedLogAll().join(u'\n') + u'\n').toUtf8();
  if (!TnFile::OpenSaveFile(f) || f.write(bytes) != bytes.size() || !f.commit())
    throw EInOutError(QStringLiteral("The log file \"%1\" could not be written: %2").arg(AFileName, f.errorString()));
}

// ---------------------------------------------------------------- requests

TGPHttpRequest TGPApi::PrepareRequest(const QString &ABase, const QString &APath, const QByteArray &AVerb,
                                      bool ABearer) const {
  TGPHttpRequest r;
  r.Verb = AVerb;
  r.Url = QUrl(ABase + APath);
  r.SetHeader("Content-Type", "application/json");
  r.SetHeader("Accept", "application/json");
  r.SetHeader("User-Agent", "ZelboRest 1.33debug231116");
  // The token is added only for bearer requests; login and connection probes go without it.
  if (ABearer) r.SetHeader("Authorization", "Bearer " + FToken.toUtf8());
  r.TimeOutMs = FTimeOut;
  r.DeadlineMs = FTimeOut;
  r.MaxAnswerBytes = MaxAnswerBytes;
  r.CaCertificates = CaCertificates;
  return r;
}

TGPHttpResult TGPApi::ExecuteShared(const TGPHttpRequest &ARequest) {
  // An empty URL, or one without a scheme, fails as NotConfigured before any network use. User
  // info and the query are removed so they stay out of the message.
  if (!ARequest.Url.isValid() || ARequest.Url.scheme().isEmpty())
    throw EGPRequestError(QStringLiteral("The platform connection is not configured (URL \"%1\")")
                              .arg(ARequest.Url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)),
                          TGPErrorKind::NotConfigured);
  // A non-empty text from RefusedUrl means the URL is refused; the text is logged as an event and
  // thrown.
  if (const QString refused = TGPHttp::RefusedUrl(ARequest.Url); !refused.isEmpty()) {
    LogMsg(refused, true, 9);
    throw EGPRequestError(refused, TGPErrorKind::RefusedUrl);
  }
  // Runs on the one-thread request pool, processing posted work while it waits, and watches fStop
  // so Stop can cut it short. Only transport failures throw here; callers judge the HTTP status.
  TGPHttpResult r = TGPHttp::ExecuteAside(
      *FRequestThread, ARequest, [this] { DrainPosted(); }, &fStop);
  if (r.TransportError) throw EGPRequestError(r.ErrorText, r.Kind);
  return r;
}

void TGPApi::CheckStatus(const TGPHttpResult &AResult, int AExpected) {
  // Status 0 and AExpected pass. A 401 ends the session before the throw.
  if (AResult.Status == 0 || AResult.Status == AExpected) return;
  if (AResult.Status == 401) TokenRefused();
  throw EGPRequestError(QString::number(AResult.Status) + u' ' + AResult.StatusText,
                        AResult.Status == 401 ? TGPErrorKind::Unauthorized : TGPErrorKind::Status);
}

void TGPApi::NoteError(const std::exception &AError) {
  const auto *request = dynamic_cast<const EGPRequestError *>(&AError);
  // Exceptions that are not request errors are classed as BadAnswer.
  FLastError = {request ? request->Kind() : TGPErrorKind::BadAnswer, GPErrorMessage(AError), QString()};
}

void TGPApi::BeginOperation() {
  // The stop is cleared only outside an operation, so a nested call does not undo a stop raised
  // during the outer one.
  if (!FOperationInProgress) fStop.store(false);
  FLastError = TGPError();
}

void TGPApi::RaiseProgress(double AValue) { Q_EMIT Progress(AValue); }

void TGPApi::SetToken(const QString &AValue) {
  FToken = AValue;
  FSessionEnded = false;
  if (FToken.isEmpty()) FLastError = TGPError();
}

TGPApi::TLoginOutcome TGPApi::LoginOutcome() const {
  // A held token wins, and a session ended by refusal reads as None rather than Refused; otherwise
  // the last error's kind decides.
  if (!FToken.isEmpty()) return TLoginOutcome::LoggedIn;
  if (FSessionEnded) return TLoginOutcome::None;
  switch (FLastError.Kind) {
  case TGPErrorKind::None: return TLoginOutcome::None;
  case TGPErrorKind::Unauthorized: return TLoginOutcome::Refused;
  case TGPErrorKind::NotConfigured: return TLoginOutcome::NotConfigured;
  case TGPErrorKind::Cancelled: return TLoginOutcome::Stopped;
  default: return TLoginOutcome::Failed;
  }
}

void TGPApi::TokenRefused() {
  // A second refusal in the same ended session does nothing, so SessionClosed is emitted once per
  // session.
  if (FToken.isEmpty() && FSessionEnded) return;
  FToken.clear();
  FSessionEnded = true;
  // What still runs would only be refused as well; the operation that owns
  // the flag clears the stop when it ends.
  if (FOperationInProgress) fStop.store(true);
  LogMsg(QStringLiteral("The platform refused the access token: the session has ended."), true, 9);
  Q_EMIT SessionClosed();
}

QStringList TGPApi::MissingSettings() const {
  QStringList missing;
  const std::pair<const QString *, const char *> settings[] = {{&UrlAuth, "login address"},
                                                               {&UrlApi, "API address"},
                                                               {&UrlUpload, "upload address"},
                                                               {&ClientId, "client id"},
                                                               {&ClientSecret, "client secret"}};
  for (const auto &[value, name] : settings)
    if (value->trimmed().isEmpty()) missing << QLatin1String(name);
  return missing;
}

QStringList TGPApi::TestConnection() {
  BeginOperation();
  QStringList lines;
  // Example: only the client id missing gives "Not configured: the client id is missing."
  if (const QStringList missing = MissingSettings(); !missing.isEmpty())
    lines << QStringLiteral("Not configured: the %1 %2 missing.")
                 .arg(missing.join(QStringLiteral(", ")),
                      missing.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"));
  // Base is a reference, so each probe uses the current address. The login probe POSTs client
  // credentials, the API probe GETs one job without a token, and the upload probe GETs the bare
  // address.
  const struct {
    const char *Name;
    const QString &Base;
    QString Path;
    QByteArray Verb;
  } probes[] = {{"Login address", UrlAuth, QStringLiteral("/oauth/access_token"), "POST"},
                {"API address", UrlApi, QStringLiteral("/v4/jobs?limit=1"), "GET"},
                {"Upload address", UrlUpload, QString(), "GET"}};
  for (const auto &p : probes) {
    // Blank addresses are not probed; the missing-settings line already names them.
    if (p.Base.trimmed().isEmpty()) continue;
    QString line = QLatin1String(p.Name) + QStringLiteral(": ");
    try {
      TGPHttpRequest req = PrepareRequest(p.Base, p.Path, p.Verb, false);
      if (p.Verb == "POST") {
        // The client's own credentials, no user: the answer tells whether the address is the platform's.
        req.HasBody = true;
        req.Body = GPJsonObjectText({{QStringLiteral("grant_type"), QStringLiteral("password")},
                                     {QStringLiteral("client_id"), ClientId},
                                     {QStringLiteral("client_secret"), ClientSecret},
                                     {QStringLiteral("scope"), Scope}});
      }
      const TGPHttpResult r = ExecuteShared(req);
      // Any status counts as an answer; only a thrown failure turns into "no answer".
      line += QStringLiteral("answered %1 %2").arg(r.Status).arg(r.StatusText);
      if (const QString said = RefusalText(r.Body); r.Status >= 400 && !said.isEmpty())
        line += QStringLiteral(" (%1)").arg(said);
    } catch (const std::exception &e) {
      line += QStringLiteral("no answer: ") + GPErrorMessage(e);
    }
    lines << line;
    // The stop is checked after each probe, so a probe already running still finishes.
    if (fStop.load()) {
      lines << QStringLiteral("Test stopped.");
      break;
    }
  }
  for (const QString &line : lines) LogMsg(QStringLiteral("Connection test: ") + line, false, 1);
  return lines;
}

QString TGPApi::RefusalText(const QByteArray &ABody) {
  // A body that is not JSON gives an empty object. The first non-blank field in the listed order
  // wins, cut to 300 characters; a JSON object without such a field gives an empty text.
  const QJsonObject o = QJsonDocument::fromJson(ABody).object();
  for (const char *field : {"message", "error_description", "error"}) {
    const QJsonValue v = o.value(QLatin1String(field));
    if (v.isString() && !v.toString().trimmed().isEmpty()) return v.toString().trimmed().left(300);
  }
  if (!o.isEmpty()) return QString();
  // A plain answer: its first line, as far as it is readable text.
  QString text = QString::fromUtf8(ABody.left(300)).section(u'\n', 0, 0).trimmed();
  text.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
  return text;
}

void TGPApi::DrainPosted() { FShared->Drain(*this); }

void TGPApi::WaitTurn(int AMs) {
  DrainPosted();
  if (AMs > 0) {
    QEventLoop loop;
    QTimer::singleShot(AMs, &loop, &QEventLoop::quit);
    // The local loop is registered with FShared only while it runs; posted work is drained before
    // and after the wait.
    FShared->SetWaitingLoop(&loop);
    loop.exec();
    FShared->SetWaitingLoop(nullptr);
  }
  DrainPosted();
}

// ---------------------------------------------------------------- login, jobs, albums

bool TGPApi::SetUserCredentials(const QString &Ausername, const QString &Apassword) {
  Setusername(Ausername);
  Setpassword(Apassword);
  // Always true.
  return true;
}

// A single request that owns the operation flag consumes the stop a refused
// token raised, so the next operation does not start stopped.
struct TGPApi::TSessionStop {
  TGPApi &Api;
  const bool Nested;
  const bool WasEnded;
  // WasEnded records whether the session had already ended when the guard was made.
  TSessionStop(TGPApi &AApi, bool ANested) : Api(AApi), Nested(ANested), WasEnded(AApi.FSessionEnded) {}
  ~TSessionStop() {
    // Example: a top-level GetJobs whose request gets a 401 raises the stop through TokenRefused;
    // this clears it when GetJobs returns. Nested guards leave it to their owner.
    if (!Nested && !WasEnded && Api.FSessionEnded) Api.fStop.store(false);
  }
};

bool TGPApi::GetToken() {
  // The old token is dropped first, so any failure leaves no token.
  FToken.clear();
  FSessionEnded = false;
  BeginOperation();
  QString said; // the platform's words of a refusal
  try {
    QByteArray body;
    if (Simulate) {
      body = SampleTokenAnswer();
    } else {
      if (const QStringList missing = MissingSettings(); !missing.isEmpty()) {
        NoteError(TGPErrorKind::NotConfigured,
                  QStringLiteral("The platform connection is not configured: the %1 %2 missing.")
                      .arg(missing.join(QStringLiteral(", ")),
                           missing.size() == 1 ? QStringLiteral("is") : QStringLiteral("are")));
        LogMsg(FLastError.Text, true, 9);
        // An unconfigured client returns before any request is made.
        return false;
      }
      TGPHttpRequest req = PrepareRequest(UrlAuth, QStringLiteral("/oauth/access_token"), "POST", false);
      req.HasBody = true;
      req.Body = GPJsonObjectText({{QStringLiteral("grant_type"), QStringLiteral("password")},
                                   {QStringLiteral("username"), Fusername},
                                   {QStringLiteral("password"), Fpassword},
                                   {QStringLiteral("client_id"), ClientId},
                                   {QStringLiteral("client_secret"), ClientSecret},
                                   {QStringLiteral("scope"), Scope}});
      const TGPHttpResult r = ExecuteShared(req);
      // The token endpoint answers wrong credentials with 400 or 401.
      if (r.Status == 400 || r.Status == 401) {
        // The platform's words are kept before the throw, so the catch can store them in
        // FLastError.Said.
        said = RefusalText(r.Body);
        throw EGPRequestError(QString::number(r.Status) + u' ' + r.StatusText, TGPErrorKind::Unauthorized);
      }
      // Any other unexpected status goes through CheckStatus.
      CheckStatus(r);
      body = r.Body;
    }
    FToken = TokenFromAnswer(body);
    if (FToken.isEmpty()) {
      NoteError(TGPErrorKind::NoToken, QStringLiteral("The answer of the platform holds no access token."));
      return false;
    }
    // Only the first characters: the log may end up in a file.
    LogMsg(QStringLiteral("Token received: %1").arg(MaskSecret(FToken)), true, 9);
    return true;
  } catch (const std::exception &e) {
    LogException(e, 1, QStringLiteral("GTK"));
    NoteError(e);
    // NoteError resets Said, so it is set after that call.
    FLastError.Said = said;
    FToken.clear();
    return false;
  }
}

QByteArray TGPApi::GetApiBody(const QString &APath) {
  const TGPHttpResult r = ExecuteShared(PrepareRequest(UrlApi, APath, "GET", true));
  CheckStatus(r);
  return r.Body;
}

bool TGPApi::GetJobs() {
  // Jobs is emptied even when the call is refused because another operation runs.
  Jobs.Clear();
  if (FOperationInProgress) return false;
  BeginOperation();
  // The rollback restores the flag on every return and exception.
  const QScopedValueRollback busy(FOperationInProgress, true);
  const TSessionStop sessionStop(*this, false);
  bool result = false;
  try {
    const QByteArray body =
        Simulate ? SampleJobsAnswer() : GetApiBody(QStringLiteral("/v4/jobs?limit=%1").arg(FMaxJobsLoaded));
    bool isArray = false;
    // An object answer returns true but leaves Jobs empty, since only an array replaces its items.
    if (Jobs.LoadAnswer(body, isArray)) {
      if (isArray) {
        QJsonArray items = Jobs.Items();
        if (Jobs.Sorted) {
          try {
            // A failed sort is only logged, and the unsorted items are kept.
            SortJsonArray(items, QStringLiteral("created"));
          } catch (const std::exception &e) {
            LogException(e, 1, QStringLiteral("SRT"));
          }
        }
        Jobs.SetItems(items);
        LogMsg(QStringLiteral("%1 Jobs loaded.").arg(Jobs.Count()), true, 9);
      }
      result = true;
    }
  } catch (const std::exception &e) {
    LogException(e, 1, QStringLiteral("GTJ"));
    NoteError(e);
    result = false;
  }
  return result;
}

bool TGPApi::GetGalleries(bool Aforce) {
  galleries.SetItems(QJsonArray());
  // A forced call skips the busy check.
  if (FOperationInProgress && !Aforce) return false;
  BeginOperation();
  // A forced call runs inside an operation that owns the flag; the rollback
  // leaves it as that operation had it.
  const QScopedValueRollback busy(FOperationInProgress, true);
  const TSessionStop sessionStop(*this, Aforce);
  bool result = false;
  // This early return happens after the guards are made, so they still restore their state.
  if (FCurrentJobID <= 0) {
    LogMsg(QStringLiteral("Error: No Job selected."), true, 9);
    return false;
  }
  try {
    const QByteArray body =
        Simulate
            ? SampleGalleriesAnswer()
            : GetApiBody(QStringLiteral("/v4/jobs/%1/galleries?limit=%2").arg(FCurrentJobID).arg(FMaxGalleriesLoaded));
    bool isArray = false;
    if (galleries.LoadAnswer(body, isArray)) {
      if (isArray) {
        result = true;
        // JobId is stamped only for an array answer, and only then is the result true.
        galleries.JobId = FCurrentJobID;
        if (!Aforce) LogMsg(QStringLiteral("%1 Albums loaded.").arg(galleries.Count()), true, 9);
      }
    }
  } catch (const std::exception &e) {
    LogException(e, 1, QStringLiteral("GGL"));
    NoteError(e);
    result = false;
  }
  return result;
}

void TGPApi::Stop() {
  // Only the flag is set; a running request sees it through ExecuteShared's stop pointer.
  fStop.store(true);
  LogMsg(QStringLiteral("Stop signalled."), true, 9);
}

QString TGPApi::TokenFromAnswer(const QByteArray &ABody) {
  const QJsonValue token = QJsonDocument::fromJson(ABody).object().value(QStringLiteral("access_token"));
  // A missing or non-string token gives an empty text, which GetToken reports as NoToken.
  return token.isString() ? token.toString() : QString();
}

bool TGPApi::ResourceIdFromAnswer(const QByteArray &ABody, qint64 &AId) {
  const QJsonValue id = QJsonDocument::fromJson(ABody).object().value(QStringLiteral("resource_id"));
  // A number or a numeric string is accepted; a missing field fails.
  return !id.isUndefined() && TGPJsonList::TryJsonInt(id, AId);
}

// Sorts in descending order by the field's text. Each key is computed once, and missing or null
// keys become empty and sort last. Comparison is by text, so "9" ranks above "10". std::sort is
// not stable, so equal keys may change order.
void TGPApi::SortJsonArray(QJsonArray &AArray, const QString &AField) {
  std::vector<QJsonValue> items(AArray.begin(), AArray.end());
  const auto key = [&AField](const QJsonValue &AItem) {
    const QJsonValue v = AItem.toObject().value(AField);
    if (v.isUndefined() || v.isNull()) return QString();
    return v.isString() ? v.toString() : JsonScalarText(v);
  };
  std::vector<QString> keys;
  keys.reserve(items.size());
  std::vector<size_t> order(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    keys.push_back(key(items[i]));
    order[i] = i;
  }
  std::sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return QString::compare(keys[b], keys[a]) < 0; });
  QJsonArray sorted;
  for (size_t i : order) sorted.append(items[i]);
  AArray = sorted;
}
