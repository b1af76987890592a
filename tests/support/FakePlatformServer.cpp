// Serves photos as one job of the fake platform and prints "PORT n" once it
// listens. For the comparison scripts in bench/ and the desktop end-to-end
// test.
//
//   zelbo_fake_platform_server FOLDER|--manifest FILE [--tls] [--fail-first-percent P] [--port N] [--until-eof]
//
// FOLDER: its *.jpg and *.png as individual photos in two albums.
// --manifest: one photo a line, tab-separated: path, album, type, first name,
//   last name, access code.
// --until-eof: serves until standard input ends, then prints what the
//   platform received (albums and uploads) as one JSON object and exits.

#include "FakePlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include <zlib.h>

namespace {

// Returns the zlib CRC-32 of the whole file, or 0 when it cannot be opened, so an unreadable path
// still yields a photo entry.
quint32 FileCrc(const QString &APath) {
  QFile f(APath);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray data = f.readAll();
  return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}

// Builds the JSON printed after --until-eof; an upload's album name is looked up by gallery id and
// is empty when no album has that id, and its CRC is eight zero-padded lowercase hex digits, e.g.
// 0x1a2b gives "00001a2b".
QByteArray Record(const TFakePlatform &AFake) {
  QJsonArray albums;
  QMap<QString, QString> names;
  for (const TFakePlatform::TAlbum &a : AFake.Albums()) {
    names.insert(QString::number(a.Id), a.Name);
    albums.append(QJsonObject{{QStringLiteral("id"), QString::number(a.Id)}, {QStringLiteral("name"), a.Name}});
  }
  QJsonArray uploads;
  for (const TFakePlatform::TUpload &u : AFake.Uploads())
    uploads.append(QJsonObject{{QStringLiteral("album"), names.value(u.GalleryId)},
                               {QStringLiteral("gallery_id"), u.GalleryId},
                               {QStringLiteral("type"), u.Type},
                               {QStringLiteral("file"), u.FileName},
                               {QStringLiteral("size"), u.Size},
                               {QStringLiteral("crc"), QStringLiteral("%1").arg(u.Crc, 8, 16, QLatin1Char('0'))}});
  return QJsonDocument(QJsonObject{{QStringLiteral("albums"), albums}, {QStringLiteral("uploads"), uploads}})
      .toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  QString folder;
  QString manifest;
  bool untilEof = false;
  bool tls = false;
  int failPercent = 0;
  quint16 port = 0;
  // Any argument that is not a recognized option becomes the folder, a later one replacing an
  // earlier, and an option given last without its value falls through to here as well.
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--tls")) tls = true;
    else if (args[i] == QLatin1String("--fail-first-percent") && i + 1 < args.size()) failPercent = args[++i].toInt();
    else if (args[i] == QLatin1String("--port") && i + 1 < args.size()) port = quint16(args[++i].toUInt());
    else if (args[i] == QLatin1String("--manifest") && i + 1 < args.size()) manifest = args[++i];
    else if (args[i] == QLatin1String("--until-eof")) untilEof = true;
    else folder = args[i];
  }
  // Exactly one of folder and manifest must be given; both or neither prints usage and exits with
  // 2.
  if (folder.isEmpty() == manifest.isEmpty()) {
    std::fputs("usage: zelbo_fake_platform_server FOLDER|--manifest FILE [--tls] [--fail-first-percent P] [--port N] "
               "[--until-eof]\n",
               stderr);
    return 2;
  }
  TFakePlatform fake(tls);
  // The single job has id 1, which every photo added below references through JobId.
  fake.AddJob({1, QStringLiteral("Benchmark job"), QStringLiteral("BENCH-1"), QStringLiteral("2024-01-31T10:00:00+01:00")});
  int n = 0;
  // Ids count up in add order, zero-padded to five digits, e.g. the third photo is photo-00002; n
  // is shared with the folder branch's album choice.
  auto add = [&](const QString &APath, const QString &AAlbum, const QString &AType) -> TFakePlatform::TPhoto {
    TFakePlatform::TPhoto p;
    p.Id = QStringLiteral("photo-%1").arg(n++, 5, 10, QLatin1Char('0'));
    p.JobId = 1;
    p.FileName = QFileInfo(APath).fileName();
    p.Album = AAlbum;
    p.Type = AType;
    p.FilePath = APath;
    p.Crc = FileCrc(APath);
    p.CrcText = QStringLiteral("%1").arg(p.Crc, 8, 16, QLatin1Char('0'));
    return p;
  };
  if (!manifest.isEmpty()) {
    QFile f(manifest);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
      std::fputs("cannot read the manifest\n", stderr);
      return 2;
    }
    while (!f.atEnd()) {
      QString line = QString::fromUtf8(f.readLine());
      while (line.endsWith(u'\n') || line.endsWith(u'\r')) line.chop(1);
      const QStringList fields = line.split(u'\t');
      // Lines with fewer than three fields, blank ones included, are skipped; missing name and
      // access code fields become empty through value().
      if (fields.size() < 3) continue;
      TFakePlatform::TPhoto p = add(fields[0], fields[1], fields[2]);
      p.Firstname = fields.value(3);
      p.Lastname = fields.value(4);
      p.AccessCode = fields.value(5);
      fake.AddPhoto(p);
    }
  } else {
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    // Files in name order alternate albums: n is read before add increments it, so the first goes
    // to Class A, the second to Class B, and so on.
    for (const QString &name : files)
      fake.AddPhoto(add(QDir(folder).filePath(name), n % 2 ? QStringLiteral("Class B") : QStringLiteral("Class A"),
                        QStringLiteral("individual")));
  }
  fake.SetFailFirstPercent(failPercent);
  if (!fake.Start(port)) {
    std::fputs("cannot listen\n", stderr);
    return 1;
  }
  // Flushed at once so a reader of the pipe sees the port before the process blocks in the event
  // loop.
  std::printf("PORT %u\n", unsigned(fake.Port()));
  std::fflush(stdout);
  // Without --until-eof the server runs until it is killed.
  if (!untilEof) return app.exec();
  // A reader of its own: the event loop serves the platform meanwhile.
  std::thread([&app] {
    std::string line;
    // Lines are read and discarded; only the end of input matters.
    while (std::getline(std::cin, line)) {
    }
    // The quit is queued onto the application's thread rather than run from this reader thread.
    QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  }).detach();
  const int rc = app.exec();
  // Printed only after the event loop returns, so it covers everything received until input ended.
  std::printf("%s\n", Record(fake).constData());
  std::fflush(stdout);
  return rc;
}
