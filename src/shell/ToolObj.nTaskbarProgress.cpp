// The launcher-entry progress signal.

#include "ToolObj.nTaskbarProgress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <algorithm>

void TnTaskbarProgress::SetProgress(double AFraction, bool AForce) {
  const double value = std::clamp(AFraction, 0.0, 1.0);
  // A bar that already shows exactly this clamped value is not sent again, even when AForce is
  // set.
  if (FVisible && value == FSent) return;
  // The end of a run is always shown.
  if (FVisible && !AForce && value < 1.0 && FLast.isValid() && FLast.elapsed() < kMinIntervalMs) return;
  Send(value, true);
}

void TnTaskbarProgress::Hide() {
  if (!FVisible) return;
  // FSent is negative only before the first send; it is replaced by 0 so the message carries a
  // valid fraction.
  Send(FSent < 0 ? 0.0 : FSent, false);
}

void TnTaskbarProgress::Send(double AFraction, bool AVisible) {
  // The state and the timer are updated before the bus check, so throttling and Visible() behave
  // the same when no session bus is connected.
  FVisible = AVisible;
  FSent = AFraction;
  FLast.start();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("Update"));
  signal << kAppUri
         << QVariantMap{{QStringLiteral("progress"), AFraction}, {QStringLiteral("progress-visible"), AVisible}};
  bus.send(signal);
}
