// The tool-window coordinator's service hooks that the root state installs during its start-up
// order: capture starts, the bubble's image selection, the open-target hook, the history settings
// page and the history service.
#include <QPointer>

#include "app/app/router/app_router.h"
#include "app/app/tolvane_app_state.h"
#include "app/core/history/history_save_request_handler.h"
#include "app/core/history/history_service.h"
#include "app/core/storage/prefs.h"
#include "app/core/window/channel_error.h"
#include "app/features/history/history_record_launcher.h"
#include "common/exception_text.h"
#include "common/log.h"

namespace app {
namespace {

// A hook that outlives the root state has nothing to serve.
[[noreturn]] void stateGone() { throw std::runtime_error("the main window's state is gone"); }

// The launcher rides in the frame, so it lives until the transfer is built.
QCoro::Task<ToolTransfer> buildWith(std::shared_ptr<HistoryRecordLauncher> launcher, QString recordId) {
  co_return co_await launcher->buildTransfer(recordId);
}

}  // namespace

void TolvaneAppState::installToolWindowCaptureHook() {
  ToolWindowServiceHooks& hooks = d_.services->coordinator().serviceHooks();
  hooks.captureRequestHandler = [self = QPointer<TolvaneAppState>(this)](DesktopWindowKind) -> QCoro::Task<bool> {
    if (!self) co_return false;
    co_return co_await self->d_.services->capture().start(CaptureOrigin::toolWindow);
  };
}

void TolvaneAppState::installWindowHooks() {
  ToolWindowServiceHooks& hooks = d_.services->coordinator().serviceHooks();
  QPointer<TolvaneAppState> self(this);
  hooks.bubbleCaptureHandler = [self]() -> QCoro::Task<bool> {
    if (!self) co_return false;
    co_return co_await self->d_.services->capture().start(CaptureOrigin::screenshotBubble);
  };
  hooks.bubbleImageHandler = [self]() -> QCoro::Task<void> {
    if (!self) co_return;
    // A refused file goes back to the bubble, which shows the notice; any other failure ends here, in the log.
    try {
      co_await self->servicesReady_.wait();
      if (!self) co_return;
      co_await self->d_.services->selectImageFromScreenshotBubble();
    } catch (const ChannelError& refused) {
      common::debugLog("screenshot-bubble", QStringLiteral("image selection failed: ") + refused.message());
      throw;
    } catch (...) {
      common::debugLog("screenshot-bubble", QStringLiteral("image selection failed: ") +
                                                common::exceptionText(std::current_exception()));
    }
  };
  hooks.openTargetHandler = [self](ToolTransfer transfer) -> QCoro::Task<void> {
    if (!self) stateGone();
    common::Json payload = {{"transfer", transfer.toJson()}};
    co_await self->d_.services->coordinator().showTool(transfer.target, std::move(payload));
  };
}

void TolvaneAppState::installHistoryHooks() {
  ToolWindowServiceHooks& hooks = d_.services->coordinator().serviceHooks();
  QPointer<TolvaneAppState> self(this);
  hooks.historySettingsHandler = [self]() -> QCoro::Task<void> {
    if (!self) co_return;
    if (self->d_.router) self->d_.router->go(QStringLiteral("/settings/capture"));
    self->showMainWindow();
  };
  HistoryService* history = d_.services->history();
  if (!history) return;  // no history in this run: its messages answer "unavailable"
  ToolWindowCoordinatorPort* coordinator = &d_.services->coordinator();
  // Each change is announced to the history windows once the service has made it.
  auto thenBroadcast = [coordinator](std::function<QCoro::Task<void>()> change) {
    return [coordinator, change = std::move(change)]() -> QCoro::Task<void> {
      co_await change();
      co_await coordinator->broadcastHistoryChanged(std::nullopt);
    };
  };
  hooks.historyQueryHandler = [history](HistoryQuery query) { return history->query(query); };
  hooks.historyDeleteHandler = [history, coordinator](std::vector<QString> ids) -> QCoro::Task<void> {
    co_await history->deleteRecords(ids);
    co_await coordinator->broadcastHistoryChanged(std::nullopt);
  };
  hooks.historyClearHandler = thenBroadcast([history] { return history->clearAll(); });
  hooks.semanticRebuildHandler = thenBroadcast([history] { return history->rebuildSemanticIndex(); });
  hooks.semanticRetryHandler = thenBroadcast([history] { return history->retrySemanticIndex(); });
  hooks.semanticCancelHandler = thenBroadcast([history] { return history->cancelSemanticIndex(); });
  hooks.historyTransferBuilder = [launcher = std::make_shared<HistoryRecordLauncher>(*history)](QString recordId) {
    return buildWith(launcher, std::move(recordId));
  };
}

void TolvaneAppState::installHistorySaveHook() {
  HistoryService* history = d_.services->history();
  if (!history) return;
  ToolWindowCoordinatorPort* coordinator = &d_.services->coordinator();
  historySave_ = std::make_unique<HistorySaveRequestHandler>(*history, *d_.prefs, [coordinator](const std::optional<HistoryRecord>& record) {
    coordinator->broadcastHistoryChanged(record);
  });
  d_.services->coordinator().serviceHooks().historySaveHandler = [handler = historySave_.get()](common::Json payload) {
    return handler->save(std::move(payload));
  };
}

}  // namespace app
