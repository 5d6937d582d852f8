#include "app/core/agent/visual/ai_agent_tool_services.h"

#include <QImageReader>

#include <stdexcept>

#include "app/core/agent/agent_messages.h"
#include "app/core/foundation/messaging/message_line.h"
#include "app/core/history/history_color_search.h"
#include "app/core/foundation/values/tool_input.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/history/history_message_names.h"
#include "app/core/history/history_messages.h"
#include "app/core/tool_windows/global_color_pick_messages.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "common/exception_text.h"
#include "common/json_fields.h"
#include "common/uuid.h"

namespace app {

using common::Json;
using Kind = DesktopWindowKind;

namespace {

// Runs a step; its failure first goes to `fail` (the hub slot the agent waits on), then propagates.
template <class T>
QCoro::Task<T> failingSlot(QCoro::Task<T> step, std::function<void(const QString&)> fail) {
  std::optional<T> value;
  std::exception_ptr failure;
  try {
    value = co_await std::move(step);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    fail(common::exceptionText(failure));
    std::rethrow_exception(failure);
  }
  co_return std::move(*value);
}

std::optional<QString> given(const std::optional<QString>& text) {
  return text && !text->isEmpty() ? text : std::nullopt;
}

// A decoded image's size; none when the file cannot be decoded.
std::optional<QSize> decodedSize(const QString& path) {
  const QImage image = QImageReader(path).read();
  return image.isNull() ? std::nullopt : std::optional(image.size());
}

// The picture of a start's observation with what its decoder tells of it.
AiAgentDesktopObservation observationOf(const QString& path) {
  AiAgentDesktopObservation observation{path};
  QImageReader reader(path);
  observation.formatKnown = reader.canRead();
  if (!observation.formatKnown) return observation;
  const QImage image = reader.read();
  if (!image.isNull()) observation.size = image.size();
  return observation;
}

}  // namespace

QCoro::Task<QString> AiAgentToolServices::captureScreen() {
  const Invoke invoke = invokeMain_;
  TopologyReader readTopology = [invoke]() -> QCoro::Task<std::optional<CaptureDisplayTopology>> {
    QCoro::Task<CaptureDisplayTopologyReply> asking =
        MessageLine(invoke, Kind::aiChat).send(kToolWindowCaptureDisplayTopologyMessage, NoPayload{});
    CaptureDisplayTopologyReply reply = co_await std::move(asking);
    co_return std::move(reply.topology);
  };
  co_return co_await grab_(std::move(readTopology));
}

QCoro::Task<AiAgentDesktopObservation> AiAgentToolServices::startedWithScreen() {
  const QString path = co_await captureScreen();
  co_return observationOf(path);
}

QCoro::Task<AiAgentDesktopObservation> AiAgentToolServices::startInteractiveCapture() {
  // The tag names this window's capture, so that only its own confirmed region completes the wait.
  const QString tag = QStringLiteral("agent-capture-") + common::uuidV4();
  hubs_.capture.begin(tag);
  const common::Lifetime::Guard alive = lifetime_.guard();
  const auto start = [](AiAgentToolServices* self, common::Lifetime::Guard alive,
                        QString captureTag) -> QCoro::Task<AiAgentDesktopObservation> {
    QCoro::Task<ToolWindowCaptureReply> asking = MessageLine(self->invokeMain_, Kind::aiChat)
                                                     .send(kToolWindowRequestCaptureMessage,
                                                           ToolWindowCaptureRequest{.source = QStringLiteral("aiAgentVisualCapture"),
                                                                                    .requesterTag = captureTag});
    const ToolWindowCaptureReply reply = co_await std::move(asking);
    if (!alive.alive()) throw ChannelError::windowClosed();
    if (reply.accepted) co_return co_await self->startedWithScreen();
    throw std::runtime_error("截图界面启动失败：" + reply.reason.toStdString());
  };
  AiAgentVisualCaptureHub* hub = &hubs_.capture;
  std::function<void(const QString&)> failHub = [hub, alive](const QString& error) {
    if (alive.alive()) hub->fail(error);
  };
  QCoro::Task<AiAgentDesktopObservation> started = start(this, alive, tag);
  co_return co_await failingSlot(std::move(started), std::move(failHub));
}

QCoro::Task<AiAgentConfirmedCapture> AiAgentToolServices::waitInteractiveCapture() {
  const ToolTransfer transfer = co_await hubs_.capture.wait();
  if (!transfer.input || transfer.input->path.isEmpty()) throw std::runtime_error("截图确认没有返回有效选区图片");
  const ToolInput& input = *transfer.input;
  co_return AiAgentConfirmedCapture{input.path,
                                    input.width,
                                    input.height,
                                    toolInputKindName(input.kind),
                                    common::textOf(transfer.modulePayload, "originalPath"),
                                    common::textOf(transfer.modulePayload, "resultPath")};
}

QCoro::Task<AiAgentDesktopObservation> AiAgentToolServices::startColorPick() {
  hubs_.color.begin();
  const common::Lifetime::Guard alive = lifetime_.guard();
  const auto start = [](AiAgentToolServices* self, common::Lifetime::Guard alive) -> QCoro::Task<AiAgentDesktopObservation> {
    QCoro::Task<GlobalColorPickReply> asking = MessageLine(self->invokeMain_, Kind::aiChat)
                                                   .send(kColorPickerGlobalRequestedMessage,
                                                         GlobalColorPickRequest{QStringLiteral("aiAgentVisualColor")}, QString());
    const GlobalColorPickReply reply = co_await std::move(asking);
    if (!alive.alive()) throw ChannelError::windowClosed();
    // A refused pick would otherwise leave the agent waiting for a colour that never comes.
    if (!reply.readable) throw std::runtime_error("取色界面启动失败：badResponse");
    if (reply.refused()) {
      const QString why = reply.reason && !reply.reason->isEmpty() ? *reply.reason : QStringLiteral("unknown");
      throw std::runtime_error("取色界面启动失败：" + why.toStdString());
    }
    co_return co_await self->startedWithScreen();
  };
  AiAgentVisualColorHub* hub = &hubs_.color;
  std::function<void(const QString&)> failHub = [hub, alive](const QString& error) {
    if (alive.alive()) hub->fail(error);
  };
  QCoro::Task<AiAgentDesktopObservation> started = start(this, alive);
  co_return co_await failingSlot(std::move(started), std::move(failHub));
}

QCoro::Task<AiAgentWindowAnswer> AiAgentToolServices::waitColorPick() {
  co_return co_await hubs_.color.wait();
}

QCoro::Task<AiAgentWindowAnswer> AiAgentToolServices::translateVisually(AiAgentVisualTranslationRequest request) {
  const QString id = request.requestId;
  const common::Lifetime::Guard alive = lifetime_.guard();
  activeTranslationId_ = id;
  hubs_.translation.begin(id);
  const auto open = [](AiAgentToolServices* self, AiAgentVisualTranslationRequest r) -> QCoro::Task<ToolWindowOpenTargetReply> {
    const std::optional<QString> imagePath = given(r.imagePath);
    std::optional<QSize> size;
    if (imagePath && !(size = decodedSize(*imagePath))) throw std::runtime_error("翻译原图无法解码");
    Json module = {{"agentRequestId", r.requestId.toStdString()}, {"source", r.source.toStdString()}, {"target", r.target.toStdString()}};
    if (const auto model = given(r.modelId)) module["modelId"] = model->toStdString();
    if (const auto profile = given(r.profile)) module["profile"] = profile->toStdString();
    const ToolTransfer transfer = ToolTransferCodec::fromCapture(
        Kind::translation, imagePath, size ? std::optional<std::int64_t>(size->width()) : std::nullopt,
        size ? std::optional<std::int64_t>(size->height()) : std::nullopt,
        {.text = r.text, .sourceLabel = QStringLiteral("Work 可视化翻译"), .modulePayload = module});
    ToolWindowOpenTargetReply reply;
    std::optional<QString> errorCode;
    try {
      QCoro::Task<ToolWindowOpenTargetReply> opening = MessageLine(self->invokeMain_, Kind::translation)
                                                           .send(kToolWindowOpenTargetMessage, ToolWindowOpenTargetRequest{transfer});
      reply = co_await std::move(opening);
    } catch (const ChannelError& e) {
      errorCode = e.code();
    }
    // An open the main window answers with an error fails the wait at once, as a refusal does.
    if (errorCode) throw std::runtime_error("翻译界面启动失败：" + errorCode->toStdString());
    if (reply.refusal) throw std::runtime_error("翻译界面启动失败：" + reply.refusal->toStdString());
    co_return reply;
  };
  AiAgentVisualTranslationHub* hub = &hubs_.translation;
  std::function<void(const QString&)> failHub = [hub, id, alive](const QString& error) {
    if (alive.alive()) hub->fail(id, error);
  };
  QCoro::Task<ToolWindowOpenTargetReply> opened = open(this, std::move(request));
  AiAgentWindowAnswer value;
  std::exception_ptr failure;
  try {
    co_await failingSlot(std::move(opened), std::move(failHub));
    if (!alive.alive()) throw ChannelError::windowClosed();
    value = co_await hub->wait(id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.alive() && activeTranslationId_ == id) activeTranslationId_.reset();
  if (failure) std::rethrow_exception(failure);
  co_return value;
}

QCoro::Task<HistoryQueryResult> AiAgentToolServices::queryHistory(HistoryQuery query) {
  const MessageLine line(invokeMain_, Kind::history);
  QCoro::Task<HistoryQueryResult> searching = line.send(kHistorySearch, std::move(query));
  co_return co_await std::move(searching);
}

QCoro::Task<void> AiAgentToolServices::presentHistoryColor(QRgb argb) {
  HistoryQuery query;
  query.mode = HistorySearchMode::keyword;
  query.range = HistoryDateRange::all;
  query.kind = HistoryRecordKind::color;
  query.text = HistoryColorSearch::hexFor(argb);
  query.pageSize = 60;
  co_await queryHistory(std::move(query));
}

QCoro::Task<void> AiAgentToolServices::requestTaskCancel(std::optional<QString> ocrRequestId) {
  AgentCancelRequest request{.reason = QStringLiteral("user"),
                             .ocrRequestId = std::move(ocrRequestId),
                             .translationRequestId = activeTranslationId_};
  QCoro::Task<AgentCancelReply> cancelling = MessageLine(invokeMain_, Kind::aiChat).send(kAgentTaskCancel, std::move(request), QString());
  co_await std::move(cancelling);
}

}  // namespace app
