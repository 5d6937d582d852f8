#include "app/core/models/downloads/streamed_http_response.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "app/core/models/downloads/model_download_failure.h"

namespace app {

namespace {

constexpr qint64 kReadBuffer = 4 << 20;
constexpr qint64 kChunk = 1 << 20;

}  // namespace

StreamedHttpResponse::StreamedHttpResponse(QNetworkAccessManager& network, const QString& url, const Headers& headers,
                                           Timeouts timeouts, common::CancelToken cancel)
    : cancel_(std::move(cancel)), timeouts_(timeouts) {
  if (cancel_.isCancelled()) throw ModelDownloadCancelled(cancel_.reason());
  QNetworkRequest request{QUrl(url)};
  // Ranges and digests are about the file's own bytes, never a compressed transfer form.
  request.setRawHeader("Accept-Encoding", "identity");
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  reply_ = network.get(request);
  reply_->setReadBufferSize(kReadBuffer);

  connectTimer_.setSingleShot(true);
  receiveTimer_.setSingleShot(true);
  QObject::connect(&connectTimer_, &QTimer::timeout, [this] { failWithTimeout(HttpTransportError::Kind::connectTimeout); });
  QObject::connect(&receiveTimer_, &QTimer::timeout, [this] { failWithTimeout(HttpTransportError::Kind::receiveTimeout); });
  connectTimer_.start(timeouts_.connect);
  receiveTimer_.start(timeouts_.connect + timeouts_.receive);

  QObject::connect(reply_, &QNetworkReply::requestSent, reply_, [this] {
    connectTimer_.stop();
    restartReceiveTimer();
  });
  QObject::connect(reply_, &QNetworkReply::metaDataChanged, reply_, [this] {
    connectTimer_.stop();
    restartReceiveTimer();
    headersSeen_ = true;
    wake();
  });
  QObject::connect(reply_, &QNetworkReply::readyRead, reply_, [this] {
    restartReceiveTimer();
    wake();
  });
  QObject::connect(reply_, &QNetworkReply::finished, reply_, [this] {
    connectTimer_.stop();
    receiveTimer_.stop();
    finished_ = true;
    wake();
  });
  cancelCallback_ = cancel_.onCancel([this](const QString&) {
    cancelled_ = true;
    if (reply_ && !reply_->isFinished()) reply_->abort();
    wake();
  });
}

StreamedHttpResponse::~StreamedHttpResponse() {
  cancel_.removeCallback(cancelCallback_);
  if (reply_) {
    reply_->disconnect();
    if (!reply_->isFinished()) reply_->abort();
    reply_->deleteLater();
  }
}

void StreamedHttpResponse::wake() {
  // Resumed on a later turn: the reader may drop this response, which must not happen inside
  // one of its own signal handlers.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [event = std::exchange(wake_, common::AsyncEvent())] { event.set(); },
      Qt::QueuedConnection);
}

void StreamedHttpResponse::restartReceiveTimer() {
  if (!finished_) receiveTimer_.start(timeouts_.receive);
}

void StreamedHttpResponse::failWithTimeout(HttpTransportError::Kind kind) {
  if (finished_) return;
  timedOut_ = kind;
  if (reply_ && !reply_->isFinished()) reply_->abort();
  wake();
}

void StreamedHttpResponse::abort() {
  if (reply_ && !reply_->isFinished()) reply_->abort();
}

void StreamedHttpResponse::throwIfFailed() const {
  if (cancelled_) throw ModelDownloadCancelled(cancel_.reason());
  if (timedOut_)
    throw HttpTransportError(*timedOut_, *timedOut_ == HttpTransportError::Kind::connectTimeout
                                             ? QStringLiteral("connect time-out")
                                             : QStringLiteral("receive time-out"));
  if (!reply_) throw HttpTransportError(HttpTransportError::Kind::network, QStringLiteral("request was dropped"));
  if (!finished_ || reply_->error() == QNetworkReply::NoError) return;
  // A status from the server is a response; only failures below HTTP are errors here.
  if (reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
      reply_->error() >= QNetworkReply::ContentAccessDenied && reply_->error() != QNetworkReply::ProtocolFailure)
    return;
  throw HttpTransportError(HttpTransportError::Kind::network, reply_->errorString());
}

QCoro::Task<void> StreamedHttpResponse::waitForHeaders() {
  while (!headersSeen_ && !finished_ && !cancelled_ && !timedOut_) {
    const auto event = wake_;
    co_await event.wait();
  }
  throwIfFailed();
  if (!reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
    throw HttpTransportError(HttpTransportError::Kind::network, QStringLiteral("no HTTP status in the response"));
}

int StreamedHttpResponse::status() const {
  return reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

std::optional<QByteArray> StreamedHttpResponse::header(const QByteArray& name) const {
  if (!reply_ || !reply_->hasRawHeader(name)) return std::nullopt;
  return reply_->rawHeader(name);
}

QCoro::Task<QByteArray> StreamedHttpResponse::nextChunk() {
  while (true) {
    if (cancelled_ || timedOut_) throwIfFailed();
    if (reply_ && reply_->bytesAvailable() > 0) {
      QByteArray chunk = reply_->read(kChunk);
      delivered_ += chunk.size();
      co_return chunk;
    }
    if (finished_ || !reply_) {
      throwIfFailed();
      // A connection that closes before the declared length is an interrupted transfer, not
      // the end of the file.
      bool declared = false;
      const qint64 length = header("Content-Length").value_or(QByteArray()).trimmed().toLongLong(&declared);
      if (declared && delivered_ < length)
        throw HttpTransportError(HttpTransportError::Kind::network,
                                 QStringLiteral("the connection closed after %1 of %2 bytes").arg(delivered_).arg(length));
      co_return QByteArray();
    }
    const auto event = wake_;
    co_await event.wait();
  }
}

}  // namespace app
