#include "app/core/ai/gateway/ai_http_exchange.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

#include "platform/system/tcp_acknowledge.h"

namespace app::ai {
namespace {

constexpr qint64 kReadBuffer = 1 << 20;
constexpr qint64 kChunk = 64 << 10;

// Cookies a reply sets are dropped: no exchange sends what an earlier one was told.
class NoCookies : public QNetworkCookieJar {
 public:
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// One manager per thread, kept while the thread lives: a manager that goes joins its HTTP thread,
// which held the caller's event loop up for as long as that thread took to end.
QNetworkAccessManager& threadNetwork() {
  thread_local QPointer<QNetworkAccessManager> manager;
  if (!manager) {
    manager = new QNetworkAccessManager;
    manager->setCookieJar(new NoCookies);
    QCoreApplication* app = QCoreApplication::instance();
    QThread* thread = QThread::currentThread();
    if (app && thread == app->thread()) manager->setParent(app);
    else QObject::connect(thread, &QThread::finished, manager, &QObject::deleteLater);
  }
  return *manager;
}

}  // namespace

bool AiHttpExchange::isAllowedUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  if (scheme != QLatin1String("http")) return false;
  const QString host = url.host().toLower();
  if (host == QLatin1String("localhost")) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

AiHttpExchange::AiHttpExchange(const QUrl& url, const Headers& headers, QByteArray body, Timeouts timeouts,
                               common::CancelToken cancel, const QByteArray& method)
    : cancel_(std::move(cancel)), timeouts_(timeouts) {
  if (!isAllowedUrl(url))
    throw AiHttpError(AiHttpError::Kind::insecureUrl,
                      QStringLiteral("refused address (https is required except for loopback hosts): ") +
                          url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
  if (cancel_.isCancelled()) throw AiHttpError(AiHttpError::Kind::cancelled, cancel_.reason());
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // Streamed replies must arrive as they are written, not after a decompressing buffer.
  request.setRawHeader("Accept-Encoding", "identity");
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  // A kept-alive connection waits out the client's delayed ACK (about 40 ms) on every reply from a
  // server that writes head and body apart with Nagle on, as many local servers do. Plain http only
  // goes to a loopback host, where a new connection costs a fraction of a millisecond and starts out
  // acknowledging at once; TLS peers keep their connections, whose handshakes cost far more, and get
  // their acknowledgements sent at once as the reply's pieces arrive (Qt's socket is reached by its
  // peer port).
  if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) request.setRawHeader("Connection", "close");
  else peerPort_ = static_cast<std::uint16_t>(url.port(443));
  reply_ = threadNetwork().sendCustomRequest(request, method, body);
  reply_->setReadBufferSize(kReadBuffer);

  for (QTimer* timer : timers()) timer->setSingleShot(true);
  QObject::connect(&connectTimer_, &QTimer::timeout, [this] {
    fail(AiHttpError::Kind::connectTimeout, QStringLiteral("no connection within %1 ms").arg(timeouts_.connect.count()));
  });
  QObject::connect(&sendTimer_, &QTimer::timeout, [this] {
    fail(AiHttpError::Kind::sendTimeout, QStringLiteral("the request was not sent within %1 ms").arg(timeouts_.send.count()));
  });
  QObject::connect(&receiveTimer_, &QTimer::timeout, [this] {
    fail(AiHttpError::Kind::receiveTimeout, QStringLiteral("nothing received for %1 ms").arg(timeouts_.receive.count()));
  });
  QObject::connect(&progressTimer_, &QTimer::timeout, [this] {
    fail(AiHttpError::Kind::progressTimeout,
         QStringLiteral("bytes arrived but nothing complete within %1 ms").arg(progressTimer_.interval()));
  });
  QObject::connect(&totalTimer_, &QTimer::timeout, [this] {
    fail(AiHttpError::Kind::totalTimeout, QStringLiteral("the reply did not end within %1 ms").arg(timeouts_.total.count()));
  });
  connectTimer_.start(timeouts_.connect);
  if (timeouts_.total.count() > 0) totalTimer_.start(timeouts_.total);

  const auto connected = [this] {
    if (!connectTimer_.isActive()) return;
    connectTimer_.stop();
    sendTimer_.start(timeouts_.send);
  };
  QObject::connect(reply_, &QNetworkReply::encrypted, reply_, connected);
  QObject::connect(reply_, &QNetworkReply::uploadProgress, reply_, [this, connected](qint64 sent, qint64) {
    if (sent <= 0) return;
    connected();
    if (sendTimer_.isActive()) sendTimer_.start(timeouts_.send);
  });
  QObject::connect(reply_, &QNetworkReply::requestSent, reply_, [this, connected] {
    connected();
    sendTimer_.stop();
    receiveTimer_.start(timeouts_.receive);
  });
  QObject::connect(reply_, &QNetworkReply::metaDataChanged, reply_, [this] {
    // Qt hands the limit to its HTTP thread only while the request runs: set before, it never gets
    // there, and the thread passes a flood on whole (tens of megabytes waiting unread, freed at
    // once on this thread). Given again with the headers, before any of the body.
    reply_->setReadBufferSize(kReadBuffer);
    if (peerPort_) acknowledged_ = platform::system::acknowledgeTcpPeers(peerPort_);
    connectTimer_.stop();
    sendTimer_.stop();
    receiveTimer_.start(timeouts_.receive);
    headersSeen_ = true;
    wake();
  });
  QObject::connect(reply_, &QNetworkReply::readyRead, reply_, [this] {
    platform::system::acknowledgeTcpSockets(acknowledged_, peerPort_);
    receiveTimer_.start(timeouts_.receive);
    wake();
  });
  QObject::connect(reply_, &QNetworkReply::finished, reply_, [this] {
    for (QTimer* timer : timers()) timer->stop();
    finished_ = true;
    wake();
  });
  cancelCallback_ = cancel_.onCancel([this](const QString& reason) { fail(AiHttpError::Kind::cancelled, reason); });
}

AiHttpExchange::~AiHttpExchange() {
  cancel_.removeCallback(cancelCallback_);
  if (reply_) {
    reply_->disconnect();
    if (!reply_->isFinished()) reply_->abort();
    delete reply_;
  }
}

void AiHttpExchange::wake() {
  // Resumed on a later turn: the reader may drop this exchange, which must not happen inside one
  // of the reply's own signal handlers.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [event = std::exchange(wake_, common::AsyncEvent())] { event.set(); },
      Qt::QueuedConnection);
}

void AiHttpExchange::fail(AiHttpError::Kind kind, const QString& message) {
  if (failure_ || (finished_ && kind != AiHttpError::Kind::cancelled)) return;
  failure_.emplace(kind, message);
  for (QTimer* timer : timers()) timer->stop();
  if (reply_ && !reply_->isFinished()) reply_->abort();
  wake();
}

void AiHttpExchange::throwIfFailed() const {
  if (failure_) throw AiHttpError(failure_->first, failure_->second);
  if (!reply_) throw AiHttpError(AiHttpError::Kind::connection, QStringLiteral("the request was dropped"));
  if (!finished_ || reply_->error() == QNetworkReply::NoError) return;
  // An HTTP status is a reply; only failures below HTTP are errors here.
  const bool hasStatus = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
  if (hasStatus && reply_->error() >= QNetworkReply::ContentAccessDenied &&
      reply_->error() != QNetworkReply::ProtocolFailure)
    return;
  if (reply_->error() == QNetworkReply::TimeoutError)
    throw AiHttpError(AiHttpError::Kind::receiveTimeout, reply_->errorString());
  if (reply_->error() == QNetworkReply::SslHandshakeFailedError)
    throw AiHttpError(AiHttpError::Kind::tls, reply_->errorString());
  throw AiHttpError(AiHttpError::Kind::connection, reply_->errorString());
}

QCoro::Task<void> AiHttpExchange::waitForHeaders() {
  while (!headersSeen_ && !finished_ && !failure_) {
    const auto event = wake_;
    co_await event.wait();
  }
  throwIfFailed();
}

void AiHttpExchange::requireProgressWithin(std::chrono::milliseconds deadline) {
  if (finished_ || failure_) return;
  progressTimer_.start(deadline);
}

void AiHttpExchange::reportProgress() {
  if (progressTimer_.isActive()) progressTimer_.start();
}

std::optional<int> AiHttpExchange::status() const {
  if (!reply_) return std::nullopt;
  const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return std::nullopt;
  return status.toInt();
}

std::optional<QString> AiHttpExchange::header(const QByteArray& name) const {
  if (!reply_ || !reply_->hasRawHeader(name)) return std::nullopt;
  return QString::fromUtf8(reply_->rawHeader(name));
}

QCoro::Task<QByteArray> AiHttpExchange::nextChunk() {
  while (true) {
    if (failure_) throwIfFailed();
    if (reply_ && reply_->bytesAvailable() > 0) co_return reply_->read(kChunk);
    if (finished_ || !reply_) {
      throwIfFailed();
      co_return QByteArray();
    }
    const auto event = wake_;
    co_await event.wait();
  }
}

QCoro::Task<QByteArray> AiHttpExchange::readBody(qsizetype limit) {
  QByteArray body;
  while (body.size() < limit) {
    const QByteArray chunk = co_await nextChunk();
    if (chunk.isEmpty()) break;
    body.append(chunk.left(limit - body.size()));
  }
  co_return body;
}

QCoro::Task<QByteArray> AiHttpExchange::readWholeBody(qsizetype limit) {
  QByteArray body;
  while (true) {
    const QByteArray chunk = co_await nextChunk();
    if (chunk.isEmpty()) co_return body;
    // The destructor aborts the rest of the transfer.
    if (body.size() + chunk.size() > limit)
      throw AiHttpError(AiHttpError::Kind::tooLarge, QStringLiteral("the reply is larger than %1 bytes").arg(limit));
    body.append(chunk);
  }
}

QCoro::Task<AiHttpReply> fetchHttp(QByteArray method, QUrl url, AiHttpExchange::Headers headers, QByteArray body,
                                   AiHttpExchange::Timeouts timeouts, common::CancelToken cancel, qsizetype limit) {
  AiHttpExchange exchange(url, headers, std::move(body), timeouts, std::move(cancel), method);
  co_await exchange.waitForHeaders();
  AiHttpReply reply;
  reply.body = co_await exchange.readWholeBody(limit);
  reply.status = exchange.status();
  co_return reply;
}

}  // namespace app::ai
