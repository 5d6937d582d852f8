#include "app/core/tool_windows/coordinator/screenshot_bubble_window_host.h"

#include <QPointer>

#include "app/core/foundation/storage/app_errors.h"
#include "app/core/tool_windows/bubble/screenshot_bubble_launch_args.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator_calls.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "common/exception_text.h"
#include "common/log.h"
#include "common/timeout.h"
#include "platform/plugins/multi_window/multi_window.h"

namespace app {

using common::Json;

namespace {

// One call on the bubble's window; a failed one throws ChannelError.
template <class Request>
QCoro::Task<void> send(platform::MultiWindow* windows, QString window, Message<Request, NoReply> message, Request request) {
  const QString name = message.name.toQString();
  const platform::MethodResult result = co_await windows->call(window, name, message.request.encode(request));
  replyValue(result, window, name);
}

}  // namespace

ScreenshotBubbleWindowHost::ScreenshotBubbleWindowHost(Dependencies dependencies, QObject* parent)
    : QObject(parent), d_(std::move(dependencies)) {
  chain_.setFailureHandler([](std::exception_ptr error) {
    common::debugLog("screenshot-bubble", QStringLiteral("sync failed: ") + common::exceptionText(error));
  });
}

ScreenshotBubbleWindowHost::~ScreenshotBubbleWindowHost() = default;

void ScreenshotBubbleWindowHost::hideNow() {
  if (window_) {
    const QString window = *window_;
    QPointer<ScreenshotBubbleWindowHost> self(this);
    d_.windows->invokeMethod(window, kScreenshotBubbleHideMessage.name.toQString(), kScreenshotBubbleHideMessage.request.encode({}),
                             [self, window](const platform::MethodResult& result) {
                               if (self && !result.isSuccess()) (void)self->d_.windows->hide(window);
                             });
  }
  presented_ = false;
}

void ScreenshotBubbleWindowHost::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) dismissed_ = false;
}

QCoro::Task<void> ScreenshotBubbleWindowHost::synchronise() {
  QPointer<ScreenshotBubbleWindowHost> self(this);
  // Built before the wait: this compiler mishandles temporaries converted inside a co_await.
  common::SerialQueue::Job step = [self]() -> QCoro::Task<void> {
    if (!self) co_return;
    try {
      co_await self->decide();
    } catch (const std::exception& e) {
      if (self) common::debugLog("screenshot-bubble", QStringLiteral("sync failed: ") + QString::fromUtf8(e.what()));
    }
  };
  co_await chain_.run(std::move(step));
}

QCoro::Task<void> ScreenshotBubbleWindowHost::decide() {
  if (!coordinator_ || !coordinator_->initialized()) co_return;
  QPointer<ScreenshotBubbleWindowHost> self(this);
  bool hide = !enabled_ || dismissed_;
  if (!hide) hide = co_await coordinator_->toolWindowsHideScreenshotBubble();
  if (!self) co_return;
  if (hide) {
    hideNow();
    co_return;
  }
  const QString window = co_await ensureWindow();
  if (!self) co_return;
  QCoro::Task<void> presenting = send(d_.windows, window, kScreenshotBubblePresentMessage, NoPayload{});
  co_await std::move(presenting);
  if (self) presented_ = true;
}

QCoro::Task<QString> ScreenshotBubbleWindowHost::ensureWindow() {
  // Copies first: this compiler moves from a co_return operand that is not a local.
  if (window_) {
    QString existing = *window_;
    co_return existing;
  }
  std::shared_ptr<Creation> creation = creation_;
  if (!creation) {
    creation = std::make_shared<Creation>();
    creation_ = creation;
    QPointer<ScreenshotBubbleWindowHost> self(this);
    try {
      creation->window = co_await createWindow();
    } catch (...) {
      creation->failure = std::current_exception();
    }
    if (self && creation_ == creation) creation_.reset();
    creation->done.set();
  }
  co_await creation->done.wait();
  if (creation->failure) std::rethrow_exception(creation->failure);
  QString created = creation->window;
  co_return created;
}

QCoro::Task<QString> ScreenshotBubbleWindowHost::createWindow() {
  QPointer<ScreenshotBubbleWindowHost> self(this);
  auto ready = std::make_shared<common::AsyncEvent>();
  ready_ = ready;
  std::exception_ptr failure;
  QString window;
  try {
    const ScreenshotBubbleLaunchArgs args{d_.windows->windowId(), config_};
    const auto created = d_.windows->createWindow(args.encode(), true);
    if (!created) throw StateError(QStringLiteral("Screenshot bubble could not start: ") + created.error().message);
    window = *created;
    window_ = window;
    QCoro::Task<void> readyWait = [](common::AsyncEvent event) -> QCoro::Task<void> { co_await event.wait(); }(*ready);
    co_await common::withTimeout(std::move(readyWait), d_.readyTimeout, *d_.clock);
    if (!self) throw StateError(QStringLiteral("the bubble's host is gone"));
    // The configuration may have changed while the bubble started.
    QCoro::Task<void> configuring = send(d_.windows, window, kScreenshotBubbleConfigChangedMessage, ScreenshotBubbleConfigChange{config_});
    co_await std::move(configuring);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) std::rethrow_exception(failure ? failure : std::make_exception_ptr(StateError(QStringLiteral("the bubble's host is gone"))));
  if (ready_ == ready) ready_.reset();
  if (failure) {
    // Forgotten, not destroyed: the next decision that wants the bubble starts a new one.
    if (window_ == window) window_.reset();
    std::rethrow_exception(failure);
  }
  co_return window;
}

void ScreenshotBubbleWindowHost::handleReady() {
  if (ready_ && !ready_->isSet()) ready_->set();
}

QCoro::Task<void> ScreenshotBubbleWindowHost::setConfig(ScreenshotBubbleConfig config) {
  config_ = std::move(config);
  if (!window_) co_return;
  const QString window = *window_;
  try {
    QCoro::Task<void> configuring = send(d_.windows, window, kScreenshotBubbleConfigChangedMessage, ScreenshotBubbleConfigChange{config_});
    co_await std::move(configuring);
  } catch (const std::exception& e) {
    common::debugLog("screenshot-bubble", QStringLiteral("config sync failed: ") + QString::fromUtf8(e.what()));
  }
}

void ScreenshotBubbleWindowHost::dispose() {
  if (window_) {
    const QString window = *window_;
    QPointer<ScreenshotBubbleWindowHost> self(this);
    d_.windows->invokeMethod(window, kScreenshotBubbleDestroyMessage.name.toQString(), kScreenshotBubbleDestroyMessage.request.encode({}),
                             [self, window](const platform::MethodResult& result) {
                               if (self && !result.isSuccess()) (void)self->d_.windows->hide(window);
                             });
  }
  enabled_ = false;
  dismissed_ = false;
  presented_ = false;
  window_.reset();
  creation_.reset();
  ready_.reset();
}

}  // namespace app
