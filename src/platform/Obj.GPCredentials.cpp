#include "Obj.GPCredentials.h"

#include "Obj.nStringList.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

// A secret service that does not answer within this time counts as absent.
constexpr int kStoreTimeOutMs = 5000;

// Runs AJob to its end; false when it failed or did not finish in time.
bool RunJob(QKeychain::Job &AJob, bool &ANoBackend) {
  QEventLoop loop;
  bool finished = false;
  QObject::connect(&AJob, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *) {
    finished = true;
    loop.quit();
  });
  QTimer::singleShot(kStoreTimeOutMs, &loop, &QEventLoop::quit);
  AJob.setAutoDelete(false);
  AJob.start();
  if (!finished) loop.exec();
  ANoBackend = !finished || AJob.error() == QKeychain::NoBackendAvailable || AJob.error() == QKeychain::NotImplemented ||
               AJob.error() == QKeychain::OtherError;
  return finished && AJob.error() == QKeychain::NoError;
}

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
  QKeychain::ReadPasswordJob job(ServiceName);
  job.setKey(AUser);
  bool noBackend = false;
  const bool ok = RunJob(job, noBackend);
  if (noBackend) FSystem = false;
  if (ok) APassword = job.textData();
  return ok;
}

bool TGPCredentialStore::SystemWrite(const QString &AUser, const QString &APassword) {
  QKeychain::WritePasswordJob job(ServiceName);
  job.setKey(AUser);
  job.setTextData(APassword);
  bool noBackend = false;
  const bool ok = RunJob(job, noBackend);
  if (noBackend) FSystem = false;
  return ok;
}

bool TGPCredentialStore::SystemDelete(const QString &AUser) {
  QKeychain::DeletePasswordJob job(ServiceName);
  job.setKey(AUser);
  bool noBackend = false;
  const bool ok = RunJob(job, noBackend);
  if (noBackend) FSystem = false;
  return ok;
}
