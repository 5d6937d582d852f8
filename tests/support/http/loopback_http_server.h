#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QThread>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "tests/support/http/test_certificates.h"

class QTcpSocket;

namespace tolvane::test {

struct HttpRequest {
  QByteArray method;
  QByteArray target;  // path and query as sent
  QByteArray path;    // the target without its query
  QMap<QByteArray, QByteArray> headers;  // names lower-cased
  QByteArray body;
};

struct HttpReply {
  int status = 200;
  QList<std::pair<QByteArray, QByteArray>> headers;
  QByteArray body;
  // When set, the body is these pieces written `pause` apart (so that the client receives them
  // separately) with no Content-Length: it ends when the connection closes.
  std::vector<QByteArray> pieces;
  std::chrono::milliseconds pause{15};
  // When set, the body is `generatedSize` bytes made by `generate(offset, length)` as the socket
  // drains, so that a large body never sits in memory whole.
  std::int64_t generatedSize = -1;
  std::function<QByteArray(std::int64_t offset, std::int64_t length)> generate;
  std::optional<std::int64_t> cutAfter;    // body bytes written before the connection drops
  std::optional<std::int64_t> stallAfter;  // body bytes written before the server falls silent
  QByteArray reason = "Status";
  bool silent = false;  // never answer

  static HttpReply json(int status, QByteArray body);
};

// An HTTP/1.1 server on 127.0.0.1 for tests, plain or TLS. Every request is recorded and
// answered, one per connection, by the handler or else by the next queued reply. It runs on the
// caller's thread or on its own (then a client on the test's thread sees real socket behaviour
// even while that thread blocks, and the handler runs on the server's thread).
class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequest&)>;
  enum class Threading { caller, own };
  struct Options {
    std::optional<TestCertificates> tls;
    Threading threading = Threading::caller;
    Handler handler;  // none: the queued replies answer
  };

  LoopbackHttpServer() : LoopbackHttpServer(Options{}) {}
  explicit LoopbackHttpServer(Options options);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  QString baseUrl() const;
  QString url(const QString& path = {}) const { return baseUrl() + path; }
  QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

  void setHandler(Handler handler);
  void enqueue(HttpReply reply);
  std::vector<HttpRequest> requests() const;

 private:
  void listen();
  void serve(QTcpSocket* socket);
  void answer(QTcpSocket* socket, const HttpRequest& request);
  HttpReply replyFor(const HttpRequest& request);

  Options options_;
  QThread thread_;
  QObject* host_ = nullptr;
  quint16 port_ = 0;
  mutable std::mutex mutex_;
  Handler handler_;
  std::deque<HttpReply> replies_;
  std::vector<HttpRequest> requests_;
};

}  // namespace tolvane::test
