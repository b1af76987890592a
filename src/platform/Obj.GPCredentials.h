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
  // The platform's client secret, kept like a password (empty when none).
  QString ClientSecret();
  void SetClientSecret(const QString &ASecret);
  // How long a call waits for the secret service before it counts as absent
  // (an unlock prompt may stay open longer; its late answer is dropped).
  int TimeOutMs = 5000;

  // True while the system store is in use (it may drop out on its first failure).
  bool UsesSystemStore() const { return FSystem; }

  // Moves "GpPassword" of AJobData (stored for "GpUserName") into the store
  // and removes the key; returns the password, empty when there was none.
  QString TakeFromJobData(TnStringList &AJobData);

  static inline const QString ServiceName = QStringLiteral("Zelbo photo platform");
  static inline const QString ClientServiceName = QStringLiteral("Zelbo photo platform client");

private:
  QString Read(const QString &AService, const QString &AKey);
  void Write(const QString &AService, const QString &AKey, const QString &AValue);
  bool SystemRead(const QString &AService, const QString &AKey, QString &AValue);
  bool SystemWrite(const QString &AService, const QString &AKey, const QString &AValue);
  bool SystemDelete(const QString &AService, const QString &AKey);

  bool FSystem = false;
  // Per service and key what the session has read or written.
  QMap<QPair<QString, QString>, QString> FSession;
};
