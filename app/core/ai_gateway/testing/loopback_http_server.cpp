#include "app/core/ai_gateway/testing/loopback_http_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

LoopbackHttpServer::LoopbackHttpServer() {
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
  });
}

QString LoopbackHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

void LoopbackHttpServer::enqueue(Reply reply) { replies_.push_back(std::move(reply)); }

LoopbackHttpServer::Reply LoopbackHttpServer::json(int status, const QByteArray& body) {
  Reply reply;
  reply.status = status;
  reply.headers = {{"Content-Type", "application/json"}};
  reply.pieces = {body};
  return reply;
}

void LoopbackHttpServer::serve(QTcpSocket* socket) {
  socket->setParent(this);
  auto buffer = std::make_shared<QByteArray>();
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
    buffer->append(socket->readAll());
    const qsizetype end = buffer->indexOf("\r\n\r\n");
    if (end < 0) return;
    Request request;
    const QList<QByteArray> lines = buffer->left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer->size() < end + 4 + length) return;
    request.body = buffer->mid(end + 4, length);
    buffer->clear();
    requests_.push_back(request);
    Reply reply = !replies_.empty() ? replies_.front()
                  : responder_      ? responder_(requests_)
                                    : json(500, R"({"error":"no reply queued"})");
    if (!replies_.empty()) replies_.pop_front();
    if (reply.silent) return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\nConnection: close\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    socket->write(head + "\r\n");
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
      QTimer::singleShot(pause, socket, [step] { if (*step) (*step)(); });
    };
    QTimer::singleShot(reply.pause, socket, [step] { if (*step) (*step)(); });
  });
}
