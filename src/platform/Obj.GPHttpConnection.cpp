#include "Obj.GPHttpConnection.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThreadStorage>
#include <QTimer>

#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr qint64 kBlock = 1 << 20;        // read from disk and handed to the socket at a time
constexpr qint64 kHighWater = 4 << 20;    // unsent bytes before the writer waits
constexpr qsizetype kMaxHead = 64 * 1024; // status lines and headers of an answer, trailers
constexpr qsizetype kMaxChunkLine = 4096; // a chunk's size line with its extensions
constexpr int kSliceMs = 100;             // waits are cut into slices to see a Stop
constexpr int kMaxRedirects = 5;
constexpr char kClass[] = "ENetHTTPClientException";
using K = TGPErrorKind;

QByteArray HeaderValue(QByteArray AValue) {
  // A value taken from an answer (a token) must not start a header of its own.
  AValue.replace('\r', "");
  AValue.replace('\n', "");
  return AValue;
}

void Fail(TGPHttpResult &AResult, TGPErrorKind AKind, const QString &AText) {
  AResult.TransportError = true;
  AResult.Kind = AKind;
  AResult.ErrorClass = QString::fromLatin1(AKind == K::File ? "EInOutError" : kClass);
  AResult.ErrorText = AText;
}

QString CancelledText() { return QStringLiteral("Request cancelled"); }

// A proxy of the system's settings for AUrl; none towards this computer.
QNetworkProxy ProxyFor(const QUrl &AUrl) {
  if (TGPHttp::IsLoopback(AUrl)) return QNetworkProxy(QNetworkProxy::NoProxy);
  const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(AUrl));
  for (const QNetworkProxy &p : proxies) {
    const bool tunnel = p.type() == QNetworkProxy::HttpProxy || p.type() == QNetworkProxy::Socks5Proxy;
    // Plain http is only sent to this computer, so a proxy is always a tunnel for https.
    if (p.type() == QNetworkProxy::NoProxy ||
        (tunnel && AUrl.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0))
      return p;
  }
  return QNetworkProxy(QNetworkProxy::NoProxy);
}

bool SameOrigin(const QUrl &A, const QUrl &B) {
  const auto port = [](const QUrl &AUrl) {
    return AUrl.port(AUrl.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
  };
  return A.scheme().compare(B.scheme(), Qt::CaseInsensitive) == 0 &&
         A.host().compare(B.host(), Qt::CaseInsensitive) == 0 && port(A) == port(B);
}

bool IsRedirect(int AStatus) {
  return AStatus == 301 || AStatus == 302 || AStatus == 303 || AStatus == 307 || AStatus == 308;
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
    if (!Pieces.empty() && Pieces.back().Path.isEmpty())
      Pieces.back().Bytes += ABytes;
    else
      Pieces.push_back({ABytes, QString(), 0});
    Length += ABytes.size();
  }
};

namespace {

bool BuildBody(const TGPHttpRequest &ARequest, TGPHttpBody &ABody, TGPHttpResult &AResult) {
  if (ARequest.Parts.isEmpty()) {
    if (!ARequest.Body.isEmpty()) ABody.Add(ARequest.Body);
    return true;
  }
  const QByteArray boundary = "zelbo-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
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
        Fail(AResult, K::File,
             QStringLiteral("The file \"%1\" could not be read: %2").arg(p.SourcePath, f.errorString()));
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

QString ConnectionKey(const TGPHttpRequest &ARequest, const QNetworkProxy &AProxy) {
  QCryptographicHash roots(QCryptographicHash::Sha256);
  for (const QSslCertificate &c : ARequest.CaCertificates) roots.addData(c.digest(QCryptographicHash::Sha256));
  return ARequest.Url.scheme().toLower() + u'|' + ARequest.Url.host().toLower() + u'|' +
         QString::number(ARequest.Url.port(-1)) + u'|' + QString::number(int(AProxy.type())) + AProxy.hostName() +
         u':' + QString::number(AProxy.port()) + u'|' + QString::fromLatin1(roots.result().toHex());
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

bool TGPHttpConnection::Connect(const TGPHttpRequest &ARequest, const QNetworkProxy &AProxy, const QString &AKey,
                                TGPHttpResult &AResult) {
  Close();
  const bool tls = ARequest.Url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
  const int timeOut = ARequest.TimeOutMs > 0 ? ARequest.TimeOutMs : -1;
  auto socket = std::make_unique<QSslSocket>();
  socket->setProxy(AProxy);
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
      Fail(AResult, K::Cancelled, CancelledText());
    } else if (w == TWait::TimedOut) {
      Fail(AResult, K::TimedOut, QStringLiteral("No connection to %1 within %2 ms").arg(host).arg(timeOut));
    } else if (!ok) {
      QStringList errors;
      for (const QSslError &e : socket->sslHandshakeErrors()) errors << e.errorString();
      if (errors.isEmpty())
        Fail(AResult, K::Connection, socket->errorString());
      else
        Fail(AResult, K::Tls, QStringLiteral("TLS handshake failed: ") + errors.join(QStringLiteral("; ")));
    }
  } else {
    socket->connectToHost(host, port);
    const TWait w = Wait(*socket, TWaitFor::Connected, timeOut);
    ok = w == TWait::Ready;
    if (w == TWait::Cancelled)
      Fail(AResult, K::Cancelled, CancelledText());
    else if (w == TWait::TimedOut)
      Fail(AResult, K::TimedOut, QStringLiteral("No connection to %1 within %2 ms").arg(host).arg(timeOut));
    else if (!ok)
      Fail(AResult, K::Connection, socket->errorString());
  }
  if (!ok) return false;
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  // The reader drains the socket before each wait, so on a plain connection
  // Qt's buffer takes at most a block per read instead of all the system
  // holds (up to 32 MiB per connection on loopback). Over TLS the decrypting
  // layer would stall on a bounded buffer in blocking mode, so it stays open.
  if (!tls) socket->setReadBufferSize(kBlock);
  FSocket = std::move(socket);
  FKey = AKey;
  return true;
}

TGPHttpResult TGPHttpConnection::Execute(const TGPHttpRequest &ARequest) {
  TGPHttpRequest request = ARequest;
  for (int hop = 0;; ++hop) {
    TGPHttpResult result = ExecuteOnce(request);
    if (result.TransportError || !IsRedirect(result.Status) || result.Location.isEmpty() ||
        request.Redirects == TGPHttpRequest::TRedirects::None)
      return result;
    const QUrl target = request.Url.resolved(QUrl::fromEncoded(result.Location.trimmed()));
    const QString shown = target.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    if (hop >= kMaxRedirects) {
      Fail(result, K::Redirect,
           QStringLiteral("The platform redirected the request too often (last to %1)").arg(shown));
      return result;
    }
    const bool https = target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (!SameOrigin(request.Url, target)) {
      if (request.Redirects != TGPHttpRequest::TRedirects::HttpsElsewhere || !https) {
        Fail(
            result, K::Redirect,
            QStringLiteral("The platform redirected the request to another address, which is refused (%1)").arg(shown));
        return result;
      }
      // Another host never sees the token.
      request.RemoveHeader("Authorization");
    }
    const QByteArray verb = request.Verb;
    if (result.Status == 303 || ((result.Status == 301 || result.Status == 302) && verb != "GET" && verb != "HEAD")) {
      request.Verb = "GET";
      request.Body.clear();
      request.HasBody = false;
      request.Parts.clear();
      request.RemoveHeader("Content-Type");
    }
    request.Url = target;
  }
}

TGPHttpResult TGPHttpConnection::ExecuteOnce(const TGPHttpRequest &ARequest) {
  TGPHttpResult result;
  const QString scheme = ARequest.Url.scheme().toLower();
  if (const QString refused = TGPHttp::RefusedUrl(ARequest.Url); !refused.isEmpty()) {
    Fail(result, K::RefusedUrl, refused);
    return result;
  }
  if (ARequest.Url.host().isEmpty()) {
    Fail(result, K::NotConfigured, QStringLiteral("Unsupported URL \"%1\"").arg(ARequest.Url.toDisplayString()));
    return result;
  }
  FStallMs = ARequest.TimeOutMs > 0 ? ARequest.TimeOutMs : -1;
  FDeadlineMs = ARequest.DeadlineMs;
  FMaxAnswer = ARequest.MaxAnswerBytes;
  FCancel = ARequest.Cancel;
  FSink = ARequest.BodySink ? &ARequest.BodySink : nullptr;
  TGPHttpBody body;
  if (!BuildBody(ARequest, body, result)) return result;
  const QByteArray head = BuildHead(ARequest, body, scheme == QLatin1String("https"));
  // The system is asked once per address, not for every photo.
  const QString origin = ARequest.Url.scheme().toLower() + u'|' + ARequest.Url.host().toLower() + u'|' +
                         QString::number(ARequest.Url.port(-1));
  if (origin != FProxyOrigin || !FProxy) {
    FProxy = std::make_unique<QNetworkProxy>(ProxyFor(ARequest.Url));
    FProxyOrigin = origin;
  }
  const QNetworkProxy proxy = *FProxy;
  const QString key = ConnectionKey(ARequest, proxy);

  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool reused = FKey == key && StillOpen();
    if (!reused && !Connect(ARequest, proxy, key, result)) return result;
    result = TGPHttpResult();
    const TOutcome outcome = Exchange(head, body, result);
    if (outcome == TOutcome::Done) return result;
    Close();
    // Only a kept-alive connection that the server had closed gets a second try.
    if (!(reused && outcome == TOutcome::FailedBeforeAnswer)) return result;
  }
  return result;
}

// waitForConnected and waitForEncrypted give the connection attempt up when
// their time runs out. Called with a short slice (to see a Stop) they ended
// every attempt that took longer than the slice: a connect whose first SYN
// a busy server's full accept queue dropped (answered only on the retry a
// second later) failed as "Socket operation timed out", and an upload with
// it. So the connection is awaited through the socket's own signals.
bool TGPHttpConnection::WaitToConnect(QSslSocket &ASocket, TWaitFor AFor, int AMs) {
  const auto done = [&]() {
    return AFor == TWaitFor::Connected ? ASocket.state() == QAbstractSocket::ConnectedState : ASocket.isEncrypted();
  };
  if (done()) return true;
  QEventLoop loop;
  QObject::connect(&ASocket, &QAbstractSocket::stateChanged, &loop, &QEventLoop::quit);
  QObject::connect(&ASocket, &QSslSocket::encrypted, &loop, &QEventLoop::quit);
  QObject::connect(&ASocket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(AMs, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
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
    case TWaitFor::Connected:
    case TWaitFor::Encrypted: ok = WaitToConnect(ASocket, AFor, slice); break;
    case TWaitFor::Written: ok = ASocket.waitForBytesWritten(slice); break;
    case TWaitFor::Readable: ok = ASocket.waitForReadyRead(slice); break;
    }
    if (ok) return TWait::Ready;
    if (AFor == TWaitFor::Readable && ASocket.bytesAvailable() > 0) return TWait::Ready;
    const QAbstractSocket::SocketState state = ASocket.state();
    const bool starting = state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
    if (state != QAbstractSocket::ConnectedState && !starting) return TWait::Closed;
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
      Fail(AResult, K::Cancelled, CancelledText());
      return TOutcome::Failed;
    }
    if (s.bytesAvailable() > 0) {
      const TOutcome outcome = ReadAnswer(AResult);
      Close(); // the rest of the request was never sent
      return outcome;
    }
    // A wait that ends with the connection still up has timed out.
    if (s.state() == QAbstractSocket::ConnectedState) {
      Fail(AResult, K::TimedOut, QStringLiteral("The request timed out while sending"));
      return TOutcome::Failed;
    }
    Fail(AResult, K::Connection, s.errorString());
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
      Fail(AResult, K::File, QStringLiteral("The file \"%1\" could not be read: %2").arg(piece.Path, f.errorString()));
      return TOutcome::Failed;
    }
    qint64 left = piece.Size;
    while (left > 0) {
      // Read as it is sent: a file is never held in memory whole.
      const QByteArray block = f.read(qMin(left, kBlock));
      if (block.isEmpty()) {
        Fail(AResult, K::File, QStringLiteral("The file \"%1\" changed while it was sent").arg(piece.Path));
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
// whatever the server sends. The buffer holds what one read brought, never
// the whole body: a body for a sink passes straight through.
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
  TOutcome Failed(TGPErrorKind AKind, const QString &AText);
  TOutcome TooLarge() {
    return Failed(K::TooLarge, QStringLiteral("The answer is larger than %1 bytes").arg(FMaxTotal));
  }
  TOutcome Lost();
  TStep Find(const char *AMark, qsizetype &AAt, qsizetype AMaxLength, const QString &ATooLong);
  bool Need(qint64 ABytes);
  TStep Deliver(qsizetype ABytes);
  TStep Take(qint64 ABytes);
  TStep ReadHead();
  TStep ReadChunked();
  TStep ReadLength();
  TStep ReadToClose();

  TGPHttpConnection &FOwner;
  QSslSocket &s;
  TGPHttpResult &FResult;
  const qint64 FMaxTotal; // of the body; the head has its own bound
  QElapsedTimer FWatch;
  TGPErrorKind FEndKind = K::None;
  QString FEndText; // why reading stopped early (cancel, time-out, size)
  QByteArray FBuf;
  qsizetype FPos = 0;      // parsed up to here
  qsizetype FHeadRead = 0; // head bytes, interim answers included
  qint64 FBodyRead = 0;
  bool FToSink = false;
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
    bool deadlineFirst = false;
    if (FOwner.FDeadlineMs > 0) {
      const qint64 left = FOwner.FDeadlineMs - FWatch.elapsed();
      deadlineFirst = wait < 0 || left <= wait;
      wait = deadlineFirst ? int(qMax<qint64>(left, 0)) : wait;
    }
    const TWait w = wait == 0 ? TWait::TimedOut : FOwner.Wait(s, TWaitFor::Readable, wait);
    if (w == TWait::Cancelled) {
      FEndKind = K::Cancelled;
      FEndText = CancelledText();
      return false;
    }
    if (w != TWait::Ready && s.bytesAvailable() == 0) {
      if (w == TWait::TimedOut) {
        FEndKind = K::TimedOut;
        FEndText = deadlineFirst ? QStringLiteral("The answer did not arrive within %1 ms").arg(FOwner.FDeadlineMs)
                                 : QStringLiteral("The answer timed out (nothing for %1 ms)").arg(FOwner.FStallMs);
      } else {
        FClosed = true;
      }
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
    FEndKind = K::TooLarge;
    FEndText = QStringLiteral("The answer is larger than %1 bytes").arg(FMaxTotal);
    return false;
  }
  // Straight into the buffer: a photo passes through it in every read.
  const qsizetype old = FBuf.size();
  FBuf.resize(old + qsizetype(qMin<qint64>(room, qMax<qint64>(s.bytesAvailable(), 1))));
  const qint64 got = s.read(FBuf.data() + old, FBuf.size() - old);
  FBuf.resize(old + qsizetype(qMax<qint64>(got, 0)));
  FResult.BytesRead += qMax<qint64>(got, 0);
  return true;
}

TGPHttpConnection::TOutcome TGPHttpConnection::TAnswerReader::Failed(TGPErrorKind AKind, const QString &AText) {
  Fail(FResult, AKind, AText);
  return TOutcome::Failed;
}

// A server that waited too long may still have taken the request, so only a
// connection closed before any answer byte counts as never having been used.
TGPHttpConnection::TOutcome TGPHttpConnection::TAnswerReader::Lost() {
  if (!FEndText.isEmpty()) return Failed(FEndKind, FEndText);
  if (s.state() == QAbstractSocket::ConnectedState) return Failed(K::TimedOut, QStringLiteral("The answer timed out"));
  Fail(FResult, K::Connection,
       QStringLiteral("The connection closed before the answer was complete (%1)").arg(s.errorString()));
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
    if (FBuf.size() - FPos > AMaxLength) return Failed(K::TooLarge, ATooLong);
    // Only the new bytes are searched again, so a long line costs no more than its length.
    from = qMax(FPos, FBuf.size() - markLength + 1);
    const qsizetype offset = FPos;
    if (!More()) return Lost();
    from -= offset - FPos; // the buffer may have been trimmed
  }
  if (AAt - FPos > AMaxLength) return Failed(K::TooLarge, ATooLong);
  return std::nullopt;
}

// Until the buffer holds ABytes beyond the parse position.
bool TGPHttpConnection::TAnswerReader::Need(qint64 ABytes) {
  while (FBuf.size() - FPos < ABytes)
    if (!More()) return false;
  return true;
}

// Hands ABytes of the buffer from the parse position on to the body.
TGPHttpConnection::TAnswerReader::TStep TGPHttpConnection::TAnswerReader::Deliver(qsizetype ABytes) {
  if (ABytes > FMaxTotal - FBodyRead) return TooLarge();
  FBodyRead += ABytes;
  if (FToSink) {
    if (!(*FOwner.FSink)(QByteArrayView(FBuf.constData() + FPos, ABytes)))
      return Failed(K::File, QStringLiteral("The answer could not be stored"));
  } else {
    FResult.Body.append(FBuf.constData() + FPos, ABytes);
  }
  FPos += ABytes;
  return std::nullopt;
}

// The next ABytes of the body, as they arrive.
TGPHttpConnection::TAnswerReader::TStep TGPHttpConnection::TAnswerReader::Take(qint64 ABytes) {
  while (ABytes > 0) {
    if (FPos == FBuf.size() && !More()) return Lost();
    const qsizetype n = qsizetype(qMin<qint64>(ABytes, FBuf.size() - FPos));
    if (const TStep f = Deliver(n)) return f;
    ABytes -= n;
  }
  return std::nullopt;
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
      return Failed(K::BadAnswer, QStringLiteral("The server's answer is not HTTP"));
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

TGPHttpConnection::TAnswerReader::TStep TGPHttpConnection::TAnswerReader::ReadChunked() {
  for (;;) {
    qsizetype lineEnd;
    const QString tooLong = QStringLiteral("The answer's chunk header is too long");
    if (const TStep f = Find("\r\n", lineEnd, kMaxChunkLine, tooLong)) return f;
    QByteArray sizeText = FBuf.mid(FPos, lineEnd - FPos);
    if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0) sizeText.truncate(semi);
    bool ok = false;
    const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
    // Compared without adding, so that no size can wrap around the bound.
    if (!ok || size < 0) return Failed(K::BadAnswer, QStringLiteral("The answer's chunk size is not valid"));
    if (size > FMaxTotal - FBodyRead) return TooLarge();
    FPos = lineEnd + 2;
    if (size == 0) {
      // Trailers end with an empty line; all of them share the head's bound.
      for (;;) {
        const QString trailersTooLong = QStringLiteral("The answer's trailers are too long");
        if (const TStep f = Find("\r\n", lineEnd, kMaxHead - FHeadRead, trailersTooLong)) return f;
        FHeadRead += lineEnd + 2 - FPos;
        const bool last = lineEnd == FPos;
        FPos = lineEnd + 2;
        if (last) return std::nullopt;
      }
    }
    if (const TStep f = Take(size)) return f;
    if (!Need(2)) return Lost();
    if (FBuf.mid(FPos, 2) != "\r\n")
      return Failed(K::BadAnswer, QStringLiteral("The answer's chunk is longer than its size"));
    FPos += 2;
  }
}

TGPHttpConnection::TAnswerReader::TStep TGPHttpConnection::TAnswerReader::ReadLength() {
  bool ok = false;
  const qint64 length = FHeaders.value("content-length").toLongLong(&ok);
  if (!ok || length < 0) return Failed(K::BadAnswer, QStringLiteral("The answer's length is not valid"));
  if (length > FMaxTotal) return TooLarge();
  return Take(length);
}

// The body runs to the end of the connection.
TGPHttpConnection::TAnswerReader::TStep TGPHttpConnection::TAnswerReader::ReadToClose() {
  FKeepAlive = false;
  // What came with the head is handed on first.
  do {
    if (const TStep f = Deliver(FBuf.size() - FPos)) return f;
  } while (More());
  if (!FEndText.isEmpty() || !FClosed || s.state() == QAbstractSocket::ConnectedState) return Lost();
  return std::nullopt;
}

TGPHttpConnection::TOutcome TGPHttpConnection::TAnswerReader::Read() {
  if (const TStep f = ReadHead()) return *f;
  const QByteArray connection = FHeaders.value("connection").toLower();
  FKeepAlive = FVersion == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");
  FToSink = FOwner.FSink && FResult.Status >= 200 && FResult.Status <= 299;
  FResult.Location = FHeaders.value("location");

  TStep step;
  if (FResult.Status == 204 || FResult.Status == 304) {
    // no body
  } else if (FHeaders.value("transfer-encoding").toLower().contains("chunked")) {
    step = ReadChunked();
  } else if (FHeaders.contains("content-length")) {
    step = ReadLength();
  } else {
    step = ReadToClose();
  }
  if (step) {
    FResult.Body.clear(); // a part of an answer is no answer
    return *step;
  }
  return TOutcome::Done;
}

TGPHttpConnection::TOutcome TGPHttpConnection::ReadAnswer(TGPHttpResult &AResult) {
  TAnswerReader reader(*this, AResult);
  const TOutcome outcome = reader.Read();
  // Bytes beyond the answer mean the connection is out of step.
  if (outcome == TOutcome::Done && !reader.Reusable()) Close();
  return outcome;
}
