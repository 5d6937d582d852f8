#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "common/cancel_token.h"

class QNetworkAccessManager;

namespace app {

// One HTTP exchange for the catalog and cloud services (model discovery, the signed cloud API),
// on Qt Network with bounded time-outs. Keys travel only over https, or to a loopback host.
class CloudHttpClient {
 public:
  struct Timeouts {
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds send{15'000};
    std::chrono::milliseconds receive{30'000};  // between two pieces of the reply
  };
  struct Request {
    QByteArray method = "GET";
    QUrl url;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
  };
  struct Response {
    int status = 0;
    QByteArray body;
  };
  static constexpr qint64 kMaxReplyBytes = 16 << 20;

  CloudHttpClient();
  explicit CloudHttpClient(Timeouts timeouts);
  ~CloudHttpClient();
  CloudHttpClient(const CloudHttpClient&) = delete;
  CloudHttpClient& operator=(const CloudHttpClient&) = delete;

  // Every status is a response. Throws CloudHttpError for a refused address, a cancellation, a
  // time-out, a network failure or a reply above kMaxReplyBytes.
  QCoro::Task<Response> send(Request request, common::CancelToken cancel = {});

  // https, or http to localhost / a loopback address.
  static bool isAllowedUrl(const QUrl& url);

 private:
  Timeouts timeouts_;
  QNetworkAccessManager* network_;
};

class CloudHttpError : public std::runtime_error {
 public:
  enum class Kind { insecureUrl, cancelled, connectTimeout, sendTimeout, receiveTimeout, network, tooLarge };
  CloudHttpError(Kind kind, const QString& message) : std::runtime_error(message.toStdString()), kind_(kind) {}
  Kind kind() const { return kind_; }
  bool isTimeout() const {
    return kind_ == Kind::connectTimeout || kind_ == Kind::sendTimeout || kind_ == Kind::receiveTimeout;
  }

 private:
  Kind kind_;
};

}  // namespace app
