#include "Obj.GPHttp.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QThreadStorage>
#include <QTimer>

#include <memory>

namespace {

constexpr int kMaxSliceMs = 250;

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
  if (!APart.FileName.isNull()) disp += QStringLiteral("; filename=\"%1\"").arg(QuotedHeaderValue(APart.FileName));
  return disp.toUtf8();
}

void TGPHttpRequest::SetHeader(const QByteArray &AName, const QByteArray &AValue) {
  for (auto &h : Headers)
    if (h.first.compare(AName, Qt::CaseInsensitive) == 0) {
      h.second = AValue;
      return;
    }
  Headers.append({AName, AValue});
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

QString TGPHttp::RefusedUrl(const QUrl &AUrl) {
  const QString scheme = AUrl.scheme().toLower();
  if (scheme == QLatin1String("https")) return QString();
  const QString host = AUrl.host();
  const bool loopback = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                        QHostAddress(host).isLoopback();
  if (scheme == QLatin1String("http") && loopback) return QString();
  return QStringLiteral("Refused to send a request to \"%1\": the photo platform is only reached over https "
                        "(plain http only towards this computer)")
      .arg(AUrl.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
}

namespace {
QThreadStorage<QNetworkAccessManager *> &Managers() {
  static QThreadStorage<QNetworkAccessManager *> managers;
  return managers;
}
} // namespace

QNetworkAccessManager &TGPHttp::ThreadManager() {
  if (!Managers().hasLocalData()) Managers().setLocalData(new QNetworkAccessManager);
  return *Managers().localData();
}

void TGPHttp::ReplaceThreadManager() { Managers().setLocalData(new QNetworkAccessManager); }

void TGPHttp::ProcessingSleep(int AMs) {
  if (AMs <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(AMs, &loop, &QEventLoop::quit);
  loop.exec();
}

TGPHttpResult TGPHttp::Execute(QNetworkAccessManager &AManager, const TGPHttpRequest &ARequest,
                               const std::function<void()> &AOnTurn, const std::atomic<bool> *ACancel) {
  TGPHttpResult result;
  const auto fail = [&result](const QString &AText) {
    result.TransportError = true;
    result.ErrorClass = QStringLiteral("ENetHTTPClientException");
    result.ErrorText = AText;
    return result;
  };
  if (const QString refused = RefusedUrl(ARequest.Url); !refused.isEmpty()) return fail(refused);
  if (!ARequest.Parts.isEmpty()) return fail(QStringLiteral("A form is sent through the worker's own connection"));

  QNetworkRequest req(ARequest.Url);
  for (const auto &h : ARequest.Headers) req.setRawHeader(h.first, h.second);
  if (ARequest.TimeOutMs > 0) req.setTransferTimeout(ARequest.TimeOutMs);
  // The token and the login body never go to another host.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  if (!ARequest.CaCertificates.isEmpty()) {
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(ARequest.CaCertificates);
    req.setSslConfiguration(conf);
  }

  QNetworkReply *raw = nullptr;
  if (ARequest.HasBody || ARequest.Verb == "POST" || ARequest.Verb == "PUT")
    raw = AManager.sendCustomRequest(req, ARequest.Verb, ARequest.Body);
  else
    raw = AManager.sendCustomRequest(req, ARequest.Verb);
  std::unique_ptr<QNetworkReply> reply(raw);

  // Checked as the bytes arrive: an endless answer is cut before it fills the
  // memory, and the buffer stops taking bytes just beyond the bound.
  QString limitError;
  const qint64 maxBytes = ARequest.MaxAnswerBytes;
  if (maxBytes > 0) reply->setReadBufferSize(maxBytes + 1);
  QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                   [&, r = reply.get()](qint64 AReceived, qint64 ATotal) {
                     result.BytesRead = AReceived;
                     if (limitError.isEmpty() && maxBytes > 0 && (AReceived > maxBytes || ATotal > maxBytes)) {
                       limitError = QStringLiteral("The answer is larger than %1 bytes").arg(maxBytes);
                       // Not from inside the reply's own signal.
                       QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
                     }
                   });

  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer slice;
  slice.setInterval(kMaxSliceMs);
  QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
  slice.start();
  QElapsedTimer watch;
  watch.start();
  QString endError;
  while (!reply->isFinished()) {
    loop.exec();
    if (reply->isFinished()) break;
    if (AOnTurn) AOnTurn();
    if (limitError.isEmpty() && maxBytes > 0 && reply->bytesAvailable() > maxBytes)
      limitError = QStringLiteral("The answer is larger than %1 bytes").arg(maxBytes);
    if (!limitError.isEmpty())
      endError = limitError;
    else if ((ACancel && ACancel->load()) || (ARequest.Cancel && ARequest.Cancel->load()))
      endError = QStringLiteral("Request cancelled");
    else if (ARequest.DeadlineMs > 0 && watch.elapsed() > ARequest.DeadlineMs)
      endError = QStringLiteral("The answer did not arrive within %1 ms").arg(ARequest.DeadlineMs);
    if (!endError.isEmpty()) {
      reply->abort();
      break;
    }
  }
  if (!limitError.isEmpty()) endError = limitError;
  if (!endError.isEmpty()) {
    // The connection of a reply cut short may still be receiving; it must not serve the next request.
    reply->abort();
    result.ManagerSpoiled = true;
    return fail(endError);
  }

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  result.Status = status.isValid() ? status.toInt() : 0;
  result.StatusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  const QNetworkReply::NetworkError error = reply->error();
  if ((result.Status == 0 && error != QNetworkReply::NoError) || error == QNetworkReply::InsecureRedirectError ||
      error == QNetworkReply::TooManyRedirectsError) {
    const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    fail(reply->errorString() + QStringLiteral(" (%1)").arg(QString::fromLatin1(key ? key : "?")));
    if (error == QNetworkReply::InsecureRedirectError)
      result.ErrorText = QStringLiteral("The platform redirected the request to another address, which is refused (%1)")
                             .arg(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().toDisplayString(
                                 QUrl::RemoveUserInfo | QUrl::RemoveQuery));
  } else if (error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::OperationCanceledError ||
             error == QNetworkReply::TimeoutError) {
    // A status line arrived but the body was cut short.
    fail(reply->errorString());
  }
  result.ManagerSpoiled = result.TransportError;
  result.Body = reply->readAll();
  return result;
}
