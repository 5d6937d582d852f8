#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <chrono>
#include <deque>
#include <functional>
#include <vector>

// An HTTP/1.1 server on 127.0.0.1 for tests: records every request and answers each with the
// next queued reply, written in the given pieces (one piece per event-loop turn after a pause, so
// that the client receives them separately) and then closes the connection.
class LoopbackHttpServer : public QObject {
 public:
  struct Reply {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::vector<QByteArray> pieces;
    std::chrono::milliseconds pause{15};
    bool silent = false;  // never answer
  };
  struct Request {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers;  // names lower-cased
    QByteArray body;
  };

  LoopbackHttpServer();
  QString baseUrl() const;
  void enqueue(Reply reply);
  // Answers a request that finds the queue empty, from every request recorded so far (the last
  // one included): a script that follows what the client sent.
  using Responder = std::function<Reply(const std::vector<Request>& requests)>;
  void answerWith(Responder responder) { responder_ = std::move(responder); }
  static Reply json(int status, const QByteArray& body);
  const std::vector<Request>& requests() const { return requests_; }

 private:
  void serve(class QTcpSocket* socket);

  QTcpServer server_;
  std::deque<Reply> replies_;
  std::vector<Request> requests_;
  Responder responder_;
};
