// The credential store against a real wallet service on a session bus of the
// test's own: a round trip through the wallet, and a wallet that answers only
// after the store gave up (an unlock prompt left open), whose late answer
// must land in memory that is still alive.

#include "Obj.GPCredentials.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the event loop until APred holds or AMs have passed.
bool SpinUntil(const std::function<bool()> &APred, int AMs) {
  QElapsedTimer watch;
  watch.start();
  while (!APred() && watch.elapsed() < AMs) {
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return APred();
}

// A private bus with the fake wallet on it; the process's session bus is
// pointed there before Qt connects to any.
class TWalletBus {
public:
  static bool HasDaemon() { return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(); }

  // Empty when the bus and the wallet run; otherwise what failed.
  QString Start() {
    FBus.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!FBus.waitForStarted(10000)) return QStringLiteral("dbus-daemon did not start: ") + FBus.errorString();
    if (!SpinUntil([&] { return FBus.canReadLine(); }, 10000)) return QStringLiteral("dbus-daemon gave no address");
    const QByteArray address = FBus.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // The keychain library picks its backend by the desktop.
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    qputenv("KDE_SESSION_VERSION", "5");
    FWallet.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The system's Python, which has the D-Bus bindings the packages install.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                              : QStringLiteral("python3");
    FWallet.start(python, {testsupport::DataPath(QStringLiteral("platform/fake_wallet.py"))});
    if (!SpinUntil([&] { return FWallet.canReadLine() || FWallet.state() == QProcess::NotRunning; }, 20000) ||
        !FWallet.canReadLine())
      return QStringLiteral("the fake wallet did not start (python3-dbus and python3-gi are needed)");
    const QByteArray first = FWallet.readLine().trimmed();
    return first == "ready" ? QString() : QStringLiteral("the fake wallet said \"%1\"").arg(QString::fromUtf8(first));
  }

  // Waits for the answer to a call made now: it comes after every answer
  // the wallet sent this process before, so those have been handled.
  bool RoundTrip() {
    const QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kwalletd5"), QStringLiteral("/modules/kwalletd5"), QStringLiteral("org.kde.KWallet"),
        QStringLiteral("isEnabled")));
    QDBusPendingCallWatcher watcher(call);
    bool done = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&done] { done = true; });
    return SpinUntil([&] { return done; }, 20000) && !watcher.isError();
  }

  ~TWalletBus() {
    for (QProcess *p : {&FWallet, &FBus}) {
      p->kill();
      p->waitForFinished(5000);
    }
  }

  void SetOpenDelay(int AMs) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kwalletd5"),
                                                    QStringLiteral("/modules/kwalletd5"),
                                                    QStringLiteral("org.zelbo.test.FakeWallet"),
                                                    QStringLiteral("SetOpenDelay"));
    m << AMs;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }

  // Lines the wallet printed since the last call.
  QString Said() { return QString::fromUtf8(FWallet.readAll()); }

private:
  QProcess FBus;
  QProcess FWallet;
};

} // namespace

TEST(GPCredentialWallet, LateAnswerAfterGivingUpFindsTheJobAlive) {
  if (!TWalletBus::HasDaemon()) GTEST_SKIP() << "no dbus-daemon to run a wallet on";
  TWalletBus bus;
  const QString failed = bus.Start();
  ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();

  // The wallet works: what one store writes, a fresh one reads back from it.
  {
    TGPCredentialStore writer;
    ASSERT_TRUE(writer.UsesSystemStore());
    writer.SetPassword(QStringLiteral("ann"), QStringLiteral("s3cret"));
    EXPECT_TRUE(writer.UsesSystemStore());
    TGPCredentialStore reader;
    EXPECT_EQ(reader.Password(QStringLiteral("ann")), QStringLiteral("s3cret"));
    EXPECT_TRUE(reader.UsesSystemStore());
  }
  // The wallet's lines of the round trip, so none of them is read as the late job's below.
  QString before;
  ASSERT_TRUE(SpinUntil([&] { return (before += bus.Said()).contains(QStringLiteral("answered readPassword")); }, 20000));

  // The wallet now answers a second after the store stops waiting.
  bus.SetOpenDelay(1300);
  TGPCredentialStore store;
  store.TimeOutMs = 300;
  EXPECT_TRUE(store.Password(QStringLiteral("ann")).isEmpty());
  // A service that keeps the caller waiting counts as absent from then on.
  EXPECT_FALSE(store.UsesSystemStore());
  EXPECT_FALSE(bus.Said().contains(QStringLiteral("answered open")));

  // The late answer arrives and the job goes on with it up to reading the
  // entry, and this process handles that answer; under the address
  // sanitizer a job freed by then would end the test here.
  QString said;
  ASSERT_TRUE(SpinUntil([&] { return (said += bus.Said()).contains(QStringLiteral("answered readPassword")); }, 20000))
      << said.toStdString();
  EXPECT_LT(said.indexOf(QStringLiteral("answered open")), said.indexOf(QStringLiteral("answered readPassword")));
  ASSERT_TRUE(bus.RoundTrip());
  // The session still has what the store was given.
  store.SetPassword(QStringLiteral("bob"), QStringLiteral("pw"));
  EXPECT_EQ(store.Password(QStringLiteral("bob")), QStringLiteral("pw"));
}
