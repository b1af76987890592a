#include "Obj.GPHttpConnection.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThreadStorage>

#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr qint64 kBlock = 1 << 20;           // read from disk and handed to the socket at a time
constexpr qint64 kHighWater = 4 << 20;       // unsent bytes before the writer waits
constexpr qsizetype kMaxHead = 64 * 1024;    // status lines and headers of an answer, trailers
constexpr qsizetype kMaxChunkLine = 4096;    // a chunk's size line with its extensions
constexpr int kSliceMs = 100;                // waits are cut into slices to see a Stop
constexpr char kClass[] = "ENetHTTPClientException";

QByteArray HeaderValue(QByteArray AValue) {
  // A value taken from an answer (a token) must not start a header of its own.
  AValue.replace('\r', "");
  AValue.replace('\n', "");
  return AValue;
}

void Fail(TGPHttpResult &AResult, const QString &AText, const char *AClass = kClass) {
  AResult.TransportError = true;
  AResult.ErrorClass = QString::fromLatin1(AClass);
  AResult.ErrorText = AText;
}

} // namespace

// One piece of a body: bytes, or a file read as it is sent.
struct TGPHttpBodyPiece {
  QByteArray Bytes;
  QString Path;
  qint64 Size = 0;
};

struct TGPHttpBody {
  QByteArray ContentType; // set for a form
  std::vector<TGPHttpBodyPiece> Pieces;
  qint64 Length = 0;

  void Add(const QByteArray &ABytes) {
    if (!Pieces.empty() && Pieces.back().Path.isEmpty()) Pieces.back().Bytes += ABytes;
    else Pieces.push_back({ABytes, QString(), 0});
    Length += ABytes.size();
  }
};

namespace {

bool BuildBody(const TGPHttpRequest &ARequest, TGPHttpBody &ABody, TGPHttpResult &AResult) {
  if (ARequest.Parts.isEmpty()) {
    if (!ARequest.Body.isEmpty()) ABody.Add(ARequest.Body);
    return true;
  }
  const QByteArray boundary =
      "zelbo-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
      QByteArray::number(QRandomGenerator::global()->generate64(), 16);
  ABody.ContentType = "multipart/form-data; boundary=" + boundary;
  for (const TGPHttpPart &p : ARequest.Parts) {
    QByteArray head = "--" + boundary + "\r\nContent-Disposition: " + TGPHttp::FormDisposition(p) + "\r\n";
    if (!p.ContentType.isEmpty()) head += "Content-Type: " + HeaderValue(p.ContentType) + "\r\n";
    ABody.Add(head + "\r\n");
    if (p.SourcePath.isEmpty()) {
      ABody.Add(p.Data);
    } else {
      QFile f(p.SourcePath);
      if (!f.open(QIODevice::ReadOnly)) {
        Fail(AResult, QStringLiteral("The file \"%1\" could not be read: %2").arg(p.SourcePath, f.errorString()),
             "EInOutError");
        return false;
      }
      ABody.Pieces.push_back({QByteArray(), p.SourcePath, f.size()});
      ABody.Length += f.size();
    }
    ABody.Add("\r\n");
  }
  ABody.Add("--" + boundary + "--\r\n");
  return true;
}

QByteArray BuildHead(const TGPHttpRequest &ARequest, const TGPHttpBody &ABody, bool ATls) {
  const QUrl &url = ARequest.Url;
  QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
  if (target.isEmpty()) target = "/";
  if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
  QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
  if (host.contains(':')) host = '[' + host + ']';
  const int port = url.port(ATls ? 443 : 80);
  if (port != (ATls ? 443 : 80)) host += ':' + QByteArray::number(port);

  QByteArray head = ARequest.Verb + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  for (const auto &h : ARequest.Headers) {
    const QByteArray name = h.first.toLower();
    if (name == "host" || name == "content-length" || name == "connection" || name == "transfer-encoding" ||
        (name == "content-type" && !ABody.ContentType.isEmpty()))
      continue;
    head += HeaderValue(h.first) + ": " + HeaderValue(h.second) + "\r\n";
  }
  if (!ABody.ContentType.isEmpty()) head += "Content-Type: " + ABody.ContentType + "\r\n";
  if (ABody.Length > 0 || ARequest.HasBody || ARequest.Verb == "POST" || ARequest.Verb == "PUT")
    head += "Content-Length: " + QByteArray::number(ABody.Length) + "\r\n";
  head += "Connection: keep-alive\r\n\r\n";
  return head;
}

QString ConnectionKey(const TGPHttpRequest &ARequest) {
  QCryptographicHash roots(QCryptographicHash::Sha256);
  for (const QSslCertificate &c : ARequest.CaCertificates) roots.addData(c.digest(QCryptographicHash::Sha256));
  return ARequest.Url.scheme().toLower() + u'|' + ARequest.Url.host().toLower() + u'|' +
         QString::number(ARequest.Url.port(-1)) + u'|' + QString::fromLatin1(roots.result().toHex());
}

} // namespace

TGPHttpConnection::TGPHttpConnection() = default;
TGPHttpConnection::~TGPHttpConnection() = default;

TGPHttpConnection &TGPHttpConnection::ForThread() {
  static QThreadStorage<TGPHttpConnection *> connections; // deletes each thread's own at its end
  if (!connections.hasLocalData()) connections.setLocalData(new TGPHttpConnection);
  return *connections.localData();
}

void TGPHttpConnection::Close() {
  if (FSocket) FSocket->abort();
  FSocket.reset();
  FKey.clear();
}

bool TGPHttpConnection::StillOpen() {
  if (!FSocket || FSocket->state() != QAbstractSocket::ConnectedState) return false;
  // Anything readable now is either the server's close or bytes nobody asked for.
  if (FSocket->bytesAvailable() > 0 || FSocket->waitForReadyRead(0)) return false;
  return FSocket->state() == QAbstractSocket::ConnectedState;
}

bool TGPHttpConnection::Connect(const TGPHttpRequest &ARequest, const QString &AKey, TGPHttpResult &AResult) {
  Close();
  const bool tls = ARequest.Url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
  const int timeOut = ARequest.TimeOutMs > 0 ? ARequest.TimeOutMs : -1;
  auto socket = std::make_unique<QSslSocket>();
  const QString host = ARequest.Url.host();
  const quint16 port = quint16(ARequest.Url.port(tls ? 443 : 80));
  bool ok = false;
  if (tls) {
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    if (!ARequest.CaCertificates.isEmpty()) conf.addCaCertificates(ARequest.CaCertificates);
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket->setSslConfiguration(conf);
    socket->connectToHostEncrypted(host, port);
    const TWait w = Wait(*socket, TWaitFor::Encrypted, timeOut);
    ok = w == TWait::Ready;
    if (w == TWait::Cancelled) {
      Fail(AResult, QStringLiteral("Request cancelled"));
    } else if (!ok) {
      QStringList errors;
      for (const QSslError &e : socket->sslHandshakeErrors()) errors << e.errorString();
      Fail(AResult, errors.isEmpty() ? socket->errorString()
                                     : QStringLiteral("TLS handshake failed: ") + errors.join(QStringLiteral("; ")));
    }
  } else {
    socket->connectToHost(host, port);
    const TWait w = Wait(*socket, TWaitFor::Connected, timeOut);
    ok = w == TWait::Ready;
    if (!ok) Fail(AResult, w == TWait::Cancelled ? QStringLiteral("Request cancelled") : socket->errorString());
  }
  if (!ok) return false;
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  FSocket = std::move(socket);
  FKey = AKey;
  return true;
}

TGPHttpResult TGPHttpConnection::Execute(const TGPHttpRequest &ARequest) {
  TGPHttpResult result;
  const QString scheme = ARequest.Url.scheme().toLower();
  if (const QString refused = TGPHttp::RefusedUrl(ARequest.Url); !refused.isEmpty()) {
    Fail(result, refused);
    return result;
  }
  if (ARequest.Url.host().isEmpty()) {
    Fail(result, QStringLiteral("Unsupported URL \"%1\"").arg(ARequest.Url.toDisplayString()));
    return result;
  }
  FStallMs = ARequest.TimeOutMs > 0 ? ARequest.TimeOutMs : -1;
  FDeadlineMs = ARequest.DeadlineMs;
  FMaxAnswer = ARequest.MaxAnswerBytes;
  FCancel = ARequest.Cancel;
  TGPHttpBody body;
  if (!BuildBody(ARequest, body, result)) return result;
  const QByteArray head = BuildHead(ARequest, body, scheme == QLatin1String("https"));
  const QString key = ConnectionKey(ARequest);

  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool reused = FKey == key && StillOpen();
    if (!reused && !Connect(ARequest, key, result)) return result;
    result = TGPHttpResult();
    const TOutcome outcome = Exchange(head, body, result);
    if (outcome == TOutcome::Done) return result;
    Close();
    // Only a kept-alive connection that the server had closed gets a second try.
    if (!(reused && outcome == TOutcome::FailedBeforeAnswer)) return result;
  }
  return result;
}

TGPHttpConnection::TWait TGPHttpConnection::Wait(QSslSocket &ASocket, TWaitFor AFor, int AMs) const {
  QElapsedTimer watch;
  watch.start();
  for (;;) {
    if (Cancelled()) return TWait::Cancelled;
    const qint64 left = AMs < 0 ? kSliceMs : AMs - watch.elapsed();
    if (left <= 0) return TWait::TimedOut;
    const int slice = int(qMin<qint64>(left, kSliceMs));
    bool ok = false;
    switch (AFor) {
    case TWaitFor::Connected: ok = ASocket.waitForConnected(slice); break;
    case TWaitFor::Encrypted: ok = ASocket.waitForEncrypted(slice); break;
    case TWaitFor::Written: ok = ASocket.waitForBytesWritten(slice); break;
    case TWaitFor::Readable: ok = ASocket.waitForReadyRead(slice); break;
    }
    if (ok) return TWait::Ready;
    const QAbstractSocket::SocketState state = ASocket.state();
    const bool starting = state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
    if (state != QAbstractSocket::ConnectedState && !starting) return TWait::Closed;
    if (AFor == TWaitFor::Readable && ASocket.bytesAvailable() > 0) return TWait::Ready;
  }
}

TGPHttpConnection::TOutcome TGPHttpConnection::Exchange(const QByteArray &AHead, const TGPHttpBody &ABody,
                                                        TGPHttpResult &AResult) {
  QSslSocket &s = *FSocket;
  TWait lastWait = TWait::Ready;
  const auto send = [&](const QByteArray &AData) {
    if (Cancelled()) {
      lastWait = TWait::Cancelled;
      return false;
    }
    if (s.write(AData) != AData.size()) return false;
    while (s.bytesToWrite() > kHighWater)
      if ((lastWait = Wait(s, TWaitFor::Written, FStallMs)) != TWait::Ready) return false;
    return true;
  };
  // A server may answer early (refusing the upload) and close: its answer
  // counts more than the bytes it no longer took.
  const auto sendFailed = [&]() {
    if (lastWait == TWait::Cancelled) {
      Fail(AResult, QStringLiteral("Request cancelled"));
      return TOutcome::Failed;
    }
    if (s.bytesAvailable() > 0) {
      const TOutcome outcome = ReadAnswer(AResult);
      Close(); // the rest of the request was never sent
      return outcome;
    }
    // A wait that ends with the connection still up has timed out.
    if (s.state() == QAbstractSocket::ConnectedState) {
      Fail(AResult, QStringLiteral("The request timed out while sending"));
      return TOutcome::Failed;
    }
    Fail(AResult, s.errorString());
    return TOutcome::FailedBeforeAnswer;
  };

  if (!send(AHead)) return sendFailed();
  for (const TGPHttpBodyPiece &piece : ABody.Pieces) {
    if (piece.Path.isEmpty()) {
      if (!send(piece.Bytes)) return sendFailed();
      continue;
    }
    QFile f(piece.Path);
    if (!f.open(QIODevice::ReadOnly)) {
      Fail(AResult, QStringLiteral("The file \"%1\" could not be read: %2").arg(piece.Path, f.errorString()),
           "EInOutError");
      return TOutcome::Failed;
    }
    qint64 left = piece.Size;
    while (left > 0) {
      // Read as it is sent: a file is never held in memory whole.
      const QByteArray block = f.read(qMin(left, kBlock));
      if (block.isEmpty()) {
        Fail(AResult, QStringLiteral("The file \"%1\" changed while it was sent").arg(piece.Path), "EInOutError");
        return TOutcome::Failed;
      }
      left -= block.size();
      if (!send(block)) return sendFailed();
    }
  }
  while (s.bytesToWrite() > 0)
    if ((lastWait = Wait(s, TWaitFor::Written, FStallMs)) != TWait::Ready) return sendFailed();
  return ReadAnswer(AResult);
}

// Reads one answer from the connection's socket: the head, then the body in
// the form the head announces. Every part is bounded and so is the whole,
// whatever the server sends.
class TGPHttpConnection::TAnswerReader {
public:
  TAnswerReader(TGPHttpConnection &AOwner, TGPHttpResult &AResult)
      : FOwner(AOwner), s(*AOwner.FSocket), FResult(AResult),
        FMaxTotal(AOwner.FMaxAnswer > 0 ? AOwner.FMaxAnswer : std::numeric_limits<qint64>::max() / 2) {
    FWatch.start();
  }

  TOutcome Read();
  // Whether the connection may carry the next request.
  bool Reusable() const { return FKeepAlive && !FClosed && FPos == FBuf.size(); }

private:
  using TStep = std::optional<TOutcome>; // set when reading ends early

  bool More();
  TOutcome Failed(const QString &AText);
  TOutcome Lost();
  TStep Find(const char *AMark, qsizetype &AAt, qsizetype AMaxLength, const QString &ATooLong);
  bool Need(qint64 ABytes);
  TStep ReadHead();
  TStep ReadChunked(QByteArray &AContent);
  TStep ReadLength(QByteArray &AContent);
  TStep ReadToClose(QByteArray &AContent);

  TGPHttpConnection &FOwner;
  QSslSocket &s;
  TGPHttpResult &FResult;
  const qint64 FMaxTotal; // of the body; the head has its own bound
  QElapsedTimer FWatch;
  QString FEndText; // why reading stopped early (cancel, deadline, size)
  QByteArray FBuf;
  qsizetype FPos = 0;      // parsed up to here
  qsizetype FHeadRead = 0; // head bytes, interim answers included
  bool FClosed = false;
  bool FKeepAlive = false;
  QByteArray FVersion;
  QMap<QByteArray, QByteArray> FHeaders;
};

// Reads what arrives next; false when nothing more will.
bool TGPHttpConnection::TAnswerReader::More() {
  if (FClosed || !FEndText.isEmpty()) return false;
  if (s.bytesAvailable() == 0) {
    int wait = FOwner.FStallMs;
    if (FOwner.FDeadlineMs > 0) {
      const qint64 left = FOwner.FDeadlineMs - FWatch.elapsed();
      if (left <= 0) {
        FEndText = QStringLiteral("The answer did not arrive within %1 ms").arg(FOwner.FDeadlineMs);
        return false;
      }
      wait = wait < 0 ? int(left) : int(qMin<qint64>(wait, left));
    }
    const TWait w = FOwner.Wait(s, TWaitFor::Readable, wait);
    if (w == TWait::Cancelled) {
      FEndText = QStringLiteral("Request cancelled");
      return false;
    }
    if (w != TWait::Ready && s.bytesAvailable() == 0) {
      if (w == TWait::TimedOut && FOwner.FDeadlineMs > 0 && FWatch.elapsed() >= FOwner.FDeadlineMs)
        FEndText = QStringLiteral("The answer did not arrive within %1 ms").arg(FOwner.FDeadlineMs);
      else
        FClosed = true;
      return false;
    }
  }
  // What is parsed is dropped, so the buffer holds one piece, not the answer twice.
  if (FPos > 0 && FPos >= FBuf.size() / 2) {
    FBuf.remove(0, FPos);
    FPos = 0;
  }
  // Never more than the bound allows, however much the server has sent.
  const qint64 room = FMaxTotal + kMaxHead + 2 * kMaxChunkLine - FResult.BytesRead;
  if (room <= 0) {
    FEndText = QStringLiteral("The answer is larger than %1 bytes").arg(FMaxTotal);
    return false;
  }
  const QByteArray got = s.read(qMin<qint64>(room, qMax<qint64>(s.bytesAvailable(), 1)));
  FResult.BytesRead += got.size();
  FBuf += got;
  return true;
}

TGPHttpConnection::TOutcome TGPHttpConnection::TAnswerReader::Failed(const QString &AText) {
  Fail(FResult, AText);
  return TOutcome::Failed;
}

// A server that waited too long may still have taken the request, so only a
// connection closed before any answer counts as never having been used.
TGPHttpConnection::TOutcome TGPHttpConnection::TAnswerReader::Lost() {
  if (!FEndText.isEmpty()) return Failed(FEndText);
  if (s.state() == QAbstractSocket::ConnectedState) return Failed(QStringLiteral("The answer timed out"));
  Fail(FResult, QStringLiteral("The connection closed before the answer was complete (%1)").arg(s.errorString()));
  return FResult.BytesRead == 0 ? TOutcome::FailedBeforeAnswer : TOutcome::Failed;
}

// Waits until AMark stands in the buffer from the parse position on, at most
// AMaxLength bytes on; its place goes to AAt.
TGPHttpConnection::TAnswerReader::TStep TGPHttpConnection::TAnswerReader::Find(const char *AMark, qsizetype &AAt,
                                                                                qsizetype AMaxLength,
                                                                                const QString &ATooLong) {
  qsizetype from = FPos;
  const qsizetype markLength = qsizetype(qstrlen(AMark));
  while ((AAt = FBuf.indexOf(AMark, from)) < 0) {
    if (FBuf.size() - FPos > AMaxLength) return Failed(ATooLong);
    // Only the new bytes are searched again, so a long line costs no more than its length.
    from = qMax(FPos, FBuf.size() - markLength + 1);
    const qsizetype offset = FPos;
    if (!More()) return Lost();
    from -= offset - FPos; // the buffer may have been trimmed
  }
  if (AAt - FPos > AMaxLength) return Failed(ATooLong);
  return std::nullopt;
}

// Until the buffer holds ABytes beyond the parse position.
bool TGPHttpConnection::TAnswerReader::Need(qint64 ABytes) {
  while (FBuf.size() - FPos < ABytes)
    if (!More()) return false;
  return true;
}

// Status line and headers; interim answers (100 Continue) are passed over.
TGPHttpConnection::TAnswerReader::TStep TGPHttpConnection::TAnswerReader::ReadHead() {
  for (;;) {
    qsizetype headEnd;
    const QString tooLong = QStringLiteral("The answer's headers are too long");
    if (const TStep f = Find("\r\n\r\n", headEnd, kMaxHead - FHeadRead, tooLong)) return f;
    FHeadRead += headEnd + 4 - FPos;
    const QList<QByteArray> lines = FBuf.mid(FPos, headEnd - FPos).split('\n');
    FPos = headEnd + 4;
    const QByteArray statusLine = lines.value(0).trimmed();
    const qsizetype sp1 = statusLine.indexOf(' ');
    const qsizetype sp2 = sp1 < 0 ? -1 : statusLine.indexOf(' ', sp1 + 1);
    bool ok = false;
    const int status = statusLine.mid(sp1 + 1, sp2 < 0 ? -1 : sp2 - sp1 - 1).toInt(&ok);
    if (!statusLine.startsWith("HTTP/1.") || sp1 < 0 || !ok || status < 100 || status > 999)
      return Failed(QStringLiteral("The server's answer is not HTTP"));
    if (status < 200) continue;
    FVersion = statusLine.left(sp1);
    FResult.Status = status;
    FResult.StatusText = sp2 < 0 ? QString() : QString::fromLatin1(statusLine.mid(sp2 + 1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) FHeaders.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    return std::nullopt;
  }
}

TGPHttpConnection::TAnswerReader::TStep TGPHttpConnection::TAnswerReader::ReadChunked(QByteArray &AContent) {
  for (;;) {
    qsizetype lineEnd;
    if (const TStep f = Find("\r\n", lineEnd, kMaxChunkLine, QStringLiteral("The answer's chunk header is too long")))
      return f;
    QByteArray sizeText = FBuf.mid(FPos, lineEnd - FPos);
    if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0) sizeText.truncate(semi);
    bool ok = false;
    const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
    // Compared without adding, so that no size can wrap around the bound.
    if (!ok || size < 0) return Failed(QStringLiteral("The answer's chunk size is not valid"));
    if (size > FMaxTotal - AContent.size())
      return Failed(QStringLiteral("The answer is larger than %1 bytes").arg(FMaxTotal));
    FPos = lineEnd + 2;
    if (size == 0) {
      // Trailers end with an empty line; all of them share the head's bound.
      for (;;) {
        const QString tooLong = QStringLiteral("The answer's trailers are too long");
        if (const TStep f = Find("\r\n", lineEnd, kMaxHead - FHeadRead, tooLong)) return f;
        FHeadRead += lineEnd + 2 - FPos;
        const bool last = lineEnd == FPos;
        FPos = lineEnd + 2;
        if (last) return std::nullopt;
      }
    }
    if (!Need(size + 2)) return Lost();
    AContent += FBuf.mid(FPos, size);
    FPos += size + 2;
  }
}

TGPHttpConnection::TAnswerReader::TStep TGPHttpConnection::TAnswerReader::ReadLength(QByteArray &AContent) {
  bool ok = false;
  const qint64 length = FHeaders.value("content-length").toLongLong(&ok);
  if (!ok || length < 0) return Failed(QStringLiteral("The answer's length is not valid"));
  if (length > FMaxTotal) return Failed(QStringLiteral("The answer is larger than %1 bytes").arg(FMaxTotal));
  if (!Need(length)) return Lost();
  AContent = FBuf.mid(FPos, length);
  FPos += length;
  return std::nullopt;
}

// The body runs to the end of the connection.
TGPHttpConnection::TAnswerReader::TStep TGPHttpConnection::TAnswerReader::ReadToClose(QByteArray &AContent) {
  FKeepAlive = false;
  // Checked before each read too: the body may have come with the head.
  do {
    if (FBuf.size() - FPos > FMaxTotal)
      return Failed(QStringLiteral("The answer is larger than %1 bytes").arg(FMaxTotal));
  } while (More());
  if (!FEndText.isEmpty() || !FClosed || s.state() == QAbstractSocket::ConnectedState) return Lost();
  AContent = FBuf.mid(FPos);
  FPos = FBuf.size();
  return std::nullopt;
}

TGPHttpConnection::TOutcome TGPHttpConnection::TAnswerReader::Read() {
  if (const TStep f = ReadHead()) return *f;
  const QByteArray connection = FHeaders.value("connection").toLower();
  FKeepAlive = FVersion == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");

  QByteArray content;
  TStep step;
  if (FResult.Status == 204 || FResult.Status == 304) {
    // no body
  } else if (FHeaders.value("transfer-encoding").toLower().contains("chunked")) {
    step = ReadChunked(content);
  } else if (FHeaders.contains("content-length")) {
    step = ReadLength(content);
  } else {
    step = ReadToClose(content);
  }
  if (step) return *step;
  FResult.Body = content;
  return TOutcome::Done;
}

TGPHttpConnection::TOutcome TGPHttpConnection::ReadAnswer(TGPHttpResult &AResult) {
  TAnswerReader reader(*this, AResult);
  const TOutcome outcome = reader.Read();
  // Bytes beyond the answer mean the connection is out of step.
  if (outcome == TOutcome::Done && !reader.Reusable()) Close();
  return outcome;
}
