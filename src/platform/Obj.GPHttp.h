#pragma once
// One HTTP exchange with the photo platform, always over our own bounded
// connection (Obj.GPHttpConnection.h). Worker threads run it on their own
// connection; the user-interface thread hands it to a request thread and keeps
// its event loop running in slices of at most 250 ms meanwhile, so posted work
// and the caller's progress hook stay alive while the answer is awaited.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

class QThreadPool;

struct TGPHttpPart {
  QByteArray Name;
  QByteArray Data;
  QString FileName; // set for a file part
  QByteArray ContentType;
  QString SourcePath; // when set, the part's content is streamed from this file
};

// Why a request failed, for messages a user can act on.
enum class TGPErrorKind {
  None,
  NotConfigured, // no address, client id or secret
  RefusedUrl,    // plain http towards another computer
  Redirect,      // a redirect the request may not follow
  TooLarge,      // the answer is beyond its bound
  TimedOut,
  Cancelled,
  Connection,   // no connection, or it broke off
  Tls,          // the certificate or the handshake failed
  BadAnswer,    // the answer is not sound HTTP
  File,         // a local file could not be read or written
  Status,       // the platform answered with an unexpected status
  Unauthorized, // 401: the platform refused the credentials or the token
  NoToken,      // an answer without an access token
};

struct TGPHttpRequest {
  QByteArray Verb = "GET";
  QUrl Url;
  QList<QPair<QByteArray, QByteArray>> Headers;
  QByteArray Body;
  bool HasBody = false;
  // A non-empty list makes the body a multipart form.
  QList<TGPHttpPart> Parts;
  // Connect and stall limit: the longest wait for the next byte either way.
  int TimeOutMs = 30000;
  // The whole answer must have arrived within this time once the request is
  // sent, so that a server dripping bytes cannot hold the request (0: none).
  int DeadlineMs = 0;
  // An answer (head and body) larger than this ends the request with an error.
  qint64 MaxAnswerBytes = 64LL << 20;
  // Set by the user's Stop or the client's end: the request ends at once.
  const std::atomic<bool> *Cancel = nullptr;
  // Roots trusted in addition to the system's; certificate errors always fail.
  QList<QSslCertificate> CaCertificates;
  // Which redirects are followed (at most five in a row). API requests stay
  // with their origin, as the token and the login body must; a photo file
  // may move to another https address, without the Authorization header.
  enum class TRedirects { None, SameOrigin, HttpsElsewhere };
  TRedirects Redirects = TRedirects::SameOrigin;
  // When set, the body of a 2xx answer is handed over piece by piece as it
  // arrives instead of being kept in the result; false ends the request.
  std::function<bool(QByteArrayView APiece)> BodySink;

  void SetHeader(const QByteArray &AName, const QByteArray &AValue);
  void RemoveHeader(const QByteArray &AName);
  // What every transfer task sends along: the bearer token, its time-out as
  // stall limit and deadline, the answer bound, the cancel flag, extra roots.
  void SetTaskLimits(const QString &AToken, int ATimeOutMs, qint64 AMaxAnswerBytes, const std::atomic<bool> *ACancel,
                     const QList<QSslCertificate> &ACaCertificates);
};

struct TGPHttpResult {
  int Status = 0; // 0 when no HTTP answer arrived
  QString StatusText;
  QByteArray Body;
  QByteArray Location;         // of a redirect
  bool TransportError = false; // connection, TLS, time-out, cancel or a limit
  qint64 BytesRead = 0;        // of the answer, as far as it was read
  TGPErrorKind Kind = TGPErrorKind::None;
  QString ErrorClass;
  QString ErrorText;

  bool HasAnswer() const { return !TransportError; }
};

class TGPHttp {
public:
  TGPHttp() = delete;

  // Runs ARequest on the calling thread's own kept-alive connection.
  static TGPHttpResult Execute(const TGPHttpRequest &ARequest);
  // Runs ARequest on the one thread of APool (so that its connection is kept
  // from request to request) while the calling thread's event loop runs;
  // AOnTurn runs after every wait slice; ACancel, when set, ends the request.
  static TGPHttpResult ExecuteAside(QThreadPool &APool, const TGPHttpRequest &ARequest,
                                    const std::function<void()> &AOnTurn = {},
                                    const std::atomic<bool> *ACancel = nullptr);

  // Empty when AUrl may be used. The platform is reached over https only;
  // plain http is allowed towards this computer (127.0.0.0/8, ::1, localhost).
  static QString RefusedUrl(const QUrl &AUrl);
  static bool IsLoopback(const QUrl &AUrl);

  // The Content-Disposition value of a form part.
  static QByteArray FormDisposition(const TGPHttpPart &APart);

  // Waits AMs milliseconds while the calling thread's event loop runs.
  static void ProcessingSleep(int AMs);
};
