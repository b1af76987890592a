#pragma once
// Where the platform password is kept: the system's credential store when a
// secret service answers, otherwise the memory of the running session. The
// job file never holds it; a password found there from older versions is
// moved here and dropped from the job's data.

#include <QMap>
#include <QString>

class TnStringList;

class TGPCredentialStore {
public:
  enum class TMode { Auto, SessionOnly };
  explicit TGPCredentialStore(TMode AMode = TMode::Auto);

  // Empty when nothing is kept for AUser.
  QString Password(const QString &AUser);
  void SetPassword(const QString &AUser, const QString &APassword);
  void Remove(const QString &AUser);
  // How long a call waits for the secret service before it counts as absent
  // (an unlock prompt may stay open longer; its late answer is dropped).
  int TimeOutMs = 5000;

  // True while the system store is in use (it may drop out on its first failure).
  bool UsesSystemStore() const { return FSystem; }

  // Moves "GpPassword" of AJobData (stored for "GpUserName") into the store
  // and removes the key; returns the password, empty when there was none.
  QString TakeFromJobData(TnStringList &AJobData);

  static inline const QString ServiceName = QStringLiteral("Zelbo photo platform");

private:
  bool SystemRead(const QString &AUser, QString &APassword);
  bool SystemWrite(const QString &AUser, const QString &APassword);
  bool SystemDelete(const QString &AUser);

  bool FSystem = false;
  QMap<QString, QString> FSession;
};
