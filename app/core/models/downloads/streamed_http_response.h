#pragma once

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include "common/async_event.h"
#include "common/cancel_token.h"
#include "common/coded_failure.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace app {

// A transfer that ended without a complete response: connect or receive time-out, or a
// network error. HTTP statuses are responses, never this error.
class HttpTransportError : public common::CodedFailure {
 public:
  enum class Kind { connectTimeout, receiveTimeout, network };
  HttpTransportError(Kind kind, const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("HTTP_TRANSPORT_FAILED"), message, nullptr), kind_(kind) {}
  Kind kind() const { return kind_; }
  bool isTimeout() const { return kind_ != Kind::network; }

 private:
  Kind kind_;
};

// One GET whose body is read chunk by chunk as it arrives, with a bounded read buffer so that
// memory stays flat whatever the file's size. Cancelling the token aborts it.
class StreamedHttpResponse {
 public:
  struct Timeouts {
    std::chrono::milliseconds connect{15'000};
    std::chrono::milliseconds receive{45'000};
  };
  using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

  // Throws ModelDownloadCancelled when the token is already cancelled: no request is sent.
  StreamedHttpResponse(QNetworkAccessManager& network, const QString& url, const Headers& headers, Timeouts timeouts,
                       common::CancelToken cancel);
  ~StreamedHttpResponse();
  StreamedHttpResponse(const StreamedHttpResponse&) = delete;
  StreamedHttpResponse& operator=(const StreamedHttpResponse&) = delete;

  // Waits for the status line and headers; throws HttpTransportError or ModelDownloadCancelled.
  QCoro::Task<void> waitForHeaders();
  int status() const;
  std::optional<QByteArray> header(const QByteArray& name) const;
  // The next piece of the body; empty at its end. Throws as waitForHeaders does.
  QCoro::Task<QByteArray> nextChunk();
  // Drops the rest of the body.
  void abort();

 private:
  void wake();
  void restartReceiveTimer();
  void failWithTimeout(HttpTransportError::Kind kind);
  void throwIfFailed() const;

  QPointer<QNetworkReply> reply_;
  common::CancelToken cancel_;
  int cancelCallback_ = -1;
  Timeouts timeouts_;
  QTimer connectTimer_;
  QTimer receiveTimer_;
  common::AsyncEvent wake_;
  bool headersSeen_ = false;
  bool finished_ = false;
  bool cancelled_ = false;
  qint64 delivered_ = 0;
  std::optional<HttpTransportError::Kind> timedOut_;
};

}  // namespace app
