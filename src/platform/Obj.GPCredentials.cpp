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
  auto answer = std::make_shared<TJobAnswer>();
  QEventLoop loop;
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
  if (!answer->Finished) loop.exec();
  return answer;
}

bool NoBackend(const TJobAnswer &AAnswer) {
  return !AAnswer.Finished || AAnswer.Error == QKeychain::NoBackendAvailable ||
         AAnswer.Error == QKeychain::NotImplemented || AAnswer.Error == QKeychain::OtherError;
}

bool Succeeded(const TJobAnswer &AAnswer) { return AAnswer.Finished && AAnswer.Error == QKeychain::NoError; }

} // namespace

TGPCredentialStore::TGPCredentialStore(TMode AMode)
    : FSystem(AMode == TMode::Auto && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {}

QString TGPCredentialStore::Password(const QString &AUser) {
  if (FSession.contains(AUser)) return FSession.value(AUser);
  QString pw;
  if (FSystem && SystemRead(AUser, pw)) {
    FSession.insert(AUser, pw);
    return pw;
  }
  return QString();
}

void TGPCredentialStore::SetPassword(const QString &AUser, const QString &APassword) {
  FSession.insert(AUser, APassword);
  if (FSystem) SystemWrite(AUser, APassword);
}

void TGPCredentialStore::Remove(const QString &AUser) {
  FSession.remove(AUser);
  if (FSystem) SystemDelete(AUser);
}

QString TGPCredentialStore::TakeFromJobData(TnStringList &AJobData) {
  if (AJobData.IndexOfName(QStringLiteral("GpPassword")) < 0) return QString();
  const QString pw = AJobData.GetValue(QStringLiteral("GpPassword"));
  AJobData.DeleteByName(QStringLiteral("GpPassword"));
  if (!pw.isEmpty()) SetPassword(AJobData.GetValue(QStringLiteral("GpUserName")).trimmed(), pw);
  return pw;
}

bool TGPCredentialStore::SystemRead(const QString &AUser, QString &APassword) {
  auto *job = new QKeychain::ReadPasswordJob(ServiceName);
  job->setKey(AUser);
  const auto answer = RunJob(job, TimeOutMs);
  if (NoBackend(*answer)) FSystem = false;
  if (Succeeded(*answer)) APassword = answer->Text;
  return Succeeded(*answer);
}

bool TGPCredentialStore::SystemWrite(const QString &AUser, const QString &APassword) {
  auto *job = new QKeychain::WritePasswordJob(ServiceName);
  job->setKey(AUser);
  job->setTextData(APassword);
  const auto answer = RunJob(job, TimeOutMs);
  if (NoBackend(*answer)) FSystem = false;
  return Succeeded(*answer);
}

bool TGPCredentialStore::SystemDelete(const QString &AUser) {
  auto *job = new QKeychain::DeletePasswordJob(ServiceName);
  job->setKey(AUser);
  const auto answer = RunJob(job, TimeOutMs);
  if (NoBackend(*answer)) FSystem = false;
  return Succeeded(*answer);
}
