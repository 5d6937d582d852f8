#pragma once

#include <QString>

#include <functional>
#include <optional>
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
  // Files tool windows name: those the user picked in their own dialogs join the main window's
  // input rule; a path a tool window is about to open is vetted by that rule (the resolved path).
  Hook<void, std::vector<QString>> inputFilesChosenHandler;
  Hook<QString, QString> inputFileVetHandler;
  Hook<ToolTransfer, QString> historyTransferBuilder;
  Hook<HistoryQueryResult, HistoryQuery> historyQueryHandler;
  Hook<void, std::vector<QString>> historyDeleteHandler;
  Hook<void> historyClearHandler;
  Hook<void> historySettingsHandler;
  Hook<HistoryRecord, common::Json> historySaveHandler;
  Hook<void> semanticRebuildHandler;
  Hook<void> semanticRetryHandler;
  Hook<void> semanticCancelHandler;

  // Local OCR. Download, cancel and retry start a background action and return at once.
  Hook<common::Json, common::Json> ocrRecognizeHandler;  // payload -> result map
  Hook<void, QString> ocrCancelHandler;                  // request id
  Hook<common::Json> ocrPipelinesHandler;                // a list
  Hook<common::Json> ocrModelsStatusSource;              // a list of model rows
  Hook<void, QString> ocrModelDownloadHandler;           // pipeline id
  Hook<void, QString> ocrModelCancelHandler;
  Hook<void, QString> ocrModelRetryHandler;
  Hook<void, QString> ocrModelUninstallHandler;  // completes when uninstalled
  Hook<void, QString> ocrModelSelectHandler;     // selection id

  // Local translation.
  Hook<common::Json, common::Json> translateHandler;
  Hook<common::Json, common::Json> translationPrewarmHandler;
  Hook<common::Json, common::Json> translationPrefetchHandler;
  // One event of the translation timing ledger (request id, event, fields); not waited for.
  std::function<void(QString, QString, common::Json)> translationEventRecorder;
  Hook<void, QString, common::Json> translationRenderedRecorder;  // request id, evidence
  Hook<void, QString> translationCancelHandler;
  Hook<common::Json, std::optional<QString>> translationPairsHandler;  // profile -> list
  Hook<common::Json> translationPairsStatusSource;
  Hook<common::Json> translationProfilesStatusSource;
  Hook<common::Json> translationModelsStatusSource;
  Hook<void, QString> translationModelDownloadHandler;  // model id
  Hook<void, QString> translationModelCancelHandler;
  Hook<void, QString> translationModelRetryHandler;
  Hook<void, QString> translationModelUninstallHandler;

  // Conversations of the AI chat and its provider catalog (without keys).
  Hook<common::Json> aiChatLoadHandler;  // a list of conversation maps
  Hook<void, common::Json> aiChatSaveHandler;
  Hook<void, QString> aiChatDeleteHandler;
  Hook<common::Json> aiChatConfigHandler;
};

}  // namespace app
