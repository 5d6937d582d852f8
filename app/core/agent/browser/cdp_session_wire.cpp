#include "app/core/agent/browser/cdp_session_wire.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <optional>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>
#include <qcoro/qcorowebsocket.h>

#include "app/core/agent/browser/ai_agent_browser_service.h"
#include "common/async_event.h"

namespace app {

namespace {

using common::Json;
using namespace std::chrono_literals;

constexpr int kAttachAttempts = 100;
constexpr auto kAttachPause = 100ms;
constexpr auto kAttemptTimeout = 2000ms;

const QString kClosed = QStringLiteral("浏览器会话已关闭");
const QString kEnded = QStringLiteral("浏览器会话已断开");

int targetScore(const Json& target) {
  const auto url = target.contains("url") && target["url"].is_string() ? target["url"].get<std::string>() : std::string();
  if (url == "about:blank") return 0;
  if (url.starts_with("http://") || url.starts_with("https://")) return 1;
  return 2;
}

// The debugger address of the best page target in a /json/list body; empty when there is none.
QString pageTargetAddress(const QByteArray& body) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder(body);
  if (decoder.hasError()) return {};
  const auto list = common::parseJson(text.toStdString());
  if (!list || !list->is_array()) return {};
  std::vector<Json> pages;
  for (const auto& entry : *list) {
    if (entry.is_object() && entry.value("type", Json()) == "page" && entry.contains("webSocketDebuggerUrl") &&
        entry["webSocketDebuggerUrl"].is_string()) {
      pages.push_back(entry);
    }
  }
  std::stable_sort(pages.begin(), pages.end(),
                   [](const Json& a, const Json& b) { return targetScore(a) < targetScore(b); });
  if (pages.empty()) return {};
  return QString::fromStdString(pages.front()["webSocketDebuggerUrl"].get<std::string>());
}

QCoro::Task<QString> fetchPageTarget(QNetworkAccessManager& network, int port) {
  QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port)));
  request.setTransferTimeout(static_cast<int>(kAttemptTimeout.count()));
  std::unique_ptr<QNetworkReply> reply(network.get(request));
  co_await qCoro(reply.get()).waitForFinished(kAttemptTimeout);
  if (!reply->isFinished()) reply->abort();
  if (reply->error() != QNetworkReply::NoError ||
      reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
    co_return QString();
  }
  co_return pageTargetAddress(reply->readAll());
}

}  // namespace

struct CdpSession::Pending {
  common::AsyncEvent done;
  std::optional<Json> result;
  QString error;
  bool completed = false;

  // Resumes the waiter from the event loop, never inside a socket signal.
  void complete(std::optional<Json> value, QString failure) {
    if (completed) return;
    completed = true;
    result = std::move(value);
    error = std::move(failure);
    QTimer::singleShot(0, [event = done] { event.set(); });
  }
};

QCoro::Task<std::unique_ptr<CdpSession>> CdpSession::connect(int port) {
  QNetworkAccessManager network;
  for (int attempt = 0; attempt < kAttachAttempts; ++attempt) {
    if (attempt > 0) co_await QCoro::sleepFor(kAttachPause);
    const QString address = co_await fetchPageTarget(network, port);
    if (address.isEmpty()) continue;
    auto socket = std::make_unique<QWebSocket>();
    const bool opened = co_await qCoro(socket.get()).open(QUrl(address), kAttemptTimeout);
    if (opened && socket->state() == QAbstractSocket::ConnectedState) {
      co_return std::unique_ptr<CdpSession>(new CdpSession(std::move(socket)));
    }
  }
  throw AiAgentBrowserFailure(QStringLiteral("浏览器调试会话启动超时"));
}

CdpSession::CdpSession(std::unique_ptr<QWebSocket> socket) : socket_(std::move(socket)) {
  QObject::connect(socket_.get(), &QWebSocket::textMessageReceived, this, &CdpSession::onMessage);
  QObject::connect(socket_.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                   [this](QAbstractSocket::SocketError error) {
                     // The browser went away (closed by hand or crashed): the stream has ended.
                     if (error == QAbstractSocket::RemoteHostClosedError) {
                       if (!closed_) ended_ = true;
                       failAll(kEnded);
                       return;
                     }
                     failAll(QStringLiteral("浏览器会话出错：") + socket_->errorString());
                   });
  QObject::connect(socket_.get(), &QWebSocket::disconnected, this, [this] {
    if (closed_) return;
    ended_ = true;
    failAll(kEnded);
  });
}

CdpSession::~CdpSession() { close(); }

QCoro::Task<Json> CdpSession::command(QString method, Json params, std::chrono::milliseconds timeout) {
  if (closed_) throw AiAgentBrowserFailure(kClosed);
  if (ended_) throw AiAgentBrowserFailure(kEnded);
  const std::int64_t id = ++lastId_;
  auto pending = std::make_shared<Pending>();
  pending_.emplace(id, pending);
  const Json message = {{"id", id}, {"method", method.toStdString()}, {"params", std::move(params)}};
  socket_->sendTextMessage(QString::fromStdString(common::writeJson(message)));
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, this, [this, id, pending, method] {
    pending_.erase(id);
    pending->complete(std::nullopt, QStringLiteral("CDP 命令超时：") + method);
  });
  timer.start(timeout);
  co_await pending->done.wait();
  if (!pending->result) throw AiAgentBrowserFailure(pending->error);
  co_return std::move(*pending->result);
}

void CdpSession::onMessage(const QString& text) {
  const auto reply = common::parseJson(text.toStdString());
  if (!reply || !reply->is_object()) return;
  const auto id = reply->find("id");
  if (id == reply->end() || !id->is_number_integer()) return;
  const auto found = pending_.find(id->get<std::int64_t>());
  if (found == pending_.end()) return;
  const auto pending = found->second;
  pending_.erase(found);
  const auto error = reply->find("error");
  if (error == reply->end() || error->is_null()) {
    pending->complete(reply->value("result", Json()), {});
  } else {
    pending->complete(std::nullopt, QStringLiteral("CDP ") + QString::fromStdString(common::writeJson(*error)));
  }
}

void CdpSession::failAll(const QString& error) {
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& [id, handle] : pending) handle->complete(std::nullopt, error);
}

void CdpSession::close() {
  if (closed_) return;
  closed_ = true;
  failAll(kClosed);
  socket_->disconnect(this);
  socket_->close();
}

}  // namespace app
