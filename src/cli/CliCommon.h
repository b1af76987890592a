#pragma once
// What the commands of zelbo-cli share: argument reading, the progress line
// and the Ctrl+C stop.

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

class TExportEngine;
class TMatJob;

namespace cli {

enum TExit { ExitDone = 0, ExitFailed = 1, ExitUsage = 2 };

// Thrown for a usage error; main prints it with the usage text.
struct TUsageError {
  QString Message;
};

// The words after the command: options take the next word as value when
// declared with one; everything else is positional.
class TArgs {
public:
  TArgs(const QStringList &AWords, const QStringList &AFlags, const QStringList &AValueOptions);
  bool Has(const QString &AFlag) const { return FFlags.contains(AFlag); }
  std::optional<QString> Value(const QString &AOption) const;
  QStringList Values(const QString &AOption) const;
  // Raises TUsageError when the count differs.
  const QStringList &Positional(int AMin, int AMax) const;
  int IntValue(const QString &AOption, int ADefault, int AMin, int AMax) const;

private:
  QStringList FFlags;
  QList<QPair<QString, QString>> FValues;
  QStringList FPositional;
};

void Print(std::FILE *AFile, const QString &AText);
// "zelbo-cli: " + text on standard error.
void Error(const QString &AText);

// Ctrl+C asks the running command to stop after the current image; a second
// Ctrl+C ends the program at once.
void InstallStopHandler();
bool StopRequested();

// The progress line on standard error: percentage, images per second and time left.
class TProgressLine {
public:
  explicit TProgressLine(bool AQuiet) : FQuiet(AQuiet) {}
  void Update(int ADone, int ATotal, int AMade);
  void End();

private:
  bool FQuiet;
  bool FShown = false;
  qint64 FStartMs = -1;
  qint64 FLastMs = -1;
};

// Runs the export engine with the progress line and Ctrl+C; the result of its Run.
bool RunExportEngine(TExportEngine &AEngine, bool AQuiet);

// Program-wide settings (the options file with its defaults).
int DefaultJpgQuality();

} // namespace cli
