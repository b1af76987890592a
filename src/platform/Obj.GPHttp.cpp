#include "Obj.GPHttp.h"

#include <QEventLoop>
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

QNetworkAccessManager &TGPHttp::ThreadManager() {
  static QThreadStorage<QNetworkAccessManager *> managers;
  if (!managers.hasLocalData()) managers.setLocalData(new QNetworkAccessManager);
  return *managers.localData();
}

void TGPHttp::ProcessingSleep(int AMs) {
  if (AMs <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(AMs, &loop, &QEventLoop::quit);
  loop.exec();
}

TGPHttpResult TGPHttp::Execute(QNetworkAccessManager &AManager, const TGPHttpRequest &ARequest,
                               const std::function<void()> &AOnTurn, const std::atomic<bool> *ACancel) {
  TGPHttpResult result;
  QNetworkRequest req(ARequest.Url);
  for (const auto &h : ARequest.Headers) req.setRawHeader(h.first, h.second);
  if (ARequest.TimeOutMs > 0) req.setTransferTimeout(ARequest.TimeOutMs);
  if (!ARequest.CaCertificates.isEmpty()) {
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(ARequest.CaCertificates);
    req.setSslConfiguration(conf);
  }

  QNetworkReply *raw = nullptr;
  if (!ARequest.Parts.isEmpty()) {
    result.TransportError = true;
    result.ErrorClass = QStringLiteral("ENetHTTPClientException");
    result.ErrorText = QStringLiteral("A form is sent through the worker's own connection");
    return result;
  } else if (ARequest.HasBody || ARequest.Verb == "POST" || ARequest.Verb == "PUT") {
    raw = AManager.sendCustomRequest(req, ARequest.Verb, ARequest.Body);
  } else {
    raw = AManager.sendCustomRequest(req, ARequest.Verb);
  }
  std::unique_ptr<QNetworkReply> reply(raw);

  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer slice;
  slice.setInterval(kMaxSliceMs);
  QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
  slice.start();
  bool cancelled = false;
  while (!reply->isFinished()) {
    loop.exec();
    if (reply->isFinished()) break;
    if (AOnTurn) AOnTurn();
    if (ACancel && ACancel->load() && !cancelled) {
      cancelled = true;
      reply->abort();
    }
  }

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  result.Status = status.isValid() ? status.toInt() : 0;
  result.StatusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  if (result.Status == 0 && reply->error() != QNetworkReply::NoError) {
    result.TransportError = true;
    result.ErrorClass = QStringLiteral("ENetHTTPClientException");
    const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
    result.ErrorText = reply->errorString() + QStringLiteral(" (%1)").arg(QString::fromLatin1(key ? key : "?"));
    if (cancelled) result.ErrorText = QStringLiteral("Request cancelled");
  } else if (reply->error() == QNetworkReply::RemoteHostClosedError ||
             reply->error() == QNetworkReply::OperationCanceledError ||
             reply->error() == QNetworkReply::TimeoutError) {
    // A status line arrived but the body was cut short.
    result.TransportError = true;
    result.ErrorClass = QStringLiteral("ENetHTTPClientException");
    result.ErrorText = reply->errorString();
  }
  result.Body = reply->readAll();
  return result;
}
