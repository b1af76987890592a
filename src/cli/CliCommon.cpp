/*
 * Shared plumbing for the command-line commands. TArgs splits the words after a command into
 * flags, valued options and positional words, and throws TUsageError on anything malformed. Print
 * and Error write local 8-bit text and flush it. A SIGINT handler sets one atomic flag that
 * StopRequested reads. RunExportEngine ties that flag and a TProgressLine to an export engine's
 * signals for one Run call.
 */
#include "CliCommon.h"

#include "Obj.ExportEngine.h"
#include "Obj.MatJob.h"
#include "Obj.nErrors.h"
#include "ToolClass.nFile.h"
#include "ToolObj.nOpt.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <atomic>
#include <csignal>

namespace cli {

// A word is an option only when it starts with "--" and has more after it; a lone "--" is
// positional. With "--quality" as a value option, "--quality=80" and "--quality 80" both store
// ("--quality", "80"). A flag given as "--overwrite=1" is rejected.
TArgs::TArgs(const QStringList &AWords, const QStringList &AFlags, const QStringList &AValueOptions) {
  for (qsizetype i = 0; i < AWords.size(); ++i) {
    const QString &w = AWords[i];
    if (w.startsWith(QLatin1String("--")) && w.size() > 2) {
      QString name = w;
      QString value;
      bool hasInline = false;
      if (const qsizetype eq = w.indexOf(u'='); eq > 0) {
        name = w.left(eq);
        value = w.mid(eq + 1);
        hasInline = true;
      }
      if (AValueOptions.contains(name)) {
        if (!hasInline) {
          if (i + 1 >= AWords.size()) throw TUsageError{QStringLiteral("%1 needs a value").arg(name)};
          // The ++i consumes the value word, even one beginning with "--", so it is not read again
          // as positional.
          value = AWords[++i];
        }
        FValues.append({name, value});
      } else if (AFlags.contains(name) && !hasInline) {
        FFlags << name;
      } else {
        throw TUsageError{QStringLiteral("unknown option %1").arg(w)};
      }
    } else if (w == QLatin1String("-o") && AValueOptions.contains(w)) {
      if (i + 1 >= AWords.size()) throw TUsageError{QStringLiteral("-o needs a file name")};
      FValues.append({w, AWords[++i]});
    } else {
      FPositional << w;
    }
  }
}

// The last occurrence wins: "--quality 50 --quality 90" gives "90". Values keeps every occurrence
// in order.
std::optional<QString> TArgs::Value(const QString &AOption) const {
  std::optional<QString> r;
  for (const auto &v : FValues)
    if (v.first == AOption) r = v.second;
  return r;
}

QStringList TArgs::Values(const QString &AOption) const {
  QStringList r;
  for (const auto &v : FValues)
    if (v.first == AOption) r << v.second;
  return r;
}

const QStringList &TArgs::Positional(int AMin, int AMax) const {
  if (FPositional.size() < AMin) throw TUsageError{QStringLiteral("missing arguments")};
  if (FPositional.size() > AMax)
    throw TUsageError{QStringLiteral("unexpected argument \"%1\"").arg(FPositional.value(AMax))};
  return FPositional;
}

int TArgs::IntValue(const QString &AOption, int ADefault, int AMin, int AMax) const {
  const std::optional<QString> v = Value(AOption);
  if (!v) return ADefault;
  bool ok = false;
  const int n = v->toInt(&ok);
  // A word that is not a number, or that overflows int, is reported with the same range message as
  // an out-of-range number.
  if (!ok || n < AMin || n > AMax)
    throw TUsageError{QStringLiteral("%1 must be a whole number from %2 to %3").arg(AOption).arg(AMin).arg(AMax)};
  return n;
}

void Print(std::FILE *AFile, const QString &AText) {
  const QByteArray bytes = AText.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), AFile);
  // The flush makes each line appear at once, even when the stream is buffered, for example when
  // it is redirected to a file.
  std::fflush(AFile);
}

void Error(const QString &AText) { Print(stderr, QStringLiteral("zelbo-cli: %1\n").arg(AText)); }

namespace {
// A signal handler can reach nothing else: one lock-free flag for the program.
std::atomic<bool> gStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) {
  gStopRequested.store(true);
  // Only the first Ctrl+C is caught. Restoring the default action lets the second one end the
  // program.
  std::signal(SIGINT, SIG_DFL);
}
} // namespace

void InstallStopHandler() { std::signal(SIGINT, OnInterrupt); }

bool StopRequested() { return gStopRequested.load(); }

void TProgressLine::Update(int ADone, int ATotal, int AMade) {
  if (FQuiet) return;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // The clock starts at the first update, not at construction.
  if (FStartMs < 0) FStartMs = now;
  // Redrawn at most a few times a second, and always for the last image.
  if (ADone < ATotal && FLastMs >= 0 && now - FLastMs < 200) return;
  FLastMs = now;
  const double seconds = double(now - FStartMs) / 1000.0;
  const double rate = seconds > 0 ? ADone / seconds : 0;
  QString left = QStringLiteral("--:--");
  if (rate > 0 && ATotal >= ADone) {
    // Example: 30 done after 12 s is 2.5 images/s. With 100 in total, (70 / 2.5) + 0.5 rounds to
    // 28 s, shown as "0:28".
    const qint64 s = qint64((ATotal - ADone) / rate + 0.5);
    left = QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
  }
  // The 64-bit product keeps ADone * 100 from overflowing. A zero total shows 100%.
  const int percent = ATotal > 0 ? int(qint64(ADone) * 100 / ATotal) : 100;
  // The leading \r redraws over the same line; the trailing spaces cover what is left of a longer
  // previous line.
  Print(stderr, QStringLiteral("\r%1% %2/%3 combinations, %4 images made, %5 images/s, %6 left  ")
                    .arg(percent, 3)
                    .arg(ADone)
                    .arg(ATotal)
                    .arg(AMade)
                    .arg(rate, 0, 'f', 1)
                    .arg(left));
  FShown = true;
}

void TProgressLine::End() {
  // A newline is printed only if a line was drawn, so quiet runs leave standard error untouched.
  if (FShown) Print(stderr, QStringLiteral("\n"));
  FShown = false;
}

bool RunExportEngine(TExportEngine &AEngine, bool AQuiet) {
  TProgressLine progress(AQuiet);
  // Heard for this run only: the connections end with the listener.
  const QObject listener;
  QObject::connect(&AEngine, &TExportEngine::ProgressChanged, &listener, [&](const TExportProgress &AProgress) {
    progress.Update(AProgress.Done, AProgress.Total, AProgress.Made);
    // Stop is asked for from inside the engine's own signals, so a Ctrl+C takes effect at its next
    // progress report or wait.
    if (StopRequested()) AEngine.Stop();
  });
  QObject::connect(&AEngine, &TExportEngine::Waiting, &listener, [&] {
    if (StopRequested()) AEngine.Stop();
  });
  InstallStopHandler();
  bool complete = false;
  try {
    complete = AEngine.Run();
  } catch (...) {
    // The line is ended before rethrowing, so the error message starts on a line of its own.
    progress.End();
    throw;
  }
  progress.End();
  return complete;
}

int DefaultJpgQuality() {
  // Reads the options file each time it is called.
  TnOpt options;
  options.LoadWithDefaults();
  return options.ExportJpgQuality();
}

} // namespace cli
