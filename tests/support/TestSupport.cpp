/*
 * Implements the shared test helpers: fixture paths under the configured data folder, whole-file
 * reads and writes that throw std::runtime_error on failure, and a scoped lowering of the soft
 * file-size limit that ignores SIGXFSZ meanwhile and restores limit and handler on destruction.
 */
#include "TestSupport.h"

#include <QFile>

#include <sys/resource.h>

#include <csignal>
#include <stdexcept>

void PrintTo(const QString &AValue, std::ostream *AOut) { *AOut << '"' << AValue.toStdString() << '"'; }

namespace testsupport {

QString DataPath(const QString &ARelative) {
  return QStringLiteral(ZELBO_TEST_DATA_DIR "/") + ARelative;
}

QByteArray ReadFileBytes(const QString &AFileName) {
  QFile f(AFileName);
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + AFileName.toStdString());
  return f.readAll();
}

void WriteFileBytes(const QString &AFileName, const QByteArray &ABytes) {
  QFile f(AFileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(ABytes) != ABytes.size())
    throw std::runtime_error("cannot write " + AFileName.toStdString());
}

TFileSizeLimit::TFileSizeLimit(unsigned long ABytes) {
  rlimit limit{};
  // If the current limit cannot be read, nothing changes and Active() stays false.
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  FSavedCur = limit.rlim_cur;
  FSavedHandler = std::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = ABytes;
  FActive = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

TFileSizeLimit::~TFileSizeLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0) {
    limit.rlim_cur = rlim_t(FSavedCur);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // When the constructor returned early, no handler was saved and the default action is put back.
  std::signal(SIGXFSZ, FSavedHandler ? FSavedHandler : SIG_DFL);
}

} // namespace testsupport
