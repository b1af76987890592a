// The credential store against a real wallet service on a session bus of the
// test's own: a round trip through the wallet, and a wallet that answers only
// after the store gave up (an unlock prompt left open), whose late answer
// must land in memory that is still alive.

#include "Obj.GPCredentials.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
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
  bool Start() {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) return false;
    FBus.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!FBus.waitForStarted(10000) || !SpinUntil([&] { return FBus.canReadLine(); }, 10000)) return false;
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
    if (!SpinUntil([&] { return FWallet.canReadLine(); }, 20000)) return false;
    return FWallet.readLine().trimmed() == "ready";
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
  TWalletBus bus;
  if (!bus.Start()) GTEST_SKIP() << "no dbus-daemon or python3-dbus to run a wallet on";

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
  bus.Said();

  // The wallet now answers a second after the store stops waiting.
  bus.SetOpenDelay(1300);
  TGPCredentialStore store;
  store.TimeOutMs = 300;
  EXPECT_TRUE(store.Password(QStringLiteral("ann")).isEmpty());
  // A service that keeps the caller waiting counts as absent from then on.
  EXPECT_FALSE(store.UsesSystemStore());
  EXPECT_FALSE(bus.Said().contains(QStringLiteral("answered open")));

  // The late answer arrives and the job goes on with it; under the address
  // sanitizer a job freed by then would end the test here.
  QString said;
  ASSERT_TRUE(SpinUntil([&] { return (said += bus.Said()).contains(QStringLiteral("answered open")); }, 20000));
  SpinUntil([] { return false; }, 500);
  // The session still has what the store was given.
  store.SetPassword(QStringLiteral("bob"), QStringLiteral("pw"));
  EXPECT_EQ(store.Password(QStringLiteral("bob")), QStringLiteral("pw"));
}
