#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <map>
#include <memory>

#include <qcoro/qcorotask.h>

#include "common/json.h"

class QWebSocket;

namespace app {

// The DevTools protocol with one page target, over its WebSocket: commands matched to replies by id.
class CdpSession : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDefaultCommandTimeout{30000};

  // Attaches to the best page target of the browser listening on `port` (100 tries, 100 ms apart).
  static QCoro::Task<std::unique_ptr<CdpSession>> connect(int port);

  ~CdpSession() override;

  // The reply's "result"; throws AiAgentBrowserFailure on an error reply, a closed or ended
  // session, or when no reply comes within the time-out.
  QCoro::Task<common::Json> command(QString method, common::Json params = common::Json::object(),
                                    std::chrono::milliseconds timeout = kDefaultCommandTimeout);
  void close();

 private:
  struct Pending;

  explicit CdpSession(std::unique_ptr<QWebSocket> socket);
  void onMessage(const QString& text);
  void failAll(const QString& error);

  std::unique_ptr<QWebSocket> socket_;
  std::map<std::int64_t, std::shared_ptr<Pending>> pending_;
  std::int64_t lastId_ = 0;
  bool closed_ = false;
  bool ended_ = false;
};

}  // namespace app
