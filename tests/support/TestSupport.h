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

} // namespace testsupport
