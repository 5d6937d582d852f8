#include "app/core/ai_catalog/cloud_http_client.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

#include "common/async_event.h"

namespace app {

namespace {

using Kind = CloudHttpError::Kind;

// The state of one exchange, shared with the reply's signal handlers.
struct Exchange {
  common::AsyncEvent done;
  bool settled = false;
  std::optional<Kind> failure;
  QString failureText;
  QByteArray body;
  bool uploadStarted = false;

  // The waiter resumes on a later turn, never inside a handler of the reply or a timer it owns.
  void settle() {
    settled = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [event = done] { event.set(); }, Qt::QueuedConnection);
  }
  void fail(Kind kind, const QString& text) {
    if (settled) return;
    failure = kind;
    failureText = text;
    settle();
  }
};

}  // namespace

CloudHttpClient::CloudHttpClient() : CloudHttpClient(Timeouts{}) {}

CloudHttpClient::CloudHttpClient(Timeouts timeouts) : timeouts_(timeouts), network_(new QNetworkAccessManager) {}

CloudHttpClient::~CloudHttpClient() { network_->deleteLater(); }

bool CloudHttpClient::isAllowedUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  if (scheme != QLatin1String("http")) return false;
  const QString host = url.host().toLower();
  if (host == QLatin1String("localhost")) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

QCoro::Task<CloudHttpClient::Response> CloudHttpClient::send(Request request, common::CancelToken cancel) {
  if (!isAllowedUrl(request.url))
    throw CloudHttpError(Kind::insecureUrl, QStringLiteral("refused address (https is required except for loopback hosts): ") +
                                                request.url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
  if (cancel.isCancelled()) throw CloudHttpError(Kind::cancelled, cancel.reason());

  QNetworkRequest wire(request.url);
  wire.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  for (const auto& [name, value] : request.headers) wire.setRawHeader(name, value);
  QPointer<QNetworkReply> reply = network_->sendCustomRequest(wire, request.method, request.body);
  auto exchange = std::make_shared<Exchange>();

  QTimer connectTimer;  // until the request is written
  QTimer receiveTimer;  // between two pieces of the reply
  connectTimer.setSingleShot(true);
  receiveTimer.setSingleShot(true);
  QObject::connect(&connectTimer, &QTimer::timeout, reply, [reply, exchange, this] {
    const bool sending = exchange->uploadStarted;
    exchange->fail(sending ? Kind::sendTimeout : Kind::connectTimeout,
                   sending ? QStringLiteral("sending the request timed out") : QStringLiteral("connecting timed out"));
    if (reply) reply->abort();
  });
  QObject::connect(&receiveTimer, &QTimer::timeout, reply, [reply, exchange] {
    exchange->fail(Kind::receiveTimeout, QStringLiteral("the reply timed out"));
    if (reply) reply->abort();
  });
  connectTimer.start(timeouts_.connect + timeouts_.send);
  QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [exchange](qint64 sent, qint64) {
    if (sent > 0) exchange->uploadStarted = true;
  });
  QObject::connect(reply, &QNetworkReply::requestSent, reply, [&connectTimer, &receiveTimer, this] {
    connectTimer.stop();
    receiveTimer.start(timeouts_.receive);
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&connectTimer, &receiveTimer, this] {
    connectTimer.stop();
    receiveTimer.start(timeouts_.receive);
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, exchange, &connectTimer, &receiveTimer, this] {
    connectTimer.stop();
    receiveTimer.start(timeouts_.receive);
    exchange->body += reply->readAll();
    if (exchange->body.size() > kMaxReplyBytes) {
      exchange->fail(Kind::tooLarge, QStringLiteral("the reply is larger than %1 bytes").arg(kMaxReplyBytes));
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, exchange] {
    if (exchange->settled) return;
    exchange->body += reply->readAll();
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (reply->error() != QNetworkReply::NoError && !answered) {
      exchange->fail(Kind::network, reply->errorString());
      return;
    }
    exchange->settle();
  });
  const int cancelId = cancel.onCancel([reply, exchange](const QString& reason) {
    exchange->fail(Kind::cancelled, reason.isEmpty() ? QStringLiteral("cancelled") : reason);
    if (reply) reply->abort();
  });

  co_await exchange->done.wait();
  cancel.removeCallback(cancelId);
  connectTimer.stop();
  receiveTimer.stop();
  Response response;
  if (reply) {
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->disconnect();
    if (!reply->isFinished()) reply->abort();
    reply->deleteLater();
  }
  if (exchange->failure) throw CloudHttpError(*exchange->failure, exchange->failureText);
  response.body = std::move(exchange->body);
  co_return response;
}

}  // namespace app
