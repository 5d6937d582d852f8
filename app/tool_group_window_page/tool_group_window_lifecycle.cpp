// Start-up of a group window: its channel, its window, its first frame, and the ready report;
// a failed start reports its stage and the window destroys itself.
#include <QLoggingCategory>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include "app/core/tool_windows/coordinator/tool_window_call_channel.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_appearance_messages.h"
#include "app/core/tool_windows/groups/tool_window_descriptor.h"
#include "app/core/tool_windows/groups/tool_window_geometry.h"
#include "app/core/tool_windows/groups/tool_window_group_messages.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "app/tool_group_window_page/tool_group_window_page.h"
#include "common/async_event.h"
#include "common/log.h"
#include "common/timeout.h"
#include "platform/plugins/multi_window/multi_window.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {

using common::Json;

namespace {

// The first framework error reported while installed; every message still reaches the kept handler.
class FrameworkErrorRecorder {
 public:
  FrameworkErrorRecorder() {
    current_ = this;
    previous_ = qInstallMessageHandler(&FrameworkErrorRecorder::handle);
  }
  ~FrameworkErrorRecorder() {
    qInstallMessageHandler(previous_);
    current_ = nullptr;
  }
  bool failed() const { return failed_; }

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (current_ && (type == QtCriticalMsg || type == QtFatalMsg)) current_->failed_ = true;
    if (current_ && current_->previous_) current_->previous_(type, context, message);
  }

  static inline FrameworkErrorRecorder* current_ = nullptr;
  QtMessageHandler previous_ = nullptr;
  bool failed_ = false;
};

QSizeF fitted(QSizeF size, QSizeF minimum, const QRect& workArea) {
  return fitToolWindowSizeToWorkArea(size, minimum, QSizeF(workArea.size()));
}

}  // namespace

void ToolGroupWindowPage::watchWindowEvents() {
  platform::WindowManager* wm = d_.windowManager;
  if (!wm) return;
  connect(wm, &platform::WindowManager::moving, this, [this] {
    if (initialized_ && moving_) queueReportBounds();
  });
  connect(wm, &platform::WindowManager::moved, this, [this] {
    if (initialized_) queueReportBounds(true, moving_);
  });
  connect(wm, &platform::WindowManager::resized, this, [this] {
    if (initialized_) queueReportBounds(true);
  });
  connect(wm, &platform::WindowManager::closeRequested, this, [this] { start(hideAndNotifyMain(), "hide"); });
}

QCoro::Task<void> ToolGroupWindowPage::initializeWindowLifecycle() {
  const auto alive = alive_;
  QString stage = QString::fromUtf8("bindChannel");
  // Nothing with a destructor lives inside the try block: the compiler destroys such locals twice
  // after a suspension there.
  try {
    co_await runStartup(stage);
  } catch (const std::exception& e) {
    if (*alive) {
      common::debugLog("tool-group", QString::fromUtf8("initialization failed at %1: %2").arg(stage, QString::fromUtf8(e.what())));
      markInitializationFailed();
    }
  }
  if (!*alive || phase_ != ToolWindowPhase::failed) co_return;
  co_await reportInitializationFailure(stage);
  if (!*alive) co_return;
  co_await destroyFailedWindow();
}

QCoro::Task<void> ToolGroupWindowPage::runStartup(QString& stage) {
  const auto alive = alive_;
  if (!d_.windows || !d_.windowManager) throw std::runtime_error("the engine has no window facility");
  QPointer<ToolGroupWindowPage> self(this);
  d_.windows->setMethodHandler([self](const platform::MethodCall& call, platform::MethodReply reply) {
    if (!self) return reply.error(QString::fromUtf8("WINDOW_NO_REPLY"), QString::fromUtf8("the group window is gone"));
    answerCall(self->handleMainMessage(call.method, call.arguments), std::move(reply));
  });

  stage = QString::fromUtf8("configureWindow");
  co_await configureWindow();
  if (!*alive) co_return;

  stage = QString::fromUtf8("firstFrame");
  co_await renderFirstFrame([this] { return applyLaunchState(); });
  if (!*alive) co_return;
  QCoro::Task<NoReply> telling = mainLine().send(kToolWindowGroupReadyMessage, ToolWindowGroupReadyReport{group_}, QString());
  co_await std::move(telling);
}

QCoro::Task<void> ToolGroupWindowPage::applyLaunchState() {
  buildTabs();  // should its own turn not have come yet: the tab's page hears of the transfer
  const Json& payload = launch_.payload;
  applyToolWindowAppearanceJson(*d_.appearance, payload.value("appearance", Json()));
  restoreSnapshots(payload.value("snapshots", Json()));
  const Json transfer = payload.contains("transfer") ? payload["transfer"] : payload;
  if (auto parsed = toolTransferFromJson(transfer)) co_await applyTransfer(std::move(*parsed));
  markInitialized();
}

QCoro::Task<void> ToolGroupWindowPage::runNow(std::function<void()> change) {
  change();
  co_return;
}

QCoro::Task<void> ToolGroupWindowPage::configureWindow() {
  const QSizeF minimumSize = minimumSizeFor(group_);
  const QSizeF maximumSize = maximumSizeFor(group_);
  const QSizeF size = clampSizeFor(group_, group_.bounds().size());
  const QRectF requested(group_.bounds().topLeft(), size);
  const platform::Display display = displayFor(requested, group_.displayId());
  const QRect work = display.workArea.isEmpty() ? display.bounds : display.workArea;
  const QSizeF fittedSize = fitted(size, minimumSize, work);
  const QRectF bounds = clampToolWindowBoundsToWorkArea(QRectF(group_.bounds().topLeft(), fittedSize), QRectF(work));
  const QSizeF minimum = fitted(minimumSize, minimumSize, work);
  const ToolWindowDescriptor& descriptor = ToolWindowDescriptor::of(group_.activeTab().kind);

  platform::WindowOptions options;
  options.size = fittedSize.toSize();
  options.minimumSize = minimum.toSize();
  options.maximumSize = maximumSize.toSize();
  options.alwaysOnTop = group_.pinned();
  options.transparentBackground = true;
  options.backgroundColor = QColor(0, 0, 0, 0);
  options.skipTaskbar = false;
  options.title = descriptor.title.isEmpty() ? QString::fromUtf8("Orlisk") : descriptor.title;
  options.titleBarHidden = true;
  const auto alive = alive_;
  co_await d_.windowManager->waitUntilReadyToShow(options);
  if (!*alive) co_return;  // the engine went with its window
  d_.windowManager->setBounds(bounds.toRect());
  d_.windowManager->setAlwaysOnTop(group_.pinned());
  d_.windowManager->setPreventClose(true);
  group_ = group_.copyWith({.bounds = bounds, .displayId = display.id});
}

QCoro::Task<void> ToolGroupWindowPage::renderFirstFrame(std::function<QCoro::Task<void>()> mutation) {
  FrameworkErrorRecorder errors;
  co_await mutation();
  co_await waitForRenderedFrame();
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  if (errors.failed()) throw std::runtime_error("TOOL_WINDOW_FIRST_FRAME_FAILED");
}

QCoro::Task<void> ToolGroupWindowPage::waitForRenderedFrame() {
  common::AsyncEvent rendered;
  d_.afterNextFrame([rendered] { rendered.set(); });
  co_await common::withTimeout([](common::AsyncEvent e) -> QCoro::Task<void> { co_await e.wait(); }(rendered), d_.frameWait);
}

QCoro::Task<void> ToolGroupWindowPage::reportInitializationFailure(QString stage) {
  ToolWindowGroupInitFailure failure{group_.id(), std::move(stage), QStringLiteral("TOOL_WINDOW_INITIALIZATION_FAILED")};
  try {
    QCoro::Task<NoReply> telling = mainLine().send(kToolWindowGroupInitFailedMessage, std::move(failure), QString());
    co_await std::move(telling);
  } catch (const std::exception&) {
    // The window goes either way.
  }
}

QCoro::Task<void> ToolGroupWindowPage::destroyFailedWindow() {
  if (d_.windowManager) {
    d_.windowManager->hide();
    d_.windowManager->setPreventClose(false);
  }
  co_await destroyWithRetry();
}

QCoro::Task<void> ToolGroupWindowPage::destroyWithRetry() {
  const auto alive = alive_;
  platform::MultiWindow* windows = d_.windows;
  for (const std::chrono::milliseconds pause : d_.destroyPauses) {
    if (pause.count() > 0) co_await QCoro::sleepFor(pause);
    if (!*alive) co_return;  // the engine went with its window
    const common::Expected<void> destroyed = windows ? windows->destroy(windows->windowId()) : common::Expected<void>();
    if (windows && destroyed) co_return;
    common::debugLog("tool-group", QString::fromUtf8("destroy failed: ") + (windows ? destroyed.error().message : QString::fromUtf8("no window")));
  }
}

void ToolGroupWindowPage::markInitialized() {
  initialized_ = true;
  phase_ = ToolWindowPhase::idle;
  rebuild();
}

void ToolGroupWindowPage::markInitializationFailed() {
  phase_ = ToolWindowPhase::failed;
  rebuild();
}

}  // namespace app
