#include "tests/support/http/loopback_http_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace tolvane::test {

namespace {

class Listener : public QTcpServer {
 public:
  Listener(QObject* parent, const std::optional<TestCertificates>& tls, std::function<void(QTcpSocket*)> serve)
      : QTcpServer(parent), tls_(tls), serve_(std::move(serve)) {}

 protected:
  void incomingConnection(qintptr descriptor) override {
    QTcpSocket* socket = tls_ ? new QSslSocket(parent()) : new QTcpSocket(parent());
    if (!socket->setSocketDescriptor(descriptor)) {
      delete socket;
      return;
    }
    serve_(socket);
    if (auto* ssl = qobject_cast<QSslSocket*>(socket)) {
      ssl->setLocalCertificate(tls_->server);
      ssl->setPrivateKey(tls_->serverKey);
      ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
      ssl->startServerEncryption();
    }
  }

 private:
  std::optional<TestCertificates> tls_;
  std::function<void(QTcpSocket*)> serve_;
};

// Bytes handed to the socket that have not reached the wire yet.
qint64 unsent(QTcpSocket* socket) {
  const auto* ssl = qobject_cast<QSslSocket*>(socket);
  return socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
}

void whenWritten(QTcpSocket* socket, std::function<void()> next) {
  QObject::connect(socket, &QTcpSocket::bytesWritten, socket, next);
  if (auto* ssl = qobject_cast<QSslSocket*>(socket)) QObject::connect(ssl, &QSslSocket::encryptedBytesWritten, ssl, next);
}

// Writes a whole or generated body as the socket drains, and stops where the reply says.
struct BodyWriter {
  QPointer<QTcpSocket> socket;
  HttpReply reply;
  std::int64_t written = 0;
  bool finishing = false;

  std::int64_t total() const { return reply.generatedSize >= 0 ? reply.generatedSize : reply.body.size(); }
  std::int64_t limit() const {
    return std::min({total(), reply.cutAfter.value_or(total()), reply.stallAfter.value_or(total())});
  }

  void pump() {
    constexpr std::int64_t kPiece = 256 << 10;
    while (socket && unsent(socket) < 2 * kPiece && written < limit()) {
      const std::int64_t length = std::min(kPiece, limit() - written);
      socket->write(reply.generatedSize >= 0 ? reply.generate(written, length) : reply.body.mid(written, length));
      written += length;
    }
    if (!socket || written < limit() || finishing || unsent(socket) > 0) return;
    if (reply.stallAfter && *reply.stallAfter <= reply.cutAfter.value_or(*reply.stallAfter)) return;  // open, silent
    const bool cut = written < total();
    finishing = true;
    if (!cut) {
      socket->disconnectFromHost();
      return;
    }
    // Cut only once the client has taken the bytes, so that it cannot quietly send the
    // request again as if nothing had arrived.
    QTimer::singleShot(150, socket, [socket = socket] {
      if (socket) socket->disconnectFromHost();
    });
  }
};

// Writes the pieces one per pause, then closes.
void writePieces(QTcpSocket* socket, const HttpReply& reply) {
  auto pieces = std::make_shared<std::deque<QByteArray>>(reply.pieces.begin(), reply.pieces.end());
  auto step = std::make_shared<std::function<void()>>();
  *step = [socket = QPointer<QTcpSocket>(socket), pieces, step, pause = reply.pause] {
    if (!socket) return;
    if (pieces->empty()) {
      socket->disconnectFromHost();
      *step = nullptr;  // breaks the cycle
      return;
    }
    socket->write(pieces->front());
    socket->flush();
    pieces->pop_front();
    QTimer::singleShot(pause, socket, [step] {
      if (*step) (*step)();
    });
  };
  QTimer::singleShot(reply.pause, socket, [step] {
    if (*step) (*step)();
  });
}

std::optional<HttpRequest> parseRequest(const QByteArray& buffer) {
  const qsizetype end = buffer.indexOf("\r\n\r\n");
  if (end < 0) return std::nullopt;
  HttpRequest request;
  const QList<QByteArray> lines = buffer.left(end).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  request.method = first.value(0);
  request.target = first.value(1);
  request.path = request.target.left(request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
  }
  const qsizetype length = request.headers.value("content-length", "0").toLongLong();
  if (buffer.size() < end + 4 + length) return std::nullopt;
  request.body = buffer.mid(end + 4, length);
  return request;
}

}  // namespace

HttpReply HttpReply::json(int status, QByteArray body) {
  HttpReply reply;
  reply.status = status;
  reply.headers = {{"Content-Type", "application/json"}};
  reply.body = std::move(body);
  return reply;
}

LoopbackHttpServer::LoopbackHttpServer(Options options) : options_(std::move(options)), handler_(options_.handler) {
  host_ = new QObject;
  if (options_.threading == Threading::caller) {
    listen();
    return;
  }
  thread_.start();
  host_->moveToThread(&thread_);
  QMetaObject::invokeMethod(host_, [this] { listen(); }, Qt::BlockingQueuedConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() {
  if (options_.threading == Threading::caller) {
    delete host_;
    return;
  }
  QMetaObject::invokeMethod(host_, [this] { delete host_; }, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
}

QString LoopbackHttpServer::baseUrl() const {
  return QStringLiteral("%1://127.0.0.1:%2").arg(options_.tls ? "https" : "http").arg(port_);
}

void LoopbackHttpServer::setHandler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void LoopbackHttpServer::enqueue(HttpReply reply) {
  std::lock_guard lock(mutex_);
  replies_.push_back(std::move(reply));
}

std::vector<HttpRequest> LoopbackHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackHttpServer::listen() {
  auto* listener = new Listener(host_, options_.tls, [this](QTcpSocket* socket) { serve(socket); });
  listener->listen(QHostAddress::LocalHost, 0);
  port_ = listener->serverPort();
}

void LoopbackHttpServer::serve(QTcpSocket* socket) {
  auto buffer = std::make_shared<QByteArray>();
  QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
    buffer->append(socket->readAll());
    if (socket->property("answered").toBool()) return;
    const std::optional<HttpRequest> request = parseRequest(*buffer);
    if (!request) return;
    socket->setProperty("answered", true);
    answer(socket, *request);
  });
}

HttpReply LoopbackHttpServer::replyFor(const HttpRequest& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (!handler_) {
      if (replies_.empty()) return HttpReply::json(500, R"({"error":"no reply queued"})");
      HttpReply reply = std::move(replies_.front());
      replies_.pop_front();
      return reply;
    }
    handler = handler_;
  }
  return handler(request);  // outside the lock: a handler may look at the requests
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const HttpRequest& request) {
  HttpReply reply = replyFor(request);
  if (reply.silent) return;
  QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + reply.reason + "\r\nConnection: close\r\n";
  if (reply.pieces.empty())
    head += "Content-Length: " +
            QByteArray::number(reply.generatedSize >= 0 ? reply.generatedSize : reply.body.size()) + "\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  socket->write(head + "\r\n");
  if (!reply.pieces.empty()) {
    writePieces(socket, reply);
    return;
  }
  auto writer = std::make_shared<BodyWriter>(BodyWriter{socket, std::move(reply)});
  whenWritten(socket, [writer] { writer->pump(); });
  writer->pump();
}

}  // namespace tolvane::test
