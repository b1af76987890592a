#include "Obj.GPHttpConnection.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThreadStorage>

#include <optional>
#include <vector>

namespace {

constexpr qint64 kBlock = 1 << 20;           // read from disk and handed to the socket at a time
constexpr qint64 kHighWater = 4 << 20;       // unsent bytes before the writer waits
constexpr qsizetype kMaxHead = 64 * 1024;    // status line and headers of an answer
constexpr qint64 kMaxAnswer = 64LL << 20;    // answers are JSON; a larger one is refused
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
    ok = socket->waitForEncrypted(timeOut);
    if (!ok) {
      QStringList errors;
      for (const QSslError &e : socket->sslHandshakeErrors()) errors << e.errorString();
      Fail(AResult, errors.isEmpty() ? socket->errorString()
                                     : QStringLiteral("TLS handshake failed: ") + errors.join(QStringLiteral("; ")));
    }
  } else {
    socket->connectToHost(host, port);
    ok = socket->waitForConnected(timeOut);
    if (!ok) Fail(AResult, socket->errorString());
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
  if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || ARequest.Url.host().isEmpty()) {
    Fail(result, QStringLiteral("Unsupported URL \"%1\"").arg(ARequest.Url.toDisplayString()));
    return result;
  }
  TGPHttpBody body;
  if (!BuildBody(ARequest, body, result)) return result;
  const QByteArray head = BuildHead(ARequest, body, scheme == QLatin1String("https"));
  const QString key = ConnectionKey(ARequest);
  const int timeOut = ARequest.TimeOutMs > 0 ? ARequest.TimeOutMs : -1;

  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool reused = FKey == key && StillOpen();
    if (!reused && !Connect(ARequest, key, result)) return result;
    result = TGPHttpResult();
    const TOutcome outcome = Exchange(head, body, timeOut, result);
    if (outcome == TOutcome::Done) return result;
    Close();
    // Only a kept-alive connection that the server had closed gets a second try.
    if (!(reused && outcome == TOutcome::FailedBeforeAnswer)) return result;
  }
  return result;
}

TGPHttpConnection::TOutcome TGPHttpConnection::Exchange(const QByteArray &AHead, const TGPHttpBody &ABody,
                                                        int ATimeOut, TGPHttpResult &AResult) {
  QSslSocket &s = *FSocket;
  const auto send = [&](const QByteArray &AData) {
    if (s.write(AData) != AData.size()) return false;
    while (s.bytesToWrite() > kHighWater)
      if (!s.waitForBytesWritten(ATimeOut)) return false;
    return true;
  };
  // A server may answer early (refusing the upload) and close: its answer
  // counts more than the bytes it no longer took.
  const auto sendFailed = [&]() {
    if (s.bytesAvailable() > 0) {
      const TOutcome outcome = ReadAnswer(ATimeOut, AResult);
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
    if (!s.waitForBytesWritten(ATimeOut)) return sendFailed();
  return ReadAnswer(ATimeOut, AResult);
}

// Reads one answer from the connection's socket: the head, then the body in
// the form the head announces.
class TGPHttpConnection::TAnswerReader {
public:
  TAnswerReader(QSslSocket &ASocket, int ATimeOut, TGPHttpResult &AResult)
      : s(ASocket), FTimeOut(ATimeOut), FResult(AResult) {}

  TOutcome Read();
  // Whether the connection may carry the next request.
  bool Reusable() const { return FKeepAlive && !FClosed && FPos == FBuf.size(); }

private:
  using TStep = std::optional<TOutcome>; // set when reading ends early

  bool More();
  TOutcome Failed(const QString &AText);
  TOutcome Lost();
  TStep Find(const char *AMark, qsizetype &AAt, const QString &ATooLong);
  bool Need(qint64 ABytes);
  TStep ReadHead();
  TStep ReadChunked(QByteArray &AContent);
  TStep ReadLength(QByteArray &AContent);
  TStep ReadToClose(QByteArray &AContent);

  QSslSocket &s;
  int FTimeOut;
  TGPHttpResult &FResult;
  QByteArray FBuf;
  qsizetype FPos = 0; // parsed up to here
  bool FClosed = false;
  bool FKeepAlive = false;
  QByteArray FVersion;
  QMap<QByteArray, QByteArray> FHeaders;
};

// Reads what arrives next; false when nothing more will.
bool TGPHttpConnection::TAnswerReader::More() {
  if (FClosed) return false;
  if (s.bytesAvailable() == 0 && !s.waitForReadyRead(FTimeOut) && s.bytesAvailable() == 0) {
    FClosed = true;
    return false;
  }
  FBuf += s.readAll();
  return true;
}

TGPHttpConnection::TOutcome TGPHttpConnection::TAnswerReader::Failed(const QString &AText) {
  Fail(FResult, AText);
  return TOutcome::Failed;
}

// A server that waited too long may still have taken the request, so only a
// connection closed before any answer counts as never having been used.
TGPHttpConnection::TOutcome TGPHttpConnection::TAnswerReader::Lost() {
  if (s.state() == QAbstractSocket::ConnectedState) return Failed(QStringLiteral("The answer timed out"));
  Fail(FResult, QStringLiteral("The connection closed before the answer was complete (%1)").arg(s.errorString()));
  return FBuf.isEmpty() ? TOutcome::FailedBeforeAnswer : TOutcome::Failed;
}

// Waits until AMark stands in the buffer from the parse position on; its place goes to AAt.
TGPHttpConnection::TAnswerReader::TStep TGPHttpConnection::TAnswerReader::Find(const char *AMark, qsizetype &AAt,
                                                                                const QString &ATooLong) {
  while ((AAt = FBuf.indexOf(AMark, FPos)) < 0) {
    if (FBuf.size() - FPos > kMaxHead) return Failed(ATooLong);
    if (!More()) return Lost();
  }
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
    if (const TStep f = Find("\r\n\r\n", headEnd, QStringLiteral("The answer's headers are too long"))) return f;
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
    if (const TStep f = Find("\r\n", lineEnd, QStringLiteral("The answer's chunk header is too long"))) return f;
    QByteArray sizeText = FBuf.mid(FPos, lineEnd - FPos);
    if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0) sizeText.truncate(semi);
    bool ok = false;
    const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
    if (!ok || size < 0 || AContent.size() + size > kMaxAnswer)
      return Failed(QStringLiteral("The answer's chunk size is not valid"));
    FPos = lineEnd + 2;
    if (size == 0) {
      // Trailers end with an empty line.
      for (;;) {
        if (const TStep f = Find("\r\n", lineEnd, QStringLiteral("The answer's trailers are too long"))) return f;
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
  if (!ok || length < 0 || length > kMaxAnswer) return Failed(QStringLiteral("The answer's length is not valid"));
  if (!Need(length)) return Lost();
  AContent = FBuf.mid(FPos, length);
  FPos += length;
  return std::nullopt;
}

// The body runs to the end of the connection.
TGPHttpConnection::TAnswerReader::TStep TGPHttpConnection::TAnswerReader::ReadToClose(QByteArray &AContent) {
  FKeepAlive = false;
  while (More())
    if (FBuf.size() - FPos > kMaxAnswer) return Failed(QStringLiteral("The answer is too long"));
  if (!FClosed || s.state() == QAbstractSocket::ConnectedState) return Lost();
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

TGPHttpConnection::TOutcome TGPHttpConnection::ReadAnswer(int ATimeOut, TGPHttpResult &AResult) {
  TAnswerReader reader(*FSocket, ATimeOut, AResult);
  const TOutcome outcome = reader.Read();
  // Bytes beyond the answer mean the connection is out of step.
  if (outcome == TOutcome::Done && !reader.Reusable()) Close();
  return outcome;
}
