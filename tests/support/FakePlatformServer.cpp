// Serves a folder of photos as one job of the fake platform and prints
// "PORT n" once it listens. For the comparison scripts in bench/.
//
//   zelbo_fake_platform_server FOLDER [--tls] [--fail-first-percent P] [--port N]

#include "FakePlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

#include <zlib.h>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  QString folder;
  bool tls = false;
  int failPercent = 0;
  quint16 port = 0;
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--tls")) tls = true;
    else if (args[i] == QLatin1String("--fail-first-percent") && i + 1 < args.size()) failPercent = args[++i].toInt();
    else if (args[i] == QLatin1String("--port") && i + 1 < args.size()) port = quint16(args[++i].toUInt());
    else folder = args[i];
  }
  if (folder.isEmpty()) {
    std::fputs("usage: zelbo_fake_platform_server FOLDER [--tls] [--fail-first-percent P] [--port N]\n", stderr);
    return 2;
  }
  TFakePlatform fake(tls);
  fake.AddJob({1, QStringLiteral("Benchmark job"), QStringLiteral("BENCH-1"), QStringLiteral("2024-01-31T10:00:00+01:00")});
  const QStringList files = QDir(folder).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files, QDir::Name);
  int n = 0;
  for (const QString &name : files) {
    TFakePlatform::TPhoto p;
    p.Id = QStringLiteral("photo-%1").arg(n, 5, 10, QLatin1Char('0'));
    p.JobId = 1;
    p.FileName = name;
    p.Album = n % 2 ? QStringLiteral("Class B") : QStringLiteral("Class A");
    p.FilePath = QDir(folder).filePath(name);
    QFile f(p.FilePath);
    if (f.open(QIODevice::ReadOnly)) {
      const QByteArray data = f.readAll();
      p.Crc = quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
    }
    p.CrcText = QStringLiteral("%1").arg(p.Crc, 8, 16, QLatin1Char('0'));
    fake.AddPhoto(p);
    ++n;
  }
  fake.SetFailFirstPercent(failPercent);
  if (!fake.Start(port)) {
    std::fputs("cannot listen\n", stderr);
    return 1;
  }
  std::printf("PORT %u\n", unsigned(fake.Port()));
  std::fflush(stdout);
  return app.exec();
}
