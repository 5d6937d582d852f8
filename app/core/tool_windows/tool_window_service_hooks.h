#pragma once

#include <QString>

#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/history/history_query.h"
#include "app/core/history/history_record.h"
#include "app/core/tool_windows/desktop_window_kind.h"
#include "app/core/tool_windows/screenshot_bubble_config.h"
#include "app/core/tool_windows/tool_input.h"
#include "common/json.h"

namespace app {

// The main window's services as the coordinator reaches them. The root state installs each one
// during its start-up order; one that is still empty makes its message answer "unavailable".
struct ToolWindowServiceHooks {
  template <class R, class... Args>
  using Hook = std::function<QCoro::Task<R>(Args...)>;

  Hook<bool, DesktopWindowKind> captureRequestHandler;  // true: the capture started
  Hook<void> hotkeyCaptureHandler;
  Hook<bool> bubbleCaptureHandler;
  Hook<void> bubbleImageHandler;
  Hook<void> bubbleRestoreHandler;
  Hook<void, ScreenshotBubbleAction> bubbleActionHandler;
  Hook<void, DesktopWindowKind> globalColorPickHandler;
  Hook<void, common::Json> agentTaskCancelHandler;
  Hook<void, ToolTransfer> openTargetHandler;
  Hook<ToolTransfer, QString> historyTransferBuilder;
  Hook<HistoryQueryResult, HistoryQuery> historyQueryHandler;
  Hook<void, std::vector<QString>> historyDeleteHandler;
  Hook<void> historyClearHandler;
  Hook<void> historySettingsHandler;
  Hook<HistoryRecord, common::Json> historySaveHandler;
  Hook<common::Json, common::Json> ocrRecognizeHandler;  // payload -> the service's reply map
  Hook<void, QString> ocrCancelHandler;                   // request id
  Hook<common::Json> ocrPipelinesHandler;                 // -> list
  Hook<common::Json> ocrModelsStatusSource;               // -> list of model cards
  Hook<void, QString> ocrModelDownloadHandler;            // pipeline id; returns at once
  Hook<void, QString> ocrModelCancelHandler;
  Hook<void, QString> ocrModelRetryHandler;
  Hook<void, QString> ocrModelUninstallHandler;           // completes when uninstalled
  Hook<void, QString> ocrModelSelectHandler;              // selection id
  Hook<void> semanticRebuildHandler;
  Hook<void> semanticRetryHandler;
  Hook<void> semanticCancelHandler;
};

}  // namespace app
