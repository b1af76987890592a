/*
 * Keeps passwords and a client secret per service and key in a session map, and mirrors them into
 * the system keychain through QtKeychain jobs while FSystem is set. Reads look in the session map
 * first, then in the keychain, and cache what the keychain returns. Every keychain call runs
 * synchronously through RunJob, which waits on a local event loop for at most TimeOutMs. A job
 * that does not finish in time, or that reports no backend, not implemented or another error,
 * switches the system store off for the rest of the object's life, so later calls use memory only.
 */
#include "Obj.GPCredentials.h"

#include "Obj.nStringList.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// What a job answered. Shared with the job's answer handler, which may run
// after the caller has given up waiting (an unlock prompt left open).
struct TJobAnswer {
  bool Finished = false;
  QKeychain::Error Error = QKeychain::NoError;
  QString Text;
};

// Runs AJob (made with new; it deletes itself once it has answered) until it
// answers or the time is up. The caller never frees what the backend still
// writes into.
std::shared_ptr<const TJobAnswer> RunJob(QKeychain::Job *AJob, int ATimeOutMs) {
  // Shared with the answer handler, so a finished signal that comes after the time-out writes into
  // live memory instead of a dead stack frame.
  auto answer = std::make_shared<TJobAnswer>();
  QEventLoop loop;
  // Becomes null once the loop is destroyed on return, so a late answer does not quit a loop that
  // no longer exists.
  QPointer<QEventLoop> waiting(&loop);
  QObject::connect(AJob, &QKeychain::Job::finished, AJob, [answer, waiting](QKeychain::Job *AFinished) {
    answer->Finished = true;
    answer->Error = AFinished->error();
    if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(AFinished)) answer->Text = read->textData();
    if (waiting) waiting->quit();
  });
  QTimer::singleShot(ATimeOutMs, &loop, &QEventLoop::quit);
  AJob->setAutoDelete(true);
  AJob->start();
  // A job that already answered inside start() sent its quit before exec ran; without this check
  // the caller would wait out the whole time-out.
  if (!answer->Finished) loop.exec();
  return answer;
}

// A time-out counts as no backend too, so a keychain left locked past TimeOutMs turns the system
// store off.
bool NoBackend(const TJobAnswer &AAnswer) {
  return !AAnswer.Finished || AAnswer.Error == QKeychain::NoBackendAvailable ||
         AAnswer.Error == QKeychain::NotImplemented || AAnswer.Error == QKeychain::OtherError;
}

bool Succeeded(const TJobAnswer &AAnswer) { return AAnswer.Finished && AAnswer.Error == QKeychain::NoError; }

} // namespace

// SessionOnly never uses the keychain; Auto uses it only when a D-Bus session bus address is set.
TGPCredentialStore::TGPCredentialStore(TMode AMode)
    : FSystem(AMode == TMode::Auto && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {}

QString TGPCredentialStore::Read(const QString &AService, const QString &AKey) {
  const QPair<QString, QString> id(AService, AKey);
  // Checking contains lets a value written as empty be served from memory instead of being asked
  // for again.
  if (FSession.contains(id)) return FSession.value(id);
  QString value;
  // A failed read is not cached, so the next Read asks the keychain again while FSystem stays
  // true.
  if (FSystem && SystemRead(AService, AKey, value)) {
    FSession.insert(id, value);
    return value;
  }
  return QString();
}

void TGPCredentialStore::Write(const QString &AService, const QString &AKey, const QString &AValue) {
  // The session is written first, so the value stays available even when the keychain write fails
  // or switches the store off.
  FSession.insert({AService, AKey}, AValue);
  if (FSystem) SystemWrite(AService, AKey, AValue);
}

QString TGPCredentialStore::Password(const QString &AUser) { return Read(ServiceName, AUser); }

void TGPCredentialStore::SetPassword(const QString &AUser, const QString &APassword) {
  Write(ServiceName, AUser, APassword);
}

void TGPCredentialStore::Remove(const QString &AUser) {
  FSession.remove({ServiceName, AUser});
  if (FSystem) SystemDelete(ServiceName, AUser);
}

QString TGPCredentialStore::ClientSecret() { return Read(ClientServiceName, QStringLiteral("client-secret")); }

void TGPCredentialStore::SetClientSecret(const QString &ASecret) {
  Write(ClientServiceName, QStringLiteral("client-secret"), ASecret);
}

QString TGPCredentialStore::TakeFromJobData(TnStringList &AJobData) {
  if (AJobData.IndexOfName(QStringLiteral("GpPassword")) < 0) return QString();
  const QString pw = AJobData.GetValue(QStringLiteral("GpPassword"));
  AJobData.DeleteByName(QStringLiteral("GpPassword"));
  // An empty password still removes the key but stores nothing; the user name is trimmed before it
  // is used as key.
  if (!pw.isEmpty()) SetPassword(AJobData.GetValue(QStringLiteral("GpUserName")).trimmed(), pw);
  return pw;
}

bool TGPCredentialStore::SystemRead(const QString &AService, const QString &AKey, QString &AValue) {
  auto *job = new QKeychain::ReadPasswordJob(AService);
  job->setKey(AKey);
  const auto answer = RunJob(job, TimeOutMs);
  // A missing entry is not among the NoBackend errors, so it returns false and keeps the system
  // store in use.
  if (NoBackend(*answer)) FSystem = false;
  if (Succeeded(*answer)) AValue = answer->Text;
  return Succeeded(*answer);
}

bool TGPCredentialStore::SystemWrite(const QString &AService, const QString &AKey, const QString &AValue) {
  auto *job = new QKeychain::WritePasswordJob(AService);
  job->setKey(AKey);
  job->setTextData(AValue);
  const auto answer = RunJob(job, TimeOutMs);
  if (NoBackend(*answer)) FSystem = false;
  return Succeeded(*answer);
}

bool TGPCredentialStore::SystemDelete(const QString &AService, const QString &AKey) {
  auto *job = new QKeychain::DeletePasswordJob(AService);
  job->setKey(AKey);
  const auto answer = RunJob(job, TimeOutMs);
  if (NoBackend(*answer)) FSystem = false;
  return Succeeded(*answer);
}
