#include "app/core/agent/visual/ai_agent_visual_ocr.h"

#include <QImageReader>

#include <stdexcept>
#include <utility>

#include "app/core/ocr/local/ocr_model_catalog.h"
#include "app/core/foundation/values/tool_input.h"
#include "app/core/tool_windows/coordinator/tool_window_input_file_messages.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/messaging/message_line.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "common/async_event.h"
#include "common/timeout.h"
#include "common/exception_text.h"
#include "common/log.h"

namespace app {

using common::Json;

AiAgentVisualOcrHub::AiAgentVisualOcrHub(std::chrono::milliseconds waitLimit, common::DelayScheduler* timers)
    : AiAgentRequestHub({"已有一个可视化 OCR 任务正在等待结果", "可视化 OCR 任务已被新的任务替换", "没有正在等待结果的可视化 OCR 任务",
                         "可视化 OCR 任务已取消", "等待可视化 OCR 结果超时（135 秒）", "a visual OCR result"},
                        AiAgentSlotRetention::untilWaitEnds, waitLimit, timers) {}

QCoro::Task<void> AiAgentWindowVisualOcr::openTab(QString imagePath, QString pipelineId, QString requestId) {
  // The agent names the path: the main window's rule vets it before anything reads it, and the
  // resolved path is what is opened and sent on. Its own parts are copied: it may go meanwhile.
  const Invoke invoke = invokeMain_;
  const std::chrono::milliseconds openLimit = openLimit_;
  std::optional<QString> vetted;
  std::optional<QString> refusedInput;
  try {
    vetted = co_await vetInputFile(invoke, imagePath);
  } catch (const ChannelError& e) {
    if (e.code() != QLatin1String("inputMissing")) refusedInput = e.code();
  }
  if (refusedInput) throw std::runtime_error("OCR 原图不可读取：" + refusedInput->toStdString());
  if (!vetted) throw std::runtime_error("OCR 原图无法解码");
  imagePath = *vetted;
  QImageReader reader(imagePath);
  const QImage image = reader.read();
  if (image.isNull()) throw std::runtime_error("OCR 原图无法解码");
  Json module = {{"agentRequestId", requestId.toStdString()}, {"pipelineId", pipelineId.toStdString()}};
  // A named pipeline also chooses the tab's model; "default" keeps the tab's own choice.
  if (pipelineId != QLatin1String("default")) module["modelId"] = OcrModelCatalog::selectionIdFor(pipelineId).toStdString();
  const ToolTransfer transfer = ToolTransferCodec::fromCapture(
      DesktopWindowKind::ocr, imagePath, image.width(), image.height(),
      {.sourceLabel = QString::fromUtf8("Work 可视化 OCR"), .modulePayload = module});
  ToolWindowOpenTargetReply reply;
  std::optional<QString> refusedCode;
  try {
    QCoro::Task<ToolWindowOpenTargetReply> opening =
        MessageLine(invoke, DesktopWindowKind::ocr).send(kToolWindowOpenTargetMessage, ToolWindowOpenTargetRequest{transfer});
    reply = co_await common::withTimeout(std::move(opening), openLimit);
  } catch (const ChannelError& e) {
    refusedCode = e.code();
  }
  // The main window answering with an error refuses the tab as a refusal with a reason does.
  if (refusedCode) throw std::runtime_error("OCR 界面启动失败：" + refusedCode->toStdString());
  if (reply.refusal) throw std::runtime_error("OCR 界面启动失败：" + reply.refusal->toStdString());
}

QCoro::Task<AiAgentWindowAnswer> AiAgentWindowVisualOcr::recognize(QString imagePath, QString pipelineId, QString requestId) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  activeRequestId_ = requestId;
  hub_.begin(requestId);
  // The wait starts before the tab opens: a result from this engine's own tab may come first.
  QCoro::Task<AiAgentWindowAnswer> result = hub_.wait(requestId);
  std::exception_ptr openFailure;
  try {
    co_await openTab(imagePath, pipelineId, requestId);
  } catch (...) {
    openFailure = std::current_exception();
  }
  if (openFailure && !alive.alive()) std::rethrow_exception(openFailure);
  if (!alive.alive()) throw ChannelError::windowClosed();
  if (openFailure) {
    // A refused or failed open ends the wait at once instead of after its limit.
    try {
      std::rethrow_exception(openFailure);
    } catch (const std::exception& e) {
      hub_.fail(requestId, QString::fromUtf8(e.what()));
    }
    try {
      co_await std::move(result);
    } catch (...) {
      // The open's own failure is the one passed on; this one only ends the wait.
      common::debugLog("ai-agent", QStringLiteral("visual OCR wait ended: ") +
                                       common::exceptionText(std::current_exception()));
    }
    if (alive.alive() && activeRequestId_ == requestId) activeRequestId_.reset();
    std::rethrow_exception(openFailure);
  }
  AiAgentWindowAnswer value;
  std::exception_ptr waitFailure;
  try {
    value = co_await std::move(result);
  } catch (...) {
    waitFailure = std::current_exception();
  }
  if (alive.alive() && activeRequestId_ == requestId) activeRequestId_.reset();
  if (waitFailure) throw AiAgentVisualOcrFailure(common::exceptionText(waitFailure));
  co_return value;
}

}  // namespace app
