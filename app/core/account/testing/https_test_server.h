#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A certificate authority made at test time with OpenSSL, and a server certificate for
// 127.0.0.1 and localhost that it signs.
struct TestCertificates {
  QSslCertificate authority;
  QSslCertificate server;
  QSslKey serverKey;

  static TestCertificates create(const QByteArray& authorityName);
};

// Makes `authority` trusted by every TLS connection the process opens from now on.
void trustTestAuthority(const QSslCertificate& authority);

// An HTTPS/1.1 server on 127.0.0.1 for tests. Every request is recorded and answered by the
// handler; a reply body may be generated piece by piece so that large files never sit in memory,
// and a reply may be cut after a number of body bytes (the connection is then dropped).
class HttpsTestServer : public QObject {
 public:
  struct Request {
    QByteArray method;
    QByteArray target;  // path and query as sent
    QMap<QByteArray, QByteArray> headers;  // names lower-cased
    QByteArray body;
    QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
  };
  struct Reply {
    int status = 200;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // When set, the body is `generatedSize` bytes made by `generate(offset, length)`.
    std::int64_t generatedSize = -1;
    std::function<QByteArray(std::int64_t offset, std::int64_t length)> generate;
    std::optional<std::int64_t> cutAfter;  // body bytes written before the connection drops
    bool silent = false;                   // never answer
  };
  using Handler = std::function<Reply(const Request&)>;

  explicit HttpsTestServer(const TestCertificates& certificates);
  QString baseUrl() const;
  void setHandler(Handler handler) { handler_ = std::move(handler); }
  const std::vector<Request>& requests() const { return requests_; }

  static Reply json(int status, const QByteArray& body);

 private:
  class Listener;
  void serve(class QSslSocket* socket);

  TestCertificates certificates_;
  Listener* listener_;
  Handler handler_;
  std::vector<Request> requests_;
};
