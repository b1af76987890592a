#pragma once
// One HTTP exchange with the photo platform, run to its end on the calling
// thread. The caller blocks, but the thread's event loop keeps running in
// slices of at most 250 ms, so posted work and the caller's progress hook
// stay alive while the answer is awaited.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

class QNetworkAccessManager;

struct TGPHttpPart {
  QByteArray Name;
  QByteArray Data;
  QString FileName; // set for a file part
  QByteArray ContentType;
  QString SourcePath; // when set, the part's content is streamed from this file
};

struct TGPHttpRequest {
  QByteArray Verb = "GET";
  QUrl Url;
  QList<QPair<QByteArray, QByteArray>> Headers;
  QByteArray Body;
  bool HasBody = false;
  // A non-empty list makes the body a multipart form (TGPHttpConnection only).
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

  void SetHeader(const QByteArray &AName, const QByteArray &AValue);
  // What every transfer task sends along: the bearer token, its time-out as
  // stall limit and deadline, the answer bound, the cancel flag, extra roots.
  void SetTaskLimits(const QString &AToken, int ATimeOutMs, qint64 AMaxAnswerBytes, const std::atomic<bool> *ACancel,
                     const QList<QSslCertificate> &ACaCertificates);
};

struct TGPHttpResult {
  int Status = 0; // 0 when no HTTP answer arrived
  QString StatusText;
  QByteArray Body;
  bool TransportError = false; // connection, TLS, time-out, cancel or a limit
  qint64 BytesRead = 0;        // of the answer, as far as it was read
  // The answer was cut short: the manager's connection may still carry the
  // rest of it, so the manager is not to be used again.
  bool ManagerSpoiled = false;
  QString ErrorClass;
  QString ErrorText;

  bool HasAnswer() const { return !TransportError; }
};

class TGPHttp {
public:
  TGPHttp() = delete;

  // Runs ARequest on AManager (which must live in the calling thread).
  // AOnTurn runs after every wait slice; ACancel, when set, aborts the request.
  static TGPHttpResult Execute(QNetworkAccessManager &AManager, const TGPHttpRequest &ARequest,
                               const std::function<void()> &AOnTurn = {},
                               const std::atomic<bool> *ACancel = nullptr);

  // Empty when AUrl may be used. The platform is reached over https only;
  // plain http is allowed towards this computer (127.0.0.0/8, ::1, localhost).
  static QString RefusedUrl(const QUrl &AUrl);

  // The calling thread's own manager; worker threads each get one, kept for the
  // thread's life so that connections are reused from task to task.
  static QNetworkAccessManager &ThreadManager();
  // Replaces the calling thread's manager and closes its connections.
  static void ReplaceThreadManager();

  // The Content-Disposition value of a form part.
  static QByteArray FormDisposition(const TGPHttpPart &APart);

  // Waits AMs milliseconds while the calling thread's event loop runs.
  static void ProcessingSleep(int AMs);
};
