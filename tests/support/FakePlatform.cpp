/*
 * Serves HTTP or HTTPS on localhost from a thread of its own, standing in for the photo platform.
 * The thread buffers each connection, cuts out one request at a time and passes it to Handle.
 * Handle records it and, under FMutex, lets Answer pick hostile streams, injected faults and
 * first-failure errors before Route answers jobs, albums, metadata, photos, files and uploads. The
 * thread then writes the answer, optionally delayed, chunked, split, cut or followed by a close.
 * Tests call Start before using BaseUrl, and fill and read the data through mutex-guarded Add, Set
 * and getter calls.
 */
#include "FakePlatform.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPointer>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <zlib.h>

namespace {

// Any request declaring a Content-Length above 256 MiB, or a negative or unreadable one, has its
// connection aborted in Process.
constexpr qint64 kMaxBody = 256LL * 1024 * 1024;

// Statuses not listed here get the generic phrase "Status".
QByteArray ReasonPhrase(int AStatus) {
  switch (AStatus) {
  case 200: return "OK";
  case 201: return "Created";
  case 202: return "Accepted";
  case 400: return "Bad Request";
  case 401: return "Unauthorized";
  case 404: return "Not Found";
  case 422: return "Unprocessable Entity";
  case 500: return "Internal Server Error";
  case 503: return "Service Unavailable";
  default: return "Status";
  }
}

// Any value that is not an array is written through toObject, so a non-object value becomes {}.
QByteArray JsonText(const QJsonValue &AValue) {
  if (AValue.isArray()) return QJsonDocument(AValue.toArray()).toJson(QJsonDocument::Compact);
  return QJsonDocument(AValue.toObject()).toJson(QJsonDocument::Compact);
}

// Quotes the field only when it holds a comma, a quote or a line feed, and doubles inner quotes.
// "School, North" becomes "\"School, North\"", and a"b becomes "a""b".
QString CsvField(const QString &AValue) {
  if (!AValue.contains(u',') && !AValue.contains(u'"') && !AValue.contains(u'\n')) return AValue;
  QString s = AValue;
  s.replace(u'"', QLatin1String("\"\""));
  return u'"' + s + u'"';
}

// Fields point into the request body: a multi-megabyte upload is not copied.
struct TMultipartField {
  QByteArray Name;
  QString FileName;
  QByteArrayView Data;
};

// Takes the boundary after "boundary=" (9 characters) and strips surrounding quotes. It then walks
// each "--boundary" part: headers run up to the blank line, and data runs up to the CRLF before
// the next delimiter. A final "--" ends the walk. Malformed input stops the loop and returns the
// fields found so far, possibly none.
QList<TMultipartField> ParseMultipart(const QByteArray &AContentType, QByteArrayView ABody) {
  QList<TMultipartField> out;
  const int b = AContentType.indexOf("boundary=");
  if (b < 0) return out;
  QByteArray boundary = AContentType.mid(b + 9).trimmed();
  if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.size() - 2);
  const QByteArray delim = "--" + boundary;
  const QByteArray nextDelim = "\r\n" + delim;
  qsizetype pos = ABody.indexOf(delim);
  while (pos >= 0) {
    pos += delim.size();
    if (pos + 2 > ABody.size() || ABody.sliced(pos, 2) == "--") break;
    pos += 2; // CRLF after the delimiter
    const qsizetype headEnd = ABody.indexOf("\r\n\r\n", pos);
    if (headEnd < 0) break;
    const qsizetype next = ABody.indexOf(nextDelim, headEnd + 4);
    if (next < 0) break;
    TMultipartField f;
    // Header lines are split on LF only. The CR left at each line's end is removed when each
    // ;-separated item is trimmed. Only Content-Disposition is read, for name and filename with
    // their quotes removed.
    for (const QByteArray &line : ABody.sliced(pos, headEnd - pos).toByteArray().split('\n')) {
      if (!line.toLower().startsWith("content-disposition")) continue;
      for (QByteArray item : line.split(';')) {
        item = item.trimmed();
        if (item.startsWith("name=")) f.Name = item.mid(5).replace('"', "");
        if (item.startsWith("filename=")) f.FileName = QString::fromUtf8(item.mid(9).replace('"', ""));
      }
    }
    // The data is a view into ABody, so fields are valid only while the caller's body buffer is.
    f.Data = ABody.sliced(headEnd + 4, next - headEnd - 4);
    out.append(f);
    // next points at the CRLF before the delimiter. Skipping 2 lands on the "--boundary" the loop
    // then steps over.
    pos = next + 2;
  }
  return out;
}

// The buffer keeps its capacity from request to request of a kept-alive
// connection, so large uploads are received without fresh allocations.
struct TConnection {
  QByteArray Buffer;
  // Set while an answer is still pending (delayed, split or hostile), so new bytes are buffered
  // but no further request is started.
  bool Busy = false;
  int Serial = 0;
  // Counts complete normal answers. A random close before a request is applied only once this is
  // above zero.
  int Answered = 0;
};

} // namespace

// The server is created inside run, so its sockets and timers belong to this thread's event loop
// and not to the test's thread.
class TFakePlatformThread : public QThread {
public:
  TFakePlatformThread(TFakePlatform &AOwner, bool ATls, quint16 APort) : FOwner(AOwner), FTls(ATls), FPortWanted(APort) {}

  // Released once listening has been tried. Ok and Port are written before the release, so Start
  // reads them safely after acquiring.
  QSemaphore Ready;
  bool Ok = false;
  quint16 Port = 0;

protected:
  // For TLS, the certificate and key come from "<name>-cert.pem" and "<name>-key.pem" when a name
  // was given, and from the default pair otherwise. If either file cannot be opened, the
  // configuration keeps no local certificate. VerifyNone means no client certificate is asked for.
  void run() override {
    std::unique_ptr<QTcpServer> server;
    if (FTls) {
      auto ssl = std::make_unique<QSslServer>();
      QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
      QFile certFile(FOwner.FCertName.isEmpty() ? TFakePlatform::CertificatePath()
                                                : TFakePlatform::DataFile(FOwner.FCertName + QStringLiteral("-cert.pem")));
      QFile keyFile(FOwner.FCertName.isEmpty() ? TFakePlatform::KeyPath()
                                               : TFakePlatform::DataFile(FOwner.FCertName + QStringLiteral("-key.pem")));
      if (certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly)) {
        conf.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
        conf.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
      }
      conf.setPeerVerifyMode(QSslSocket::VerifyNone);
      ssl->setSslConfiguration(conf);
      server = std::move(ssl);
    } else {
      server = std::make_unique<QTcpServer>();
    }
    // A wanted port of 0 lets the system pick one, and serverPort reports the port actually bound.
    Ok = server->listen(QHostAddress::LocalHost, FPortWanted);
    Port = server->serverPort();
    QTcpServer *srv = server.get();
    // The TLS server announces a connection only once its handshake is done.
    const auto accept = [this, srv]() {
      while (QTcpSocket *s = srv->nextPendingConnection()) Serve(s);
    };
    // Both signals lead to the same drain loop. Whichever fires second finds the queue empty, so
    // no socket is served twice.
    QObject::connect(srv, &QTcpServer::newConnection, srv, accept);
    QObject::connect(srv, &QTcpServer::pendingConnectionAvailable, srv, accept);
    Ready.release();
    // The event loop runs only when listening worked. The destructor's quit ends it.
    if (Ok) exec();
  }

private:
  // Appends every byte available without a fresh buffer, then shrinks to what read actually
  // returned, treating a negative result as 0.
  static void ReadInto(QTcpSocket *ASocket, QByteArray &ABuffer) {
    const qint64 avail = ASocket->bytesAvailable();
    if (avail <= 0) return;
    const qsizetype old = ABuffer.size();
    ABuffer.resize(old + avail);
    const qint64 got = ASocket->read(ABuffer.data() + old, avail);
    ABuffer.resize(old + qMax<qint64>(got, 0));
  }

  // The connection state is shared between the socket's lambdas through a shared_ptr and lives as
  // long as they do. Bytes may already be waiting when the socket is handed over, so they are
  // processed at once instead of waiting for a readyRead that may not come.
  void Serve(QTcpSocket *ASocket) {
    auto conn = std::make_shared<TConnection>();
    conn->Serial = ++FConnections;
    QObject::connect(ASocket, &QTcpSocket::readyRead, ASocket, [this, ASocket, conn]() {
      ReadInto(ASocket, conn->Buffer);
      Process(ASocket, conn);
    });
    QObject::connect(ASocket, &QTcpSocket::disconnected, ASocket, &QObject::deleteLater);
    if (ASocket->bytesAvailable() > 0) {
      ReadInto(ASocket, conn->Buffer);
      Process(ASocket, conn);
    }
  }

  // Handles at most one request per call, and only after its head and whole body are buffered. A
  // head still without its blank line after 64 KiB aborts the connection.
  void Process(QTcpSocket *ASocket, const std::shared_ptr<TConnection> &AConn) {
    if (AConn->Busy) return;
    QByteArray &buf = AConn->Buffer;
    const qsizetype headEnd = buf.indexOf("\r\n\r\n");
    if (headEnd < 0) {
      if (buf.size() > 65536) ASocket->abort();
      return;
    }
    const QList<QByteArray> lines = buf.left(headEnd).split('\n');
    // The request line must split into at least method, target and version.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 3) {
      ASocket->abort();
      return;
    }
    QMap<QByteArray, QByteArray> headers;
    // Names are lowercased for lookup. A repeated header keeps only its last value, because
    // QMap::insert replaces.
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    bool okLen = true;
    // Without Content-Length the body is taken as empty. Chunked request bodies are not read.
    const qint64 len = headers.contains("content-length") ? headers.value("content-length").toLongLong(&okLen) : 0;
    if (!okLen || len < 0 || len > kMaxBody) {
      ASocket->abort();
      return;
    }
    // Waits for more bytes. A 200-byte head with Content-Length 1000 needs 1204 buffered bytes
    // before the request is handled.
    if (buf.size() < headEnd + 4 + len) {
      buf.reserve(headEnd + 4 + len); // one allocation for the whole request
      return;
    }
    // A server ending a kept-alive connection as the next request arrives:
    // the request is never looked at, so no answer byte goes out.
    if (AConn->Answered > 0 && FOwner.TakeRandomClose()) {
      ASocket->disconnectFromHost();
      return;
    }
    // The body is a view into buf. Handle copies whatever it keeps, so this call must come before
    // the remove below, which invalidates the view.
    const TFakePlatform::TAnswer answer = FOwner.Handle(
        requestLine[0], QString::fromUtf8(requestLine[1]), headers, QByteArrayView(buf).sliced(headEnd + 4, len), AConn->Serial);
    buf.remove(0, headEnd + 4 + len);
    // A client's "Connection: close" makes the answer carry that header. The platform's own
    // close-after setting drops the connection silently only when the client did not ask.
    const bool closeAfter = headers.value("connection").toLower() == "close";
    const bool dropAfter = answer.CloseAfter && !closeAfter;
    // Guarded, because send may run after a delay, by which time the socket may already have been
    // deleted.
    QPointer<QTcpSocket> sock(ASocket);
    auto send = [this, sock, AConn, answer, closeAfter, dropAfter]() {
      if (!sock) return;
      AConn->Busy = false;
      // A hostile answer takes over the connection for good, so Busy stays set and no later
      // request is read.
      if (answer.Hostile) {
        AConn->Busy = true; // the connection serves nothing else
        ServeHostile(sock, *answer.Hostile);
        return;
      }
      // The Drop fault closes the connection without writing a byte.
      if (answer.Faulted && answer.Fault == TFakePlatform::TFaultKind::Drop) {
        sock->abort();
        return;
      }
      QByteArray content = answer.Body;
      // The file is read at send time. If it cannot be opened, the in-memory body is sent instead.
      if (!answer.BodyFile.isEmpty()) {
        QFile f(answer.BodyFile);
        if (f.open(QIODevice::ReadOnly)) content = f.readAll();
      }
      QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.Status) + ' ' + ReasonPhrase(answer.Status) + "\r\n";
      head += "Content-Type: " + answer.ContentType + "\r\n";
      // The body goes out in 7-byte chunks. The first size line carries an extension, and the end
      // has a zero chunk plus a trailer. A 10-byte body gives "7;ext=1", "3" and then "0" with
      // X-Trailer.
      if (answer.Chunked) {
        head += "Transfer-Encoding: chunked\r\n";
        QByteArray chunks;
        for (qsizetype i = 0; i < content.size(); i += 7) {
          const QByteArray piece = content.mid(i, 7);
          chunks += QByteArray::number(piece.size(), 16) + (i == 0 ? ";ext=1" : "") + "\r\n" + piece + "\r\n";
        }
        content = chunks + "0\r\nX-Trailer: 1\r\n\r\n";
      } else {
        // Overlong announces 100 more bytes than follow, then closes.
        const bool overlong = answer.Faulted && answer.Fault == TFakePlatform::TFaultKind::Overlong;
        head += "Content-Length: " + QByteArray::number(content.size() + (overlong ? 100 : 0)) + "\r\n";
      }
      if (closeAfter) head += "Connection: close\r\n";
      head += "\r\n";
      const bool cut = answer.Faulted && (answer.Fault == TFakePlatform::TFaultKind::Truncate ||
                                          answer.Fault == TFakePlatform::TFaultKind::Overlong);
      // Truncate sends only the first half of the body. Both cut kinds then close without counting
      // as answered, so no random close or pipelined request follows.
      if (cut) {
        sock->write(head);
        sock->write(answer.Fault == TFakePlatform::TFaultKind::Truncate ? content.left(content.size() / 2) : content);
        sock->disconnectFromHost();
        return;
      }
      ++AConn->Answered;
      // Decided once per answer. TakeRandomClose also counts the close it grants.
      const bool dropNow = dropAfter || FOwner.TakeRandomClose();
      // After the answer, the connection is either closed or goes on to a request already waiting
      // in the buffer, so pipelined requests are served in order.
      const auto finish = [this, sock, AConn, closeAfter, dropNow]() {
        if (!sock) return;
        AConn->Busy = false;
        if (closeAfter || dropNow) {
          sock->disconnectFromHost();
          return;
        }
        if (!AConn->Buffer.isEmpty()) Process(sock, AConn);
      };
      // Splitting applies only to in-memory bodies. NextSplit returns 0 when splitting is off.
      const qsizetype split = answer.BodyFile.isEmpty() ? FOwner.NextSplit(head.size() + content.size()) : 0;
      if (split <= 0) {
        sock->write(head);
        sock->write(content);
        finish();
        return;
      }
      // The answer in two pieces, the second a moment later, so that the
      // client meets the cut between two reads.
      const QByteArray all = head + content;
      // The first part is flushed, and Busy blocks new requests until the timer has written the
      // rest and finish has run.
      sock->write(all.left(split));
      sock->flush();
      AConn->Busy = true;
      QTimer::singleShot(1, sock, [sock, all, split, finish]() {
        if (!sock) return;
        sock->write(all.mid(split));
        finish();
      });
    };
    // Busy covers the delay. The timer is tied to ASocket, so it is dropped if the socket is
    // deleted first.
    if (answer.DelayMs > 0) {
      AConn->Busy = true;
      QTimer::singleShot(answer.DelayMs, ASocket, send);
    } else {
      send();
    }
  }

  void ServeHostile(QTcpSocket *ASocket, const TFakePlatform::THostile &AHostile) {
    using K = TFakePlatform::THostileKind;
    QPointer<QTcpSocket> sock(ASocket);
    // Counts every byte written into FHostileBytes, and reports false once the socket takes less
    // than the whole piece.
    const auto write = [this, sock](const QByteArray &ABytes) {
      if (!sock) return false;
      const qint64 n = sock->write(ABytes);
      if (n > 0) FOwner.FHostileBytes.fetch_add(n);
      return n == ABytes.size();
    };
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    const QByteArray answer = "{\"resource_id\":\"1\"}";
    // Endless kinds: a head, then pieces for as long as the client takes them.
    const auto pump = [this, sock, write](const QByteArray &AHead, const QByteArray &APiece) {
      write(AHead);
      const auto refill = [sock, write, APiece]() {
        // A socket whose peer has gone takes nothing more.
        while (sock && sock->state() == QAbstractSocket::ConnectedState && sock->bytesToWrite() < 256 * 1024)
          if (!write(APiece)) break;
      };
      QObject::connect(sock, &QTcpSocket::bytesWritten, sock, refill);
      refill();
    };
    switch (AHostile.Kind) {
    case K::EndlessChunkedBody:
      // Each piece is one complete chunk of 4096 bytes (hex 1000), and no final zero chunk ever
      // comes.
      pump(ok + "Transfer-Encoding: chunked\r\n\r\n", "1000\r\n" + QByteArray(4096, 'a') + "\r\n");
      return;
    case K::EndlessHeaders:
      pump(ok, "X-Filler: " + QByteArray(1000, 'h') + "\r\n");
      return;
    case K::EndlessInterim:
      // An endless run of interim 100 Continue answers with no final status.
      pump(QByteArray(), "HTTP/1.1 100 Continue\r\n\r\n");
      return;
    case K::EndlessTrailers:
      // One chunk holds the JSON, the zero chunk follows, and then trailer lines come forever
      // without the blank line that would end them.
      pump(ok + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(answer.size(), 16) + "\r\n" + answer +
               "\r\n0\r\n",
           "X-Trailer: " + QByteArray(1000, 't') + "\r\n");
      return;
    case K::SlowDrip: {
      // The head and a body padded with spaces to its declared 400 bytes go out one byte every 50
      // ms, 472 bytes in all, or about 24 s. The timer is a child of the socket and stops after
      // the last byte.
      const QByteArray all = ok + "Content-Length: 400\r\n\r\n" + answer + QByteArray(400 - answer.size(), ' ');
      auto *timer = new QTimer(sock);
      auto next = std::make_shared<qsizetype>(0);
      QObject::connect(timer, &QTimer::timeout, sock, [write, all, next, timer]() {
        if (*next >= all.size()) return timer->stop();
        write(all.mid((*next)++, 1));
      });
      timer->start(50);
      return;
    }
    case K::Stall:
      // Promises 100 bytes, sends 6, and then stays silent with the connection open.
      write(ok + "Content-Length: 100\r\n\r\n{\"res");
      return;
    case K::LongerThanSent:
      // Announces 1000 bytes, sends the 19-byte JSON and closes.
      write(ok + "Content-Length: 1000\r\n\r\n" + answer);
      sock->disconnectFromHost();
      return;
    case K::ShorterThanSent:
      // Announces 5 bytes but sends all 19 and keeps the connection open.
      write(ok + "Content-Length: 5\r\n\r\n" + answer);
      return;
    case K::ChunkSizeOverflow:
      // A valid 7-byte chunk is followed by a size line far larger than the three bytes after it.
      write(ok + "Transfer-Encoding: chunked\r\n\r\n7\r\n{\"a\":1}\r\n7ffffffffffffffa\r\nxyz\r\n");
      return;
    case K::LargeToClose:
      // Sends no length, so only the close marks the end of the 4000-byte body.
      write(ok + "Connection: close\r\n\r\n" + answer + QByteArray(4000 - answer.size(), ' '));
      sock->disconnectFromHost();
      return;
    case K::Redirect:
      // A 307 answer with an empty body that points at RedirectTo, then closes.
      write("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + AHostile.RedirectTo.toUtf8() +
            "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
      sock->disconnectFromHost();
      return;
    }
  }

  TFakePlatform &FOwner;
  bool FTls;
  quint16 FPortWanted;
  // Counts accepted connections. Each connection's number is stored with its requests.
  int FConnections = 0;
};

// ---------------------------------------------------------------- TFakePlatform

TFakePlatform::TFakePlatform(bool ATls, const QString &ACertName) : FTls(ATls), FCertName(ACertName) {}

// Quitting ends the thread's event loop, and waiting joins it. When Start was never called there
// is no thread to stop.
TFakePlatform::~TFakePlatform() {
  if (FThread) {
    FThread->quit();
    FThread->wait();
  }
}

// Blocks until the thread has tried to listen, so Port and Ok are final when read.
bool TFakePlatform::Start(quint16 APort) {
  FThread = std::make_unique<TFakePlatformThread>(*this, FTls, APort);
  FThread->start();
  FThread->Ready.acquire();
  FPort = FThread->Port;
  return FThread->Ok;
}

QString TFakePlatform::BaseUrl() const {
  return QStringLiteral("%1://127.0.0.1:%2").arg(FTls ? QStringLiteral("https") : QStringLiteral("http")).arg(FPort);
}

QString TFakePlatform::DataFile(const QString &AName) { return QStringLiteral(ZELBO_FAKE_PLATFORM_DATA_DIR "/") + AName; }
QString TFakePlatform::CertificatePath() { return QStringLiteral(ZELBO_FAKE_PLATFORM_DATA_DIR "/test-cert.pem"); }
QString TFakePlatform::KeyPath() { return QStringLiteral(ZELBO_FAKE_PLATFORM_DATA_DIR "/test-key.pem"); }

// The server thread reads these lists inside Handle, so every change takes the same mutex.
void TFakePlatform::AddJob(const TJob &AJob) {
  QMutexLocker lock(&FMutex);
  FJobs.append(AJob);
}

void TFakePlatform::AddAlbum(const TAlbum &AAlbum) {
  QMutexLocker lock(&FMutex);
  FAlbums.append(AAlbum);
}

// The CRC is computed from Data only for in-memory photos. A named album not yet known for the
// photo's job is created with the next id, and an empty album name creates none.
void TFakePlatform::AddPhoto(const TPhoto &APhoto) {
  QMutexLocker lock(&FMutex);
  TPhoto p = APhoto;
  if (p.FilePath.isEmpty())
    p.Crc = quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(p.Data.constData()), uInt(p.Data.size())));
  bool known = false;
  for (const TAlbum &a : FAlbums) known = known || (a.JobId == p.JobId && a.Name == p.Album);
  if (!known && !p.Album.isEmpty()) FAlbums.append({FNextId++, p.JobId, p.Album});
  FPhotos.append(p);
}

void TFakePlatform::SetGermanHeaders(bool AValue) {
  QMutexLocker lock(&FMutex);
  FGerman = AValue;
}

void TFakePlatform::SetMetadataReadyAfter(int AAttempts) {
  QMutexLocker lock(&FMutex);
  FMetadataReadyAfter = AAttempts;
}

void TFakePlatform::AddFault(const TFault &AFault) {
  QMutexLocker lock(&FMutex);
  FFaults.append(AFault);
}

void TFakePlatform::ClearFaults() {
  QMutexLocker lock(&FMutex);
  FFaults.clear();
}

void TFakePlatform::AddHostile(const THostile &AHostile) {
  QMutexLocker lock(&FMutex);
  FHostiles.append(AHostile);
}

void TFakePlatform::SetFailFirstPercent(int APercent) {
  QMutexLocker lock(&FMutex);
  FFailFirstPercent = APercent;
}

void TFakePlatform::SetCloseAfterAnswer(bool AValue) {
  QMutexLocker lock(&FMutex);
  FCloseAfterAnswer = AValue;
}

void TFakePlatform::SetSplitAnswers(bool AValue) {
  QMutexLocker lock(&FMutex);
  FSplitAnswers = AValue;
}

// Seeding makes the sequence of random closes repeat from run to run.
void TFakePlatform::SetRandomClosePercent(int APercent, quint32 ASeed) {
  QMutexLocker lock(&FMutex);
  FRandomClosePercent = APercent;
  FRandom.seed(ASeed);
}

// Cuts each answer one byte further in than the last, wrapping within 1 to ASize-1. For a 10-byte
// answer the splits run 1, 2, ..., 9, then 1 again, so they are never 0 and never the whole
// answer.
qsizetype TFakePlatform::NextSplit(qsizetype ASize) {
  QMutexLocker lock(&FMutex);
  if (!FSplitAnswers || ASize < 2) return 0;
  // Each answer is cut one byte further on than the last, round the answer.
  FSplitsMade = FSplitsMade + 1;
  return 1 + (FSplitsMade - 1) % (ASize - 1);
}

// bounded(100) yields 0 to 99, so a setting of 30 closes on the 30 values below 30.
bool TFakePlatform::TakeRandomClose() {
  QMutexLocker lock(&FMutex);
  if (FRandomClosePercent <= 0 || int(FRandom.bounded(100)) >= FRandomClosePercent) return false;
  ++FRandomCloses;
  return true;
}

int TFakePlatform::RandomCloses() const {
  QMutexLocker lock(&FMutex);
  return FRandomCloses;
}

int TFakePlatform::SplitsMade() const {
  QMutexLocker lock(&FMutex);
  return int(FSplitsMade);
}

void TFakePlatform::SetChunkedAnswers(bool AValue) {
  QMutexLocker lock(&FMutex);
  FChunked = AValue;
}

QList<TFakePlatform::TRequest> TFakePlatform::Requests() const {
  QMutexLocker lock(&FMutex);
  return FRequests;
}

int TFakePlatform::CountRequests(const QByteArray &AMethod, const QString &APathContains) const {
  QMutexLocker lock(&FMutex);
  int n = 0;
  for (const TRequest &r : FRequests) n += (r.Method == AMethod && r.Path.contains(APathContains)) ? 1 : 0;
  return n;
}

QList<TFakePlatform::TUpload> TFakePlatform::Uploads() const {
  QMutexLocker lock(&FMutex);
  return FUploads;
}

QList<TFakePlatform::TAlbum> TFakePlatform::Albums() const {
  QMutexLocker lock(&FMutex);
  return FAlbums;
}

// Writes a header row of 20 quoted names, each followed by a comma, then one row per photo of the
// job, all rows ending in CRLF. Barcodes restart at 100001 on each call.
QByteArray TFakePlatform::MetadataCsv(qint64 AJobId) const {
  // Callers hold the lock or are on the test's thread between requests.
  static const char *const kEnglish[] = {"Photo", "Photo ID", "Type", "IndexPhoto", "Album", "Firstname",
                                         "Lastname", "Gender", "Birthdate", "Institution", "Identifier", "Group",
                                         "Teacher", "Expires", "Street", "Zip", "City", "State", "Access Code",
                                         "Barcode"};
  static const char *const kGerman[] = {"Foto", "Foto ID", "Art", "Indexfoto", "Album", "Vorname", "Nachname",
                                        "Geschlecht", "Geburtsdatum", "Einrichtung", "Bezeichner", "Gruppe",
                                        "Lehrer", "G\xc3\xbcltig bis", "Stra\xc3\x9f" "e", "PLZ", "Ort", "Staat",
                                        "Zugangscode", "Barcode"};
  QString out;
  for (int i = 0; i < 20; ++i) out += u'"' + QString::fromUtf8(FGerman ? kGerman[i] : kEnglish[i]) + QStringLiteral("\",");
  out += QStringLiteral("\r\n");
  int barcode = 100000;
  for (const TPhoto &p : FPhotos) {
    if (p.JobId != AJobId) continue;
    // The 20 values follow the header order, and the album name fills both the Album and the Group
    // column.
    const QStringList fields{p.FileName, p.Id, p.Type, QStringLiteral("1"), p.Album, p.Firstname, p.Lastname,
                             QString(), QString(), QStringLiteral("School, North"), QString(), p.Album, QString(),
                             QString(), QString(), QString(), QString(), QString(), p.AccessCode,
                             QString::number(++barcode)};
    for (const QString &f : fields) out += CsvField(f) + u',';
    out += QStringLiteral("\r\n");
  }
  return out.toUtf8();
}

// Returns true only the first time a key is seen. Keys are never forgotten, so each photo fails
// once over the platform's life.
bool TFakePlatform::TakeFirstFailure(const QString &AKey) {
  if (FFailedOnce.contains(AKey)) return false;
  FFailedOnce.insert(AKey, true);
  return true;
}

// Records the request with at most its first 64 KiB of body, then lets Answer decide. The
// platform-wide close and chunked settings override whatever Answer set.
TFakePlatform::TAnswer TFakePlatform::Handle(const QByteArray &AMethod, const QString &APath,
                                             const QMap<QByteArray, QByteArray> &AHeaders, QByteArrayView ABody,
                                             int AConnection) {
  QMutexLocker lock(&FMutex);
  FRequests.append({AMethod, APath, AHeaders.value("authorization"), AHeaders.value("content-type"),
                    AHeaders.value("user-agent"), ABody.first(qMin<qsizetype>(ABody.size(), 65536)).toByteArray(),
                    AConnection});
  TAnswer a = Answer(AMethod, APath, AHeaders, ABody);
  a.CloseAfter = FCloseAfterAnswer;
  a.Chunked = FChunked;
  return a;
}

TFakePlatform::TAnswer TFakePlatform::Answer(const QByteArray &AMethod, const QString &APath,
                                             const QMap<QByteArray, QByteArray> &AHeaders, QByteArrayView ABody) {
  // Hostile entries come first. The first one with uses left and a matching path is spent and
  // takes over the answer.
  for (THostile &h : FHostiles) {
    if (h.Times <= 0 || !APath.contains(h.PathContains)) continue;
    --h.Times;
    TAnswer a;
    a.Hostile = h;
    return a;
  }
  TAnswer fault;
  // Only the first matching fault with uses left is spent. A Status fault answers at once, and
  // other kinds are kept and laid over the routed answer below.
  for (TFault &f : FFaults) {
    if (f.Times <= 0 || !APath.contains(f.PathContains)) continue;
    --f.Times;
    fault.Faulted = true;
    fault.Fault = f.Kind;
    fault.DelayMs = f.DelayMs;
    if (f.Kind == TFaultKind::Status) {
      fault.Status = f.Status;
      fault.ContentType = "text/plain";
      fault.Body = "injected fault";
      return fault;
    }
    break;
  }
  if (FFailFirstPercent > 0) {
    // The first request that names one of these photos fails once, be it
    // the record or the file.
    const int every = qMax(1, 100 / FFailFirstPercent);
    for (int i = 0; i < FPhotos.size(); i += every) {
      const QString &id = FPhotos[i].Id;
      if ((APath == QStringLiteral("/v4/photos/") + id || APath == QStringLiteral("/files/") + id) &&
          TakeFirstFailure(id)) {
        TAnswer a;
        a.Status = 503;
        a.ContentType = "text/plain";
        a.Body = "busy";
        return a;
      }
    }
  }
  TAnswer a = Route(AMethod, APath, AHeaders, ABody);
  if (fault.Faulted) {
    a.Faulted = true;
    a.Fault = fault.Fault;
    a.DelayMs = fault.DelayMs;
  }
  return a;
}

// The path and query are split from APath through QUrl, and empty segments are dropped, so
// "/v4//jobs" still yields v4 and jobs.
TFakePlatform::TAnswer TFakePlatform::Route(const QByteArray &AMethod, const QString &APath,
                                            const QMap<QByteArray, QByteArray> &AHeaders, QByteArrayView ABody) {
  TAnswer a;
  const auto json = [&a](int AStatus, const QJsonValue &AValue) {
    a.Status = AStatus;
    a.Body = JsonText(AValue);
    return a;
  };
  const QUrl url(APath);
  const QString path = url.path();
  const QUrlQuery query(url);
  const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);

  // A token is issued only for the password grant with all four configured credentials. Anything
  // else gets 401.
  if (AMethod == "POST" && path == QLatin1String("/auth/oauth/access_token")) {
    const QJsonObject o = QJsonDocument::fromJson(ABody.toByteArray()).object();
    if (o.value(QStringLiteral("grant_type")).toString() == QLatin1String("password") &&
        o.value(QStringLiteral("username")).toString() == User &&
        o.value(QStringLiteral("password")).toString() == Password &&
        o.value(QStringLiteral("client_id")).toString() == ClientId &&
        o.value(QStringLiteral("client_secret")).toString() == ClientSecret)
      return json(200, QJsonObject{{QStringLiteral("access_token"), Token},
                                   {QStringLiteral("token_type"), QStringLiteral("bearer")},
                                   {QStringLiteral("expires_in"), 3600},
                                   {QStringLiteral("refresh_token"), QStringLiteral("refresh-1")}});
    return json(401, QJsonObject{{QStringLiteral("error"), QStringLiteral("invalid_credentials")},
                                 {QStringLiteral("message"), QStringLiteral("The user credentials were incorrect.")}});
  }

  // File downloads are routed before the bearer check, so they need no token.
  if (parts.value(0) == QLatin1String("files") && AMethod == "GET") {
    for (const TPhoto &p : FPhotos)
      if (p.Id == parts.value(1)) {
        a.ContentType = "application/octet-stream";
        a.Body = p.Data;
        a.BodyFile = p.FilePath;
        return a;
      }
    return json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("no such file")}});
  }

  // Every route below needs exactly "Bearer " followed by Token.
  if (AHeaders.value("authorization") != "Bearer " + Token.toUtf8())
    return json(401, QJsonObject{{QStringLiteral("error"), QStringLiteral("unauthorized")}});

  // Without limit the lists are effectively unbounded. A non-numeric limit reads as 0 and gives
  // empty lists.
  const int limit = query.hasQueryItem(QStringLiteral("limit")) ? query.queryItemValue(QStringLiteral("limit")).toInt()
                                                                 : 1000000;
  if (AMethod == "GET" && path == QLatin1String("/v4/jobs")) {
    QJsonArray arr;
    for (const TJob &j : FJobs) {
      if (arr.size() >= limit) break;
      QJsonObject o{{QStringLiteral("id"), QString::number(j.Id)},
                    {QStringLiteral("name"), j.Name},
                    {QStringLiteral("internal_name"), j.InternalName}};
      if (!j.Created.isEmpty()) o.insert(QStringLiteral("created"), j.Created);
      arr.append(o);
    }
    return json(200, arr);
  }
  // Handles /v4/jobs/<id>/<action>. A non-numeric id reads as 0.
  if (parts.size() == 4 && parts[0] == QLatin1String("v4") && parts[1] == QLatin1String("jobs")) {
    const qint64 jobId = parts[2].toLongLong();
    if (parts[3] == QLatin1String("galleries") && AMethod == "GET") {
      QJsonArray arr;
      for (const TAlbum &al : FAlbums) {
        if (al.JobId != jobId || arr.size() >= limit) continue;
        int count = 0;
        for (const TPhoto &p : FPhotos) count += (p.JobId == jobId && p.Album == al.Name) ? 1 : 0;
        arr.append(QJsonObject{{QStringLiteral("id"), QString::number(al.Id)},
                               {QStringLiteral("name"), al.Name},
                               {QStringLiteral("description"), QString()},
                               {QStringLiteral("job_id"), QString::number(jobId)},
                               {QStringLiteral("photo_count"), QString::number(count)}});
      }
      return json(200, arr);
    }
    if (parts[3] == QLatin1String("galleries") && AMethod == "POST") {
      const QJsonObject o = QJsonDocument::fromJson(ABody.toByteArray()).object();
      // The body must name the album with a string and repeat the URL's job id as a JSON number.
      if (!o.value(QStringLiteral("name")).isString() || !o.value(QStringLiteral("job_id")).isDouble() ||
          qint64(o.value(QStringLiteral("job_id")).toDouble()) != jobId)
        return json(400, QJsonObject{{QStringLiteral("error"), QStringLiteral("bad album")}});
      const qint64 id = FNextId++;
      FAlbums.append({id, jobId, o.value(QStringLiteral("name")).toString()});
      return json(201, QJsonObject{{QStringLiteral("resource_id"), QString::number(id)}});
    }
    if (parts[3] == QLatin1String("export-metadata") && AMethod == "POST") {
      // Attempts are counted per job. With a ready-after of 3, attempts 1 and 2 get 202 and the
      // third gets the CSV.
      const int attempt = ++FMetadataAttempts[jobId];
      if (attempt < FMetadataReadyAfter) return json(202, QJsonObject{{QStringLiteral("status"), QStringLiteral("processing")}});
      a.ContentType = "text/csv; charset=utf-8";
      a.Body = MetadataCsv(jobId);
      return a;
    }
  }
  if (AMethod == "GET" && parts.size() == 3 && parts[0] == QLatin1String("v4") && parts[1] == QLatin1String("photos")) {
    for (const TPhoto &p : FPhotos) {
      if (p.Id != parts[2]) continue;
      // CrcText overrides the computed value. Otherwise the CRC is written as 8 hex digits, padded
      // with zeros, so 0x1234 becomes "00001234".
      const QString crc = p.CrcText ? *p.CrcText : QStringLiteral("%1").arg(p.Crc, 8, 16, QLatin1Char('0'));
      return json(200, QJsonObject{{QStringLiteral("id"), p.Id},
                                   {QStringLiteral("job_id"), QString::number(p.JobId)},
                                   {QStringLiteral("type"), p.Type},
                                   {QStringLiteral("name"), p.FileName},
                                   {QStringLiteral("file_name"), p.FileName},
                                   {QStringLiteral("file_crc"), crc},
                                   {QStringLiteral("file_size"), QString::number(p.Data.size())},
                                   {QStringLiteral("url"),
                                    QJsonObject{{QStringLiteral("original"), BaseUrl() + QStringLiteral("/files/") + p.Id},
                                                {QStringLiteral("thumbnail"), BaseUrl() + QStringLiteral("/thumbs/") + p.Id}}}});
    }
    return json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("no such photo")}});
  }
  // Reads the type, gallery_id and file parts. An unknown album or a file part without a file name
  // gets 422 and records nothing.
  if (AMethod == "POST" && (path == QLatin1String("/upload") || path == QLatin1String("/upload/"))) {
    TUpload up;
    for (const TMultipartField &f : ParseMultipart(AHeaders.value("content-type"), ABody)) {
      if (f.Name == "type") up.Type = QString::fromUtf8(f.Data);
      if (f.Name == "gallery_id") up.GalleryId = QString::fromUtf8(f.Data);
      if (f.Name == "file") {
        up.FileName = f.FileName;
        up.Size = f.Data.size();
        // The CRC is taken over the view into the request body before the capped copy below.
        up.Crc = quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(f.Data.data()), uInt(f.Data.size())));
        // Large benchmark files are counted, not kept.
        if (f.Data.size() <= (1 << 20)) up.Data = f.Data.toByteArray();
      }
    }
    const TAlbum *album = nullptr;
    for (const TAlbum &al : FAlbums)
      if (QString::number(al.Id) == up.GalleryId) album = &al;
    if (!album || up.FileName.isEmpty())
      return json(422, QJsonObject{{QStringLiteral("error"), QStringLiteral("unknown album or no file")}});
    FUploads.append(up);
    TPhoto p;
    // The photo's id and the returned resource id share the same number before FNextId moves on,
    // so "up-7" answers with resource id "7".
    p.Id = QStringLiteral("up-%1").arg(FNextId);
    p.JobId = album->JobId;
    p.FileName = up.FileName;
    p.Album = album->Name;
    p.Type = up.Type;
    p.Data = up.Data;
    FPhotos.append(p);
    return json(201, QJsonObject{{QStringLiteral("resource_id"), QString::number(FNextId++)}});
  }
  // Any request no route matched gets 404.
  return json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("no route")}});
}
