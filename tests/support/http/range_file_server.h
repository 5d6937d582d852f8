#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "tests/support/http/loopback_http_server.h"

namespace tolvane::test {

// A loopback download server on its own thread: serves bytes from memory or a file by path,
// honours "Range: bytes=a-b" and injects faults per request (drop the connection, stall, ignore
// or misreport the range, a status, wrong bytes).
class RangeFileServer {
 public:
  struct Fault {
    enum Kind { none, cutAfter, stallAfter, ignoreRange, wrongContentRange, status, corrupt };
    Kind kind = none;
    qint64 bytes = 0;  // cutAfter / stallAfter: body bytes sent first
    int code = 200;    // status
  };

  RangeFileServer();

  QString url(const QString& path) const { return server_.url(path); }
  void setBody(const QString& path, QByteArray body);
  void setFile(const QString& path, const QString& file);
  // Faults apply to the next requests of that path, one each, in order.
  void pushFault(const QString& path, Fault fault);
  std::vector<HttpRequest> requests() const { return server_.requests(); }
  std::vector<HttpRequest> requestsFor(const QString& path) const;

 private:
  struct Resource {
    QByteArray body;
    QString file;
  };
  HttpReply replyFor(const HttpRequest& request);

  mutable std::mutex mutex_;
  std::map<QString, Resource> resources_;
  std::map<QString, std::deque<Fault>> faults_;
  LoopbackHttpServer server_{{.threading = LoopbackHttpServer::Threading::own}};
};

}  // namespace tolvane::test
