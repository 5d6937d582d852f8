#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <array>
#include <chrono>
#include <optional>
#include <utility>
#include <cstdint>
#include <vector>

#include <qcoro/qcorotask.h>

#include "common/async_event.h"
#include "common/cancel_token.h"
#include "common/coded_failure.h"

class QNetworkReply;

namespace app::ai {

// An exchange that ended without a usable reply. HTTP statuses are replies, never this error.
class AiHttpError : public common::CodedFailure {
 public:
  // tls: the peer's certificate was refused or the handshake failed.
  // totalTimeout: the whole exchange outlived its deadline; progressTimeout: bytes kept coming but
  // nothing the reader could use was complete in time (a drip).
  enum class Kind {
    insecureUrl, cancelled, connectTimeout, sendTimeout, receiveTimeout, progressTimeout, totalTimeout, connection, tls,
    tooLarge
  };
  AiHttpError(Kind kind, const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("AI_HTTP_FAILED"), message, nullptr), kind_(kind) {}
  Kind kind() const { return kind_; }
  bool isTimeout() const {
    return kind_ == Kind::connectTimeout || kind_ == Kind::sendTimeout || kind_ == Kind::receiveTimeout ||
           kind_ == Kind::progressTimeout || kind_ == Kind::totalTimeout;
  }

 private:
  Kind kind_;
};

// One HTTP exchange (the AI providers, model discovery, the signed cloud API): the thread's shared
// network manager, which keeps no cookies (an exchange learns nothing from the ones before it),
// separate connect, send and receive time-outs (the receive time-out counts from the
// last byte that arrived), cancellation by the caller's token with its reason, every status
// accepted, no redirects followed (a redirect is a status like any other) and the reply body read
// piece by piece as it arrives. Keys travel only over https, or to a loopback host; TLS peers are
// verified (Qt's default).
class AiHttpExchange {
 public:
  struct Timeouts {
    std::chrono::milliseconds connect{60'000};
    std::chrono::milliseconds send{60'000};
    std::chrono::milliseconds receive{60'000};
    std::chrono::milliseconds total{0};  // the whole exchange, from the start; zero: none
  };
  using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

  // Sends at once; throws AiHttpError: insecureUrl for an address isAllowedUrl refuses, cancelled
  // when the token is already cancelled.
  AiHttpExchange(const QUrl& url, const Headers& headers, QByteArray body, Timeouts timeouts, common::CancelToken cancel,
                 const QByteArray& method = "POST");
  ~AiHttpExchange();
  AiHttpExchange(const AiHttpExchange&) = delete;
  AiHttpExchange& operator=(const AiHttpExchange&) = delete;

  // Waits for the status line and headers. Throws AiHttpError.
  QCoro::Task<void> waitForHeaders();
  // The HTTP status, none when the reply had none.
  std::optional<int> status() const;
  std::optional<QString> header(const QByteArray& name) const;
  // The next piece of the body; empty at its end. Throws AiHttpError.
  QCoro::Task<QByteArray> nextChunk();
  // From now on the reader must report progress within `deadline` (again after every report),
  // else the exchange fails with progressTimeout: the idle time-out alone lets a drip run forever.
  void requireProgressWithin(std::chrono::milliseconds deadline);
  void reportProgress();
  // The body up to `limit` bytes; what follows is not read (an endless body ends here too).
  // Throws AiHttpError.
  QCoro::Task<QByteArray> readBody(qsizetype limit);
  // The rest of the body; more than `limit` bytes fails with tooLarge. Throws AiHttpError.
  QCoro::Task<QByteArray> readWholeBody(qsizetype limit);

  // https, or http to localhost / a loopback address.
  static bool isAllowedUrl(const QUrl& url);

 private:
  std::array<QTimer*, 5> timers() { return {&connectTimer_, &sendTimer_, &receiveTimer_, &progressTimer_, &totalTimer_}; }
  void wake();
  void fail(AiHttpError::Kind kind, const QString& message);
  void throwIfFailed() const;

  QPointer<QNetworkReply> reply_;
  common::CancelToken cancel_;
  int cancelCallback_ = -1;
  Timeouts timeouts_;
  QTimer connectTimer_;
  QTimer sendTimer_;
  QTimer receiveTimer_;
  QTimer progressTimer_;
  QTimer totalTimer_;
  common::AsyncEvent wake_;
  bool headersSeen_ = false;
  bool finished_ = false;
  std::uint16_t peerPort_ = 0;     // a kept-alive connection's, whose acknowledgements go at once
  std::vector<int> acknowledged_;  // its sockets (and the others to that port)
  std::optional<std::pair<AiHttpError::Kind, QString>> failure_;
};

struct AiHttpReply {
  std::optional<int> status;  // none when the reply had none
  QByteArray body;
};

inline constexpr qsizetype kMaxWholeReplyBytes = 16 << 20;

// One exchange read to its end. Throws AiHttpError.
QCoro::Task<AiHttpReply> fetchHttp(QByteArray method, QUrl url, AiHttpExchange::Headers headers, QByteArray body,
                                   AiHttpExchange::Timeouts timeouts, common::CancelToken cancel = {},
                                   qsizetype limit = kMaxWholeReplyBytes);

}  // namespace app::ai
