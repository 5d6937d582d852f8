#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the cloud tests: every request (method, path, headers,
// body) goes to a handler on the server's own thread, which answers with a status and a body or
// asks for silence (to drive the client's time-outs). Requests are recorded.
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace app::testing {

class RecordingHttpServer {
 public:
  struct Request {
    QByteArray method;
    QByteArray path;
    std::map<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
  };
  struct Reply {
    int status = 200;
    QByteArray body;
    bool silent = false;  // never answer
  };
  using Handler = std::function<Reply(const Request&)>;

  explicit RecordingHttpServer(Handler handler) : handler_(std::move(handler)) {
    thread_.start();
    host_ = new QObject;
    host_->moveToThread(&thread_);
    QMetaObject::invokeMethod(host_, [this] { listen(); }, Qt::BlockingQueuedConnection);
  }
  ~RecordingHttpServer() {
    QMetaObject::invokeMethod(host_, [this] { delete host_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  RecordingHttpServer(const RecordingHttpServer&) = delete;
  RecordingHttpServer& operator=(const RecordingHttpServer&) = delete;

  QString url(const QString& path = {}) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }
  QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void listen() {
    auto* server = new QTcpServer(host_);
    server->listen(QHostAddress::LocalHost, 0);
    port_ = server->serverPort();
    QObject::connect(server, &QTcpServer::newConnection, host_, [this, server] {
      while (QTcpSocket* socket = server->nextPendingConnection()) serve(socket);
    });
  }

  void serve(QTcpSocket* socket) {
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
      if (headerEnd < 0) return;
      Request request;
      const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      request.method = first.value(0);
      request.path = first.value(1);
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
      }
      const qsizetype length = request.headers.count("content-length") ? request.headers["content-length"].toLongLong() : 0;
      if (buffer->size() - headerEnd - 4 < length) return;
      request.body = buffer->mid(headerEnd + 4, length);
      buffer->clear();
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      const Reply reply = handler_(request);
      if (reply.silent) return;
      QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Type: application/json\r\n" +
                        "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
      socket->write(head + reply.body);
      socket->disconnectFromHost();
    });
  }

  Handler handler_;
  QThread thread_;
  QObject* host_ = nullptr;
  quint16 port_ = 0;
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
};

}  // namespace app::testing
