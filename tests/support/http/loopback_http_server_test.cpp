#include "tests/support/http/loopback_http_server.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTimer>
#include <QTcpSocket>

#include "tests/support/http/range_file_server.h"

namespace tolvane::test {
namespace {

struct Fetched {
  int status = 0;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QByteArray body;
  QByteArray contentRange;
};

Fetched fetch(const QString& url, const QByteArray& range = {}, int timeoutMs = 5000) {
  QNetworkAccessManager manager;
  QNetworkRequest request{QUrl(url)};
  request.setTransferTimeout(timeoutMs);
  if (!range.isEmpty()) request.setRawHeader("Range", range);
  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  Fetched out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->error(), reply->readAll(),
              reply->rawHeader("Content-Range")};
  reply->deleteLater();
  return out;
}

struct RawExchange {
  QByteArray head;
  QByteArray body;
  bool closedByServer = false;
};

// A bare socket, because the stock client may quietly send a GET again when a connection drops,
// which would hide what the server itself did. The server answers on this thread, so the socket
// is read from an event loop, never with blocking waits.
RawExchange exchange(const LoopbackHttpServer& server, bool tls, const QByteArray& path, int quietMs) {
  QSslSocket socket;
  QByteArray received;
  bool closed = false;
  QEventLoop loop;
  QTimer quiet;
  quiet.setSingleShot(true);
  QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(&socket, &QSslSocket::readyRead, &loop, [&] {
    received += socket.readAll();
    quiet.start(quietMs);
  });
  QObject::connect(&socket, &QSslSocket::disconnected, &loop, [&] {
    closed = true;
    loop.quit();
  });
  const auto send = [&] { socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"); };
  QObject::connect(&socket, tls ? &QSslSocket::encrypted : &QSslSocket::connected, &loop, send);
  const quint16 port = server.hostPort().section(':', -1).toUShort();
  if (tls)
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
  else
    socket.connectToHost(QHostAddress::LocalHost, port);
  quiet.start(quietMs);
  loop.exec();
  received += socket.readAll();
  RawExchange out;
  out.closedByServer = closed;
  const qsizetype end = received.indexOf("\r\n\r\n");
  out.head = end < 0 ? received : received.left(end);
  out.body = end < 0 ? QByteArray() : received.mid(end + 4);
  return out;
}

QByteArray pattern(std::int64_t offset, std::int64_t length) {
  QByteArray bytes(length, Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((offset + i) * 7 % 251);
  return bytes;
}

TEST(LoopbackHttpServerTest, BodiesArriveWholeOrCutOrNotAtAll) {
  const TestCertificates certificates = TestCertificates::create("Loopback test authority");
  trustTestAuthority(certificates.authority);
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "https" : "http");
    LoopbackHttpServer server{{.tls = tls ? std::optional(certificates) : std::nullopt}};
    HttpReply generated;
    generated.generatedSize = 3'000'000;  // many pieces, so the writer must follow the socket
    generated.generate = pattern;
    server.enqueue(generated);
    HttpReply cut = generated;
    cut.cutAfter = 700'000;
    server.enqueue(cut);
    server.enqueue(HttpReply{.silent = true});
    server.enqueue(HttpReply{.pieces = {"data: a\n\n", "data: b\n\n"}});

    const Fetched whole = fetch(server.url("/whole?x=1"));
    EXPECT_EQ(whole.status, 200);
    EXPECT_TRUE(whole.body == pattern(0, 3'000'000));
    const RawExchange partial = exchange(server, tls, "/cut", 5000);
    EXPECT_TRUE(partial.head.contains("Content-Length: 3000000"));
    EXPECT_TRUE(partial.closedByServer);  // dropped, not stalled
    EXPECT_TRUE(partial.body == pattern(0, 700'000)) << partial.body.size();
    const RawExchange silent = exchange(server, tls, "/silent", 300);
    EXPECT_FALSE(silent.closedByServer);
    EXPECT_TRUE(silent.head.isEmpty());
    EXPECT_EQ(fetch(server.url("/stream")).body, "data: a\n\ndata: b\n\n");

    const std::vector<HttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].target, "/whole?x=1");
    EXPECT_EQ(requests[0].path, "/whole");
    EXPECT_EQ(requests[0].method, "GET");
  }
}

TEST(LoopbackHttpServerTest, RangesAndFaultsOfServedFiles) {
  RangeFileServer server;
  server.setBody("/f", pattern(0, 1000));
  struct Case {
    const char* name;
    QByteArray range;
    RangeFileServer::Fault fault;
    int status;
    QByteArray contentRange;
    QByteArray body;
  };
  const Case cases[] = {
      {"whole", {}, {}, 200, {}, pattern(0, 1000)},
      {"open range", "bytes=990-", {}, 206, "bytes 990-999/1000", pattern(990, 10)},
      {"closed range", "bytes=10-19", {}, 206, "bytes 10-19/1000", pattern(10, 10)},
      {"range past the end", "bytes=1000-", {}, 416, {}, {}},
      {"range ignored", "bytes=10-19", {RangeFileServer::Fault::ignoreRange}, 200, {}, pattern(0, 1000)},
      {"range misreported", "bytes=10-19", {RangeFileServer::Fault::wrongContentRange}, 206, "bytes 11-19/1000",
       pattern(10, 10)},
      {"status", {}, {RangeFileServer::Fault::status, 0, 503}, 503, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fault.kind != RangeFileServer::Fault::none) server.pushFault("/f", c.fault);
    const Fetched got = fetch(server.url("/f"), c.range);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.contentRange, c.contentRange);
    if (c.status < 400) {
      EXPECT_TRUE(got.body == c.body);
    }
  }
  EXPECT_EQ(fetch(server.url("/none")).status, 404);
  EXPECT_EQ(server.requestsFor("/f").size(), std::size(cases));
  EXPECT_EQ(server.requestsFor("/f")[1].headers.value("range"), "bytes=990-");
}

TEST(LoopbackHttpServerTest, OwnThreadAnswersWhileTheTestThreadBlocks) {
  LoopbackHttpServer server{{.threading = LoopbackHttpServer::Threading::own,
                             .handler = [](const HttpRequest& request) { return HttpReply::json(201, request.body); }}};
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, server.url().section(':', -1).toUShort());
  ASSERT_TRUE(socket.waitForConnected(2000));
  socket.write("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nping");
  QByteArray answer;
  while (!answer.endsWith("ping") && socket.waitForReadyRead(2000)) answer += socket.readAll();
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 201 ")) << answer.toStdString();
  EXPECT_TRUE(answer.contains("\r\nContent-Length: 4\r\n"));
  EXPECT_EQ(server.requests().at(0).body, "ping");
}

}  // namespace
}  // namespace tolvane::test
