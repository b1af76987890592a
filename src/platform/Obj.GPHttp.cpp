/*
 * Builds and checks requests to the platform and runs them in one of two ways. Execute uses the
 * calling thread's own connection. ExecuteAside copies the request into a shared TAsideRun, runs
 * it on a pool thread, and spins the caller's event loop in timer slices until the worker marks
 * the run done. On each turn it passes the caller's cancel flags on to the worker.
 */
#include "Obj.GPHttp.h"

#include "Obj.GPHttpConnection.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace {

// Upper bound on how late a cancel is passed on and how long AOnTurn waits between calls.
constexpr int kMaxSliceMs = 250;

// Backslashes are escaped first so the backslashes added for quotes are not doubled; for example
// a"b becomes a\"b. CR and LF are dropped so a name cannot end the header line.
QString QuotedHeaderValue(const QString &AText) {
  QString s = AText;
  s.replace(u'\\', QLatin1String("\\\\"));
  s.replace(u'"', QLatin1String("\\\""));
  s.remove(u'\r');
  s.remove(u'\n');
  return s;
}

} // namespace

QByteArray TGPHttp::FormDisposition(const TGPHttpPart &APart) {
  QString disp = QStringLiteral("form-data; name=\"%1\"").arg(QuotedHeaderValue(QString::fromUtf8(APart.Name)));
  // Tested with isNull, so a file name that is empty but set still adds filename="".
  if (!APart.FileName.isNull()) disp += QStringLiteral("; filename=\"%1\"").arg(QuotedHeaderValue(APart.FileName));
  return disp.toUtf8();
}

void TGPHttpRequest::SetHeader(const QByteArray &AName, const QByteArray &AValue) {
  // The first name that matches without regard to case takes the new value in place; otherwise the
  // header is appended.
  for (auto &h : Headers)
    if (h.first.compare(AName, Qt::CaseInsensitive) == 0) {
      h.second = AValue;
      return;
    }
  Headers.append({AName, AValue});
}

void TGPHttpRequest::RemoveHeader(const QByteArray &AName) {
  Headers.removeIf([&AName](const auto &AHeader) { return AHeader.first.compare(AName, Qt::CaseInsensitive) == 0; });
}

void TGPHttpRequest::SetTaskLimits(const QString &AToken, int ATimeOutMs, qint64 AMaxAnswerBytes,
                                   const std::atomic<bool> *ACancel, const QList<QSslCertificate> &ACaCertificates) {
  SetHeader("Authorization", "Bearer " + AToken.toUtf8());
  TimeOutMs = ATimeOutMs;
  DeadlineMs = ATimeOutMs;
  MaxAnswerBytes = AMaxAnswerBytes;
  Cancel = ACancel;
  CaCertificates = ACaCertificates;
}

bool TGPHttp::IsLoopback(const QUrl &AUrl) {
  const QString host = AUrl.host();
  // A host name that is not an address gives a null QHostAddress, so only "localhost" and literal
  // loopback addresses count.
  return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

QString TGPHttp::RefusedUrl(const QUrl &AUrl) {
  const QString scheme = AUrl.scheme().toLower();
  if (scheme == QLatin1String("https")) return QString();
  if (scheme == QLatin1String("http") && IsLoopback(AUrl)) return QString();
  // User info and query are left out of the message so that credentials or tokens in them are not
  // shown.
  return QStringLiteral("Refused to send a request to \"%1\": the photo platform is only reached over https "
                        "(plain http only towards this computer)")
      .arg(AUrl.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
}

void TGPHttp::ProcessingSleep(int AMs) {
  if (AMs <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(AMs, &loop, &QEventLoop::quit);
  loop.exec();
}

TGPHttpResult TGPHttp::Execute(const TGPHttpRequest &ARequest) {
  return TGPHttpConnection::ForThread().Execute(ARequest);
}

namespace {

// What the caller and the request thread share; the caller waits until the
// thread is done with it.
struct TAsideRun {
  TGPHttpRequest Request;
  TGPHttpResult Result;
  std::atomic<bool> Cancel{false};
  QMutex Mutex;
  QEventLoop *Loop = nullptr; // quit when the answer is in
  bool Done = false;
};

} // namespace

TGPHttpResult TGPHttp::ExecuteAside(QThreadPool &APool, const TGPHttpRequest &ARequest,
                                    const std::function<void()> &AOnTurn, const std::atomic<bool> *ACancel) {
  auto run = std::make_shared<TAsideRun>();
  run->Request = ARequest;
  // The worker sees only this flag, which lives as long as run; the caller's flags are copied into
  // it on every turn.
  run->Request.Cancel = &run->Cancel;
  const auto cancelled = [&]() { return (ACancel && ACancel->load()) || (ARequest.Cancel && ARequest.Cancel->load()); };
  QEventLoop loop;
  {
    QMutexLocker lock(&run->Mutex);
    run->Loop = &loop;
  }
  // The worker holds its own reference, so run stays valid until the lambda releases the mutex,
  // even though the caller returns as soon as Done is set.
  APool.start([run]() {
    TGPHttpResult r = TGPHttpConnection::ForThread().Execute(run->Request);
    QMutexLocker lock(&run->Mutex);
    run->Result = std::move(r);
    run->Done = true;
    // Queued, so quit runs in the caller's thread; if Done comes between the check and exec, the
    // posted quit still ends that exec.
    if (run->Loop) QMetaObject::invokeMethod(run->Loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  QTimer slice;
  slice.setInterval(kMaxSliceMs);
  QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
  slice.start();
  for (;;) {
    {
      QMutexLocker lock(&run->Mutex);
      if (run->Done) {
        run->Loop = nullptr;
        return run->Result;
      }
    }
    if (cancelled()) run->Cancel.store(true);
    loop.exec();
    // Also runs once after the answer's quit, before the loop sees Done and returns.
    if (AOnTurn) AOnTurn();
  }
}
