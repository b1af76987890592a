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
  int TimeOutMs = 30000;
  // Roots trusted in addition to the system's; certificate errors always fail.
  QList<QSslCertificate> CaCertificates;

  void SetHeader(const QByteArray &AName, const QByteArray &AValue);
};

struct TGPHttpResult {
  int Status = 0; // 0 when no HTTP answer arrived
  QString StatusText;
  QByteArray Body;
  bool TransportError = false; // connection, TLS, time-out or cancel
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

  // The calling thread's own manager; worker threads each get one, kept for the
  // thread's life so that connections are reused from task to task.
  static QNetworkAccessManager &ThreadManager();

  // The Content-Disposition value of a form part.
  static QByteArray FormDisposition(const TGPHttpPart &APart);

  // Waits AMs milliseconds while the calling thread's event loop runs.
  static void ProcessingSleep(int AMs);
};
