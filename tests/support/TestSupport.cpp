#include "TestSupport.h"

#include <QFile>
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

} // namespace testsupport
