#pragma once
// Shared by the fuzz targets: a GUI application on the offscreen platform
// (fonts and images need one) and a report of a broken round trip before
// the target stops.

#include <QGuiApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *AArgc, char ***AArgv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*AArgc, *AArgv);
  return 0;
}

namespace fuzzsupport {

// Prints both texts and stops the target: libFuzzer keeps the input.
[[noreturn]] inline void Mismatch(const char *AWhat, const QString &AFirst, const QString &ASecond) {
  std::fprintf(stderr, "%s differs:\n--- first\n%s\n--- second\n%s\n", AWhat, qPrintable(AFirst), qPrintable(ASecond));
  std::abort();
}

} // namespace fuzzsupport
