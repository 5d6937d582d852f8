// What the root state registers with the tool-window coordinator during its start-up order: the
// capture starts, the bubble's image choice, the open-target message, the history settings page
// and the history service's messages.
#include <QPointer>

#include "app/app/router/app_router.h"
#include "app/app/tolvane_app_state.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/history/history_message_names.h"
#include "app/core/history/history_messages.h"
#include "app/core/history/history_save_request_handler.h"
#include "app/core/history/history_service.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "app/features/history/history_open_messages.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/exception_text.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

// A message that outlives the root state has nothing to serve.
[[noreturn]] void stateGone() { throw std::runtime_error("the main window's state is gone"); }

}  // namespace

void TolvaneAppState::installToolWindowCaptureHook() {
  QPointer<TolvaneAppState> self(this);
  ToolWindowCoordinatorPort::CaptureStarters starters;
  starters.toolWindow = [self](DesktopWindowKind) -> QCoro::Task<bool> {
    if (!self) co_return false;
    co_return co_await self->d_.services->capture().start(CaptureOrigin::toolWindow);
  };
  starters.bubble = [self]() -> QCoro::Task<bool> {
    if (!self) co_return false;
    co_return co_await self->d_.services->capture().start(CaptureOrigin::screenshotBubble);
  };
  d_.services->coordinator().setCaptureStarters(std::move(starters));
}

void TolvaneAppState::registerWindowMessages() {
  ToolWindowCoordinatorPort& coordinator = d_.services->coordinator();
  QPointer<TolvaneAppState> self(this);
  coordinator.bubbleMessages().add(kScreenshotBubbleImageRequestedMessage, [self]() -> QCoro::Task<void> {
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
      common::debugLog("screenshot-bubble",
                       QStringLiteral("image selection failed: ") + common::exceptionText(std::current_exception()));
    }
  });
  coordinator.messages().add(
      kToolWindowOpenTargetMessage,
      [self](ToolWindowOpenTargetRequest request) -> QCoro::Task<ToolWindowOpenTargetReply> {
        if (!self) stateGone();
        Json payload = {{"transfer", toJson(request.transfer)}};
        co_await self->d_.services->coordinator().showTool(request.transfer.target, std::move(payload));
        co_return ToolWindowOpenTargetReply{};
      },
      &ToolWindowCoordinator::requireToolTransfer);
  // A tool window's way into the main window's settings: the history's lands on the general page,
  // the chat's (nothing set up yet) on the AI providers.
  for (const auto& [message, path] : {std::pair{kHistorySettings, "/settings/capture"},
                                      std::pair{kAiChatSettings, "/settings/ai"}}) {
    coordinator.messages().add(message, [self, path = QString::fromLatin1(path)]() -> QCoro::Task<SettingsOpened> {
      if (self) {
        if (self->d_.router) self->d_.router->go(path);
        self->showMainWindow();
      }
      co_return SettingsOpened{};
    });
  }
}

void TolvaneAppState::registerHistoryMessages() {
  HistoryService* history = d_.services->history();
  if (!history) return;  // no history in this run: its messages keep their "unavailable" answers
  ToolWindowCoordinatorPort* coordinator = &d_.services->coordinator();
  app::registerHistoryMessages(coordinator->messages(), *history, [coordinator](std::optional<HistoryRecord> record) {
    return coordinator->broadcastHistoryChanged(std::move(record));
  });
  registerHistoryOpenMessages(coordinator->messages(), *history);
}

void TolvaneAppState::registerHistorySaveMessage() {
  HistoryService* history = d_.services->history();
  if (!history) return;
  ToolWindowCoordinatorPort* coordinator = &d_.services->coordinator();
  historySave_ = std::make_unique<HistorySaveRequestHandler>(
      *history, *d_.prefs,
      [coordinator](const std::optional<HistoryRecord>& record) { coordinator->broadcastHistoryChanged(record); });
  app::registerHistorySaveMessage(coordinator->messages(), *historySave_);
}

}  // namespace app
