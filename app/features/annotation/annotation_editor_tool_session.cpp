#include "app/features/annotation/annotation_editor_tool_session.h"

#include <qcoro/qcorotimer.h>

#include "app/core/foundation/messaging/typed_handler.h"
#include "app/core/annotation/annotation_messages.h"
#include "app/core/history/history_save_message.h"
#include "app/core/tool_windows/global_color_pick_messages.h"
#include "app/features/annotation/annotation_editor_agent_codec.h"
#include "app/features/annotation/annotation_session_codec.h"

namespace app {

using common::Json;

namespace {

Json optionalJson(const std::optional<std::int64_t>& value) { return value ? Json(*value) : Json(nullptr); }

Json refusal(const char* code, const char* error) {
  return annotationRefusalJson(AnnotationCommandFailure(QString::fromLatin1(code), QString::fromUtf8(error)));
}

Json selectTool(AnnotationEditorController& controller, const AnnotationSelectToolRequest& request) {
  if (!request.tool) return refusal("invalidAnnotationTool", "不支持的标注工具");
  controller.setActiveTool(*request.tool);
  return {{"ok", true}, {"tool", enumName(*request.tool)}};
}

Json setColor(AnnotationEditorController& controller, const AnnotationSetColorRequest& request) {
  const std::optional<QRgb> color = request.color;
  if (!color) return refusal("invalidAnnotationColor", "颜色必须是 #RRGGBB 或 #RRGGBBAA");
  const MarkType tool = controller.state().activeTool.value_or(MarkType::rect);
  controller.updateDefaultStyle(tool, controller.state().styleFor(tool).copyWith({.color = *color}));
  const QString hex = QStringLiteral("#%1").arg(*color & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
  return {{"ok", true}, {"tool", enumName(tool)}, {"color", hex.toStdString()}};
}

// Hands the transfer over like any other, then checks that the editor shows its image (and the
// expected history record) and reports the loaded session; a refusal is a reply with "ok" false.
// A failed hand-over throws its own error.
QCoro::Task<Json> loadImage(AnnotationEditorToolSession* session, AnnotationLoadImageRequest request) {
  const std::optional<ToolTransfer>& transfer = request.transfer;
  if (!transfer || transfer->target != DesktopWindowKind::annotationEditor || !transfer->input)
    co_return refusal("invalidAnnotationTransfer", "批注换图请求无效");
  const QString expectedPath = transfer->input->path;
  QCoro::Task<TransferPreservation> accepting = session->preserveAndAcceptTransfer(*transfer);
  const Json accepted = transferPreservationJson(co_await std::move(accepting));
  // The reply follows the page's rebuild of the new image.
  QCoro::Task<void> nextTurn = QCoro::sleepFor(std::chrono::milliseconds(0));
  co_await std::move(nextTurn);
  const AnnotationEditorState& s = session->controller().state();
  if (!s.input || s.input->path != expectedPath) co_return refusal("annotationImageNotLoaded", "批注编辑器未载入目标原图");
  const Json recordId = s.history ? Json(s.history->recordId.toStdString()) : Json(nullptr);
  const bool mismatch = request.expectsUnnamedRecord ||
                        (request.expectedRecordId && (!s.history || s.history->recordId != *request.expectedRecordId));
  if (mismatch)
    co_return refusal("annotationHistoryMismatch", "批注编辑器未恢复目标历史记录");
  const std::string path = s.input->path.toStdString();
  Json reply = {{"ok", true}, {"path", path}, {"imagePath", path}, {"width", optionalJson(s.input->width)},
                {"height", optionalJson(s.input->height)}, {"markCount", s.marks().size()}, {"recordId", recordId},
                {"revision", s.revision}, {"savedRevision", s.savedRevision}, {"pendingChanges", s.hasUnsavedChanges()},
                {"editable", true}, {"coordinateSpace", "imagePixels"}, {"nextAction", "annotation.addMark"}};
  reply.update(accepted);
  Json types = Json::array();
  for (std::size_t i = 0; i < enumCount<MarkType>(); ++i) types.push_back(enumName(static_cast<MarkType>(i)));
  reply["supportedMarkTypes"] = std::move(types);
  reply["sequenceAction"] = "annotation.setSequence";
  reply["historyAction"] = "annotation.saveHistory";
  co_return reply;
}

QCoro::Task<Json> saveHistory(AnnotationEditorToolSession* session, AnnotationSaveHistoryRequest request) {
  AnnotationHistorySave save = session->historySave();
  QCoro::Task<Json> saving = saveAgentHistoryReply(session->controller(), std::move(request.imagePath), save);
  Json result = co_await std::move(saving);
  co_return result;
}

QCoro::Task<Json> exportImage(AnnotationEditorToolSession* session, AnnotationExportRequest request) {
  QCoro::Task<Json> exporting = exportImageReply(session->exporter(), std::move(request.outputPath), request.overwrite,
                                                 session->controller().state());
  Json result = co_await std::move(exporting);
  co_return result;
}

// A sample that does not read is ignored: the window refuses it in its own answer.
void takeGlobalSample(ColorSampleNotifier& colorSamples, const Json& payload) {
  if (std::optional<ColorSample> sample = kColorPickerGlobalSamplePickedMessage.request.decode(payload).sample)
    colorSamples.set(std::move(*sample));
}

}  // namespace

AnnotationEditorToolSession::AnnotationEditorToolSession(Prefs* prefs, ImageOutputStore* output, QString stickyAssetRoot,
                                                         MainInvoke invokeMain)
    : prefs_(prefs),
      invokeMain_(std::move(invokeMain)),
      controller_(prefs, true),
      stickyImages_(std::move(stickyAssetRoot)),
      exporter_(output, &stickyImages_) {}

AnnotationHistorySave AnnotationEditorToolSession::historySave() const {
  auto invoke = invokeMain_;
  auto client = std::make_shared<HistorySaveClient>([invoke](QString, MessageName method, QString, Json payload) {
    return invoke(DesktopWindowKind::history, method, std::move(payload));
  });
  return [client](AnnotationHistoryEntry entry) { return client->save(annotationHistoryRequest(entry)); };
}

ToolSessionSnapshot AnnotationEditorToolSession::exportSession() const {
  return ToolSessionSnapshot{annotationSessionJson(controller_.state())};
}

void AnnotationEditorToolSession::restoreSession(const ToolSessionSnapshot& snapshot) {
  controller_.restoreState(annotationSessionState(snapshot.moduleState));
}

QCoro::Task<void> AnnotationEditorToolSession::acceptTransfer(ToolTransfer transfer) {
  QCoro::Task<TransferPreservation> accepting = preserveAndAcceptTransfer(std::move(transfer));
  co_await std::move(accepting);
}

QCoro::Task<TransferPreservation> AnnotationEditorToolSession::preserveAndAcceptTransfer(ToolTransfer transfer) {
  AnnotationHistorySave save = historySave();
  QCoro::Task<TransferPreservation> accepting = controller_.preserveAndAcceptTransfer(std::move(transfer), save);
  co_return co_await std::move(accepting);
}

void AnnotationEditorToolSession::addMessages(MessageRegistry& registry) {
  AnnotationEditorController* c = &controller_;
  // Answered at once, from the controller as it stands.
  const auto now = [](Json reply) -> QCoro::Task<AnnotationEditorAnswer> { co_return AnnotationEditorAnswer{std::move(reply)}; };
  // Answered once the editor's own work is done.
  const auto after = [](QCoro::Task<Json> replying) -> QCoro::Task<AnnotationEditorAnswer> {
    Json reply = co_await std::move(replying);
    co_return AnnotationEditorAnswer{std::move(reply)};
  };
  registry.add(kAnnotationEditorSelectToolMessage,
               [c, now](AnnotationSelectToolRequest r) { return now(selectTool(*c, r)); });
  registry.add(kAnnotationEditorSetColorMessage, [c, now](AnnotationSetColorRequest r) { return now(setColor(*c, r)); });
  registry.add(kAnnotationEditorAddMarkMessage,
               [c, now](AnnotationAgentArguments r) { return now(addAgentMarkReply(*c, r.arguments)); });
  registry.add(kAnnotationEditorUpdateTextMessage,
               [c, now](AnnotationAgentArguments r) { return now(updateAgentTextReply(*c, r.arguments)); });
  registry.add(kAnnotationEditorSetSequenceMessage,
               [c, now](AnnotationAgentArguments r) { return now(setAgentSequenceReply(*c, r.arguments)); });
  registry.add(kAnnotationEditorInspectMessage, [c, now] { return now(inspectAgentStateReply(c->state())); });
  registry.add(kAnnotationEditorLoadImageMessage,
               [this, after](AnnotationLoadImageRequest r) { return after(loadImage(this, std::move(r))); });
  registry.add(kAnnotationEditorSaveHistoryMessage,
               [this, after](AnnotationSaveHistoryRequest r) { return after(saveHistory(this, std::move(r))); });
  registry.add(kAnnotationEditorExportMessage,
               [this, after](AnnotationExportRequest r) { return after(exportImage(this, std::move(r))); });
  registry.wrap(kColorPickerGlobalSamplePickedMessage.name,
                [this](MessageContext call, MessageRegistry::Handler next) -> QCoro::Task<Json> {
                  takeGlobalSample(colorSamples_, call.payload);
                  co_return co_await next(std::move(call));
                });
}

QCoro::Task<void> AnnotationEditorToolSession::flush() {
  const common::Lifetime::Guard alive = lifetime_.guard();
  co_await controller_.loadLocalSession();
  // The window may go while its stored session is read: nothing of it is left to flush.
  if (!alive.alive()) co_return;
  co_await controller_.flushLocalSession();
}

}  // namespace app
