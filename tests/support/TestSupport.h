#pragma once
// Small helpers shared by the test programs.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <ostream>

// Lets GoogleTest print QString values in failure messages.
void PrintTo(const QString &AValue, std::ostream *AOut);

namespace testsupport {

// Path of a fixture below tests/data.
QString DataPath(const QString &ARelative);

QByteArray ReadFileBytes(const QString &AFileName);
void WriteFileBytes(const QString &AFileName, const QByteArray &ABytes);

// While it lives, a file this process writes cannot grow past ABytes: a
// write beyond fails (its signal ignored) instead of ending the program.
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(unsigned long ABytes);
  ~TFileSizeLimit();
  TFileSizeLimit(const TFileSizeLimit &) = delete;
  TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;
  // False when the limit could not be set.
  bool Active() const { return FActive; }

private:
  unsigned long long FSavedCur = 0;
  void (*FSavedHandler)(int) = nullptr;
  bool FActive = false;
};

} // namespace testsupport
