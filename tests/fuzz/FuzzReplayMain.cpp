// Runs every file of one folder through a fuzz target once, as libFuzzer
// would run its corpus: the process crashes, aborts or fails a sanitizer on
// an input that breaks the target. An empty or missing folder is a failure,
// so a moved corpus cannot pass unnoticed.

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *AArgc, char ***AArgv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize);

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s INPUT-FOLDER\n", argv[0]);
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  LLVMFuzzerInitialize(&argc, &argv);
  const QStringList files = dir.entryList(QDir::Files, QDir::Name);
  if (files.isEmpty()) {
    std::fprintf(stderr, "no inputs in %s\n", qPrintable(dir.path()));
    return 1;
  }
  for (const QString &name : files) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
      return 1;
    }
    const QByteArray bytes = file.readAll();
    std::printf("%s\n", qPrintable(name));
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
  }
  std::printf("%lld inputs replayed\n", static_cast<long long>(files.size()));
  return 0;
}
