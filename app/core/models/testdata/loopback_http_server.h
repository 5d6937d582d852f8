#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for download tests and benchmarks: serves bytes from
// memory or a file with Range support, one response per connection, and injects faults per
// request (drop the connection, stall, ignore or misreport the range, a status, wrong bytes).
// It runs on its own thread so a client on the test's thread sees real socket behaviour.
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace app::testing {

class LoopbackHttpServer {
 public:
  struct Fault {
    enum Kind { none, cutAfter, stallAfter, ignoreRange, wrongContentRange, status, corrupt };
    Kind kind = none;
    qint64 bytes = 0;  // cutAfter / stallAfter: body bytes sent first
    int code = 200;    // status
  };
  struct Request {
    QString path;
    QByteArray range;
    QByteArray userAgent;
  };

  LoopbackHttpServer() {
    thread_.start();
    host_ = new QObject;
    host_->moveToThread(&thread_);
    QMetaObject::invokeMethod(host_, [this] { listen(); }, Qt::BlockingQueuedConnection);
  }
  ~LoopbackHttpServer() {
    QMetaObject::invokeMethod(host_, [this] { delete host_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }

  void setBody(const QString& path, QByteArray body) {
    std::lock_guard lock(mutex_);
    resources_[path] = Resource{std::move(body), {}};
  }
  void setFile(const QString& path, const QString& file) {
    std::lock_guard lock(mutex_);
    resources_[path] = Resource{{}, file};
  }
  // Faults apply to the next requests of that path, one each, in order.
  void pushFault(const QString& path, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[path].push_back(fault);
  }
  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<Request> requestsFor(const QString& path) const {
    std::vector<Request> matching;
    for (const auto& request : requests())
      if (request.path == path) matching.push_back(request);
    return matching;
  }

 private:
  struct Resource {
    QByteArray body;
    QString file;
    qint64 size() const { return file.isEmpty() ? body.size() : QFile(file).size(); }
  };

  // One response being written, streamed from memory or a file.
  struct Sending {
    std::unique_ptr<QFile> file;
    QByteArray body;
    qint64 position = 0;
    qint64 end = 0;        // exclusive
    qint64 stopAt = -1;    // stop writing here (stall or cut)
    bool closeAtStop = false;
    bool corrupt = false;
    bool closing = false;
  };

  void listen() {
    auto* server = new QTcpServer(host_);
    server->listen(QHostAddress::LocalHost, 0);
    port_ = server->serverPort();
    QObject::connect(server, &QTcpServer::newConnection, host_, [this, server] {
      while (auto* socket = server->nextPendingConnection()) serve(socket);
    });
  }

  void serve(QTcpSocket* socket) {
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
      if (headerEnd < 0 || socket->property("answered").toBool()) return;
      socket->setProperty("answered", true);
      respond(socket, buffer->left(headerEnd));
    });
  }

  void respond(QTcpSocket* socket, const QByteArray& head) {
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    Request request{QString::fromLatin1(requestLine.value(1)), {}, {}};
    for (const auto& raw : lines.mid(1)) {
      const QByteArray line = raw.trimmed();
      const qsizetype colon = line.indexOf(':');
      if (colon < 0) continue;
      const QByteArray name = line.left(colon).trimmed().toLower();
      if (name == "range") request.range = line.mid(colon + 1).trimmed();
      if (name == "user-agent") request.userAgent = line.mid(colon + 1).trimmed();
    }
    std::optional<Resource> resource;
    Fault fault;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      if (const auto found = resources_.find(request.path); found != resources_.end()) resource = found->second;
      if (auto& queue = faults_[request.path]; !queue.empty()) {
        fault = queue.front();
        queue.pop_front();
      }
    }
    if (!resource || fault.kind == Fault::status) {
      const int code = resource ? fault.code : 404;
      socket->write(QStringLiteral("HTTP/1.1 %1 Status\r\nContent-Length: 0\r\nConnection: close\r\n\r\n").arg(code).toLatin1());
      socket->disconnectFromHost();
      return;
    }
    const qint64 size = resource->size();
    qint64 first = 0;
    qint64 last = size - 1;
    bool partial = false;
    static const QRegularExpression rangePattern(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
    if (const auto match = rangePattern.match(QString::fromLatin1(request.range));
        match.hasMatch() && fault.kind != Fault::ignoreRange) {
      first = match.captured(1).toLongLong();
      if (!match.captured(2).isEmpty()) last = std::min(last, match.captured(2).toLongLong());
      partial = true;
      if (first >= size) {
        socket->write("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
      }
    }
    QByteArray header = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    header += "Content-Length: " + QByteArray::number(last - first + 1) + "\r\n";
    if (partial) {
      const qint64 claimed = fault.kind == Fault::wrongContentRange ? first + 1 : first;
      header += "Content-Range: bytes " + QByteArray::number(claimed) + "-" + QByteArray::number(last) + "/" +
                QByteArray::number(size) + "\r\n";
    }
    header += "Connection: close\r\n\r\n";
    socket->write(header);

    auto sending = std::make_shared<Sending>();
    if (resource->file.isEmpty()) {
      sending->body = resource->body;
    } else {
      sending->file = std::make_unique<QFile>(resource->file);
      sending->file->open(QIODevice::ReadOnly);
    }
    sending->position = first;
    sending->end = last + 1;
    sending->corrupt = fault.kind == Fault::corrupt;
    if (fault.kind == Fault::cutAfter || fault.kind == Fault::stallAfter) {
      sending->stopAt = std::min(sending->end, first + fault.bytes);
      sending->closeAtStop = fault.kind == Fault::cutAfter;
    }
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, sending] { pump(socket, *sending); });
    pump(socket, *sending);
  }

  static void pump(QTcpSocket* socket, Sending& sending) {
    constexpr qint64 kChunk = 1 << 20;
    const qint64 stop = sending.stopAt >= 0 ? sending.stopAt : sending.end;
    while (socket->bytesToWrite() < 4 * kChunk && sending.position < stop) {
      const qint64 length = std::min(kChunk, stop - sending.position);
      QByteArray chunk;
      if (sending.file) {
        sending.file->seek(sending.position);
        chunk = sending.file->read(length);
      } else {
        chunk = sending.body.mid(sending.position, length);
      }
      if (sending.corrupt) chunk[0] = static_cast<char>(chunk[0] ^ 0x5a);
      sending.position += chunk.size();
      socket->write(chunk);
    }
    if (sending.position < stop) return;
    if (sending.stopAt >= 0 && !sending.closeAtStop) return;  // stalled: keep the connection open, silent
    if (socket->bytesToWrite() != 0 || sending.closing) return;
    sending.closing = true;
    if (sending.stopAt < 0) {
      socket->disconnectFromHost();
      return;
    }
    // Cut only once the client has taken the bytes, so that it cannot quietly send the
    // request again as if nothing had arrived.
    QTimer::singleShot(150, socket, [socket] { socket->disconnectFromHost(); });
  }

  QThread thread_;
  QObject* host_ = nullptr;
  quint16 port_ = 0;
  mutable std::mutex mutex_;
  std::map<QString, Resource> resources_;
  std::map<QString, std::deque<Fault>> faults_;
  std::vector<Request> requests_;
};

}  // namespace app::testing
