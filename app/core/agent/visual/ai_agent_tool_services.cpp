#include "app/core/agent/visual/ai_agent_tool_services.h"

#include <QImageReader>

#include <stdexcept>

#include "app/core/agent/agent_message_names.h"
#include "app/core/annotation/annotation_message_names.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/history/history_color_search.h"
#include "app/core/foundation/values/tool_input.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/history/history_message_names.h"
#include "app/core/tool_windows/tool_windows_message_names.h"
#include "app/core/history/history_record_messages.h"
#include "common/exception_text.h"
#include "common/json_fields.h"
#include "common/uuid.h"

namespace app {

using common::Json;
using Kind = DesktopWindowKind;

namespace {

// Runs a step; its failure first goes to `fail` (the hub slot the agent waits on), then propagates.
QCoro::Task<Json> failingSlot(QCoro::Task<Json> step, std::function<void(const QString&)> fail) {
  Json value;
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
  co_return value;
}

std::optional<QString> given(const std::optional<QString>& text) {
  return text && !text->isEmpty() ? text : std::nullopt;
}

// The reason a map reply refused with, when it refused: its "reason" text, else "unknown".
std::optional<std::string> refusal(const Json& reply) {
  if (!reply.is_object()) return std::nullopt;
  const auto accepted = reply.find("accepted");
  if (accepted == reply.end() || *accepted != false) return std::nullopt;
  const Json reason = reply.value("reason", Json());
  return reason.is_string() && !reason.get<std::string>().empty() ? reason.get<std::string>() : "unknown";
}

// A decoded image's size; none when the file cannot be decoded.
std::optional<QSize> decodedSize(const QString& path) {
  const QImage image = QImageReader(path).read();
  return image.isNull() ? std::nullopt : std::optional(image.size());
}

// The size entries of a start's reply: both sizes, null sizes when no decoder knows the file,
// nothing when decoding it fails.
Json imageSizeOf(const QString& path) {
  QImageReader reader(path);
  if (!reader.canRead()) return {{"width", nullptr}, {"height", nullptr}};
  const QImage image = reader.read();
  if (image.isNull()) return Json::object();
  return {{"width", image.width()}, {"height", image.height()}};
}

}  // namespace

QCoro::Task<QString> AiAgentToolServices::captureScreen() {
  const Invoke invoke = invokeMain_;
  TopologyReader readTopology = [invoke]() -> QCoro::Task<std::optional<Json>> {
    Json reply = co_await invoke(Kind::aiChat, kToolWindowCaptureDisplayTopologyRequested, Json::object());
    co_return reply;
  };
  co_return co_await grab_(std::move(readTopology));
}

QCoro::Task<Json> AiAgentToolServices::startedWithScreen() {
  const QString path = co_await captureScreen();
  Json started = {{"ok", true}, {"started", true}, {"path", path.toStdString()}, {"format", "png"}};
  started.update(imageSizeOf(path));
  co_return started;
}

QCoro::Task<Json> AiAgentToolServices::startInteractiveCapture() {
  // The tag names this window's capture, so that only its own confirmed region completes the wait.
  const QString tag = QStringLiteral("agent-capture-") + common::uuidV4();
  hubs_.capture.begin(tag);
  const auto start = [](AiAgentToolServices* self, QString captureTag) -> QCoro::Task<Json> {
    Json sent = {{"source", "aiAgentVisualCapture"}, {AiAgentVisualCaptureHub::kTagKey, captureTag.toStdString()}};
    const Json reply = co_await self->send(Kind::aiChat, kToolWindowRequestCapture, std::move(sent));
    if (common::isTrue(reply, "accepted")) co_return co_await self->startedWithScreen();
    std::string failure = "截图界面启动失败";
    const Json reason = reply.is_object() ? reply.value("reason", Json()) : Json();
    if (reason.is_string()) failure += "：" + reason.get<std::string>();
    throw std::runtime_error(failure);
  };
  AiAgentVisualCaptureHub* hub = &hubs_.capture;
  std::function<void(const QString&)> failHub = [hub](const QString& error) { hub->fail(error); };
  QCoro::Task<Json> started = start(this, tag);
  co_return co_await failingSlot(std::move(started), std::move(failHub));
}

QCoro::Task<Json> AiAgentToolServices::waitInteractiveCapture() {
  const ToolTransfer transfer = co_await hubs_.capture.wait();
  if (!transfer.input || transfer.input->path.isEmpty()) throw std::runtime_error("截图确认没有返回有效选区图片");
  const ToolInput& input = *transfer.input;
  Json result = {{"ok", true},
                 {"path", input.path.toStdString()},
                 {"width", input.width ? Json(*input.width) : Json()},
                 {"height", input.height ? Json(*input.height) : Json()},
                 {"sourceLabel", toolInputKindName(input.kind).toStdString()}};
  for (const char* key : {"originalPath", "resultPath"}) {
    const auto value = transfer.modulePayload.find(key);
    if (value != transfer.modulePayload.end() && value->is_string()) result[key] = *value;
  }
  co_return result;
}

QCoro::Task<Json> AiAgentToolServices::startColorPick() {
  hubs_.color.begin();
  const auto start = [](AiAgentToolServices* self) -> QCoro::Task<Json> {
    Json sent = {{"source", "aiAgentVisualColor"}};
    const Json reply = co_await self->send(Kind::aiChat, kColorPickerGlobalRequested, std::move(sent));
    // A refused pick would otherwise leave the agent waiting for a colour that never comes.
    if (!reply.is_object()) throw std::runtime_error("取色界面启动失败：badResponse");
    if (const auto reason = refusal(reply)) throw std::runtime_error("取色界面启动失败：" + *reason);
    co_return co_await self->startedWithScreen();
  };
  AiAgentVisualColorHub* hub = &hubs_.color;
  std::function<void(const QString&)> failHub = [hub](const QString& error) { hub->fail(error); };
  QCoro::Task<Json> started = start(this);
  co_return co_await failingSlot(std::move(started), std::move(failHub));
}

QCoro::Task<Json> AiAgentToolServices::waitColorPick() { co_return co_await hubs_.color.wait(); }

QCoro::Task<Json> AiAgentToolServices::translateVisually(AiAgentVisualTranslationRequest request) {
  const QString id = request.requestId;
  activeTranslationId_ = id;
  hubs_.translation.begin(id);
  const auto open = [](AiAgentToolServices* self, AiAgentVisualTranslationRequest r) -> QCoro::Task<Json> {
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
    Json sent = {{"transfer", toJson(transfer)}};
    Json reply;
    std::optional<QString> errorCode;
    try {
      reply = co_await self->send(Kind::translation, kToolWindowOpenTarget, std::move(sent));
    } catch (const ChannelError& e) {
      errorCode = e.code();
    }
    // An open the main window answers with an error fails the wait at once, as a refusal does.
    if (errorCode) throw std::runtime_error("翻译界面启动失败：" + errorCode->toStdString());
    if (const auto reason = refusal(reply)) throw std::runtime_error("翻译界面启动失败：" + *reason);
    co_return reply;
  };
  AiAgentVisualTranslationHub* hub = &hubs_.translation;
  std::function<void(const QString&)> failHub = [hub, id](const QString& error) { hub->fail(id, error); };
  QCoro::Task<Json> opened = open(this, std::move(request));
  Json value;
  std::exception_ptr failure;
  try {
    co_await failingSlot(std::move(opened), std::move(failHub));
    value = co_await hub->wait(id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (activeTranslationId_ == id) activeTranslationId_.reset();
  if (failure) std::rethrow_exception(failure);
  co_return value;
}

QCoro::Task<Json> AiAgentToolServices::send(DesktopWindowKind kind, MessageName method, Json payload) {
  return invokeMain_(kind, method, std::move(payload));
}

QCoro::Task<Json> AiAgentToolServices::annotationCall(MessageName method, Json payload) {
  const Json reply = co_await send(Kind::annotationEditor, method, std::move(payload));
  // A reply that is no map says nothing about the edit; it must not read as done.
  co_return reply.is_object() ? reply : Json{{"ok", false}, {"code", "badResponse"}};
}

QCoro::Task<Json> AiAgentToolServices::openInAnnotationEditor(QString imagePath) {
  const std::optional<QSize> size = decodedSize(imagePath);
  if (!size) throw std::runtime_error("标注原图无法解码");
  const ToolTransfer transfer = ToolTransferCodec::fromCapture(Kind::annotationEditor, imagePath, size->width(), size->height(),
                                                               {.sourceLabel = QStringLiteral("Work 可视化截图")});
  Json sent = {{"transfer", toJson(transfer)}};
  const Json reply = co_await annotationCall(kAnnotationEditorLoadImage, std::move(sent));
  if (common::isTrue(reply, "ok") && reply.value("imagePath", Json()) == Json(imagePath.toStdString())) co_return reply;
  std::string why = "unknown";
  for (const char* key : {"code", "error"}) {
    const Json value = reply.value(key, Json());
    if (value.is_string() && !value.get<std::string>().empty()) why = value.get<std::string>();
  }
  throw std::runtime_error("批注编辑器未确认目标原图载入：" + why);
}

QCoro::Task<Json> AiAgentToolServices::inspectAnnotation() {
  co_return co_await annotationCall(kAnnotationEditorInspect, Json::object());
}

QCoro::Task<Json> AiAgentToolServices::openAnnotationHistory(QString recordId) {
  Json sent = {{"recordId", recordId.toStdString()}};
  co_return co_await annotationCall(kAnnotationEditorOpenHistory, std::move(sent));
}

QCoro::Task<Json> AiAgentToolServices::addAnnotationMark(Json arguments) {
  co_return co_await annotationCall(kAnnotationEditorAddMark, std::move(arguments));
}

QCoro::Task<Json> AiAgentToolServices::setAnnotationSequence(Json arguments) {
  co_return co_await annotationCall(kAnnotationEditorSetSequence, std::move(arguments));
}

QCoro::Task<Json> AiAgentToolServices::updateAnnotationText(Json arguments) {
  co_return co_await annotationCall(kAnnotationEditorUpdateText, std::move(arguments));
}

QCoro::Task<Json> AiAgentToolServices::saveAnnotationHistory(QString imagePath) {
  Json sent = {{"imagePath", imagePath.toStdString()}};
  co_return co_await annotationCall(kAnnotationEditorSaveHistory, std::move(sent));
}

QCoro::Task<Json> AiAgentToolServices::selectAnnotationTool(QString tool) {
  Json sent = {{"tool", tool.toStdString()}};
  co_return co_await annotationCall(kAnnotationEditorSelectTool, std::move(sent));
}

QCoro::Task<Json> AiAgentToolServices::setAnnotationColor(QString color) {
  Json sent = {{"color", color.toStdString()}};
  co_return co_await annotationCall(kAnnotationEditorSetColor, std::move(sent));
}

QCoro::Task<Json> AiAgentToolServices::exportAnnotation(std::optional<QString> outputPath, bool overwrite) {
  Json sent = Json::object();
  if (const auto path = given(outputPath)) sent["outputPath"] = path->toStdString();
  sent["overwrite"] = overwrite;
  co_return co_await annotationCall(kAnnotationEditorExportRequested, std::move(sent));
}

QCoro::Task<HistoryQueryResult> AiAgentToolServices::queryHistory(HistoryQuery query) {
  const Json reply = co_await send(Kind::history, kHistorySearchRequested, historyJson(query));
  co_return historyQueryResultFromJson(reply);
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
  Json sent = {{"reason", "user"}};
  if (ocrRequestId) sent["ocrRequestId"] = ocrRequestId->toStdString();
  if (activeTranslationId_) sent["translationRequestId"] = activeTranslationId_->toStdString();
  co_await send(Kind::aiChat, kAgentTaskCancelRequested, std::move(sent));
}

}  // namespace app
