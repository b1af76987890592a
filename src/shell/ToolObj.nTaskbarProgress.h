#pragma once
// Progress of a long run on the desktop's task bar, where the desktop offers
// it: on Linux the launcher-entry signal on the session bus, which docks and
// task bars (KDE, Dash to Dock and others) listen to. Without a session bus
// nothing is sent. The bar is hidden again when the object ends, so every
// way out of a run (done, stopped, failed) clears it.

#include <QElapsedTimer>
#include <QString>

class TnTaskbarProgress {
public:
  static inline const QString kAppUri = QStringLiteral("application://zelbo.desktop");
  static inline const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
  static inline const QString kPath = QStringLiteral("/com/canonical/unity/launcherentry/zelbo");
  // Updates go out at most this often; docks redraw on every one.
  static constexpr qint64 kMinIntervalMs = 250;

  TnTaskbarProgress() = default;
  ~TnTaskbarProgress() { Hide(); }
  TnTaskbarProgress(const TnTaskbarProgress &) = delete;
  TnTaskbarProgress &operator=(const TnTaskbarProgress &) = delete;

  // AFraction 0..1 (clamped). Sent when the bar is not shown yet, when
  // AForce is set (a new phase of a run), at 1 or when the last update is
  // older than kMinIntervalMs; other calls are dropped.
  void SetProgress(double AFraction, bool AForce = false);
  void Hide();
  bool Visible() const { return FVisible; }

private:
  void Send(double AFraction, bool AVisible);

  bool FVisible = false;
  double FSent = -1;
  QElapsedTimer FLast;
};
