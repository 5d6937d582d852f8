// The controller's session map, transfers into and out of the window, and the agent's lines.
#include "app/core/ocr/local/ocr_model_catalog.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/features/ocr/ocr_controller.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

using common::textOf;

Json rectToJson(const QRectF& rect) {
  return Json{{"left", rect.left()}, {"top", rect.top()}, {"width", rect.width()}, {"height", rect.height()}};
}

std::optional<QRectF> rectFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  for (const char* key : {"left", "top", "width", "height"}) {
    const auto it = value.find(key);
    if (it == value.end() || !it->is_number()) return std::nullopt;
  }
  return QRectF(value["left"].get<double>(), value["top"].get<double>(), value["width"].get<double>(),
                value["height"].get<double>());
}

std::optional<ToolInput> inputFrom(const Json& value) {
  try {
    return toolInputFromJson(value);
  } catch (const common::JsonTypeError&) {
    return std::nullopt;
  }
}

}  // namespace

Json OcrController::exportSession() const {
  const OcrState& s = state_;
  return Json{{"sessionId", s.sessionId.toStdString()},
              {"originalInput", s.originalInput ? toJson(*s.originalInput) : Json()},
              {"input", s.input ? toJson(*s.input) : Json()},
              {"cropRect", s.cropRectOnOriginal ? rectToJson(*s.cropRectOnOriginal) : Json()},
              {"status", ocrStatusName(s.status).toStdString()},
              {"source", ocrSourceName(s.source).toStdString()},
              {"cloudTier", s.cloudTier ? Json(ocrCloudTierName(*s.cloudTier).toStdString()) : Json()},
              {"modelId", s.modelId.toStdString()},
              {"language", s.language.toStdString()},
              {"recognizedText", s.recognizedText.toStdString()},
              {"editedText", s.editedText.toStdString()},
              {"manuallyEdited", s.manuallyEdited},
              {"requestRevision", s.requestRevision},
              {"error", common::jsonOrNull(s.error)},
              {"completedPipelineId", common::jsonOrNull(s.completedPipelineId)},
              {"completedModelVersion", common::jsonOrNull(s.completedModelVersion)},
              {"completedRequestId", common::jsonOrNull(s.completedRequestId)},
              {"providerId", common::jsonOrNull(s.providerId)},
              {"modelAlias", common::jsonOrNull(s.modelAlias)},
              {"cloudModelId", cloudOption_ ? Json(cloudOption_->cloudModelId.toStdString()) : Json()},
              {"durationMs", s.durationMs ? Json(*s.durationMs) : Json()},
              {"history", s.history ? toJson(*s.history) : Json()}};
}

void OcrController::restoreSession(const Json& session) {
  if (!session.is_object()) return;
  // Type checks first: a format error leaves everything as it was.
  const Json error = session.value("error", Json());
  if (!error.is_null() && !error.is_string()) throw common::JsonTypeError("error", "string", common::jsonTypeName(error));
  const std::int64_t revision = common::jsonTruncated(session, "requestRevision").value_or(0);
  const std::optional<std::int64_t> duration = common::jsonTruncated(session, "durationMs");

  cancelCloudRequest(QStringLiteral("OCR request replaced"));
  const std::optional<QString> storedModel = textOf(session, "modelId");
  std::optional<QString> model;
  if (storedModel) {
    model = migrateModelId(*storedModel);
    ++selectionGeneration_;
    if (*model != *storedModel) writeModelPreference(*model);
  }
  const OcrSource source = ocrSourceFromName(textOf(session, "source").value_or(QString())).value_or(OcrSource::local);
  std::optional<OcrCloudTier> tier;
  if (source == OcrSource::cloud)
    tier = ocrCloudTierFromName(textOf(session, "cloudTier").value_or(QString())).value_or(OcrCloudTier::intelligent);
  const std::optional<QString> provider = common::nonEmptyText(session, "providerId");
  const std::optional<QString> cloudModel = common::nonEmptyText(session, "cloudModelId");
  const std::optional<QString> alias = common::nonEmptyText(session, "modelAlias");
  if (source == OcrSource::cloud && provider && cloudModel)
    cloudOption_ = CloudOcrModelOption{*provider, QString(), *cloudModel, alias.value_or(*cloudModel), false};
  else
    cloudOption_.reset();

  OcrState next;
  next.sessionId = textOf(session, "sessionId").value_or(state_.sessionId);
  next.originalInput = inputFrom(common::memberOrNull(session, "originalInput"));
  next.input = inputFrom(common::memberOrNull(session, "input"));
  next.cropRectOnOriginal = rectFromJson(session.value("cropRect", Json()));
  // A recognition does not survive the session: one that was running comes back idle.
  OcrStatus status = ocrStatusFromName(textOf(session, "status").value_or(QString())).value_or(OcrStatus::idle);
  if (status == OcrStatus::recognizing) status = OcrStatus::idle;
  next.status = status;
  next.source = source;
  next.cloudTier = tier;
  next.modelId = model.value_or(state_.modelId);
  next.language = textOf(session, "language").value_or(state_.language);
  next.recognizedText = textOf(session, "recognizedText").value_or(QString());
  next.editedText = textOf(session, "editedText").value_or(QString());
  next.manuallyEdited = session.value("manuallyEdited", Json()) == Json(true);
  next.requestRevision = revision;
  if (error.is_string()) next.error = QString::fromStdString(error.get<std::string>());
  next.durationMs = duration;
  next.completedModelVersion = common::nonEmptyText(session, "completedModelVersion");
  next.modelAlias = alias;
  next.completedRequestId = textOf(session, "completedRequestId");
  next.providerId = provider;
  next.history = historyToolContextFromJson(session.value("history", Json()));
  // A result is kept only with the provenance of the model the session names.
  const std::optional<QString> completed = common::nonEmptyText(session, "completedPipelineId");
  if (completed && (!model || *completed == OcrModelCatalog::pipelineIdFor(*model))) next.completedPipelineId = completed;
  next.pipelineInstalled = state_.pipelineInstalled;
  ++requestSerial_;
  setState(std::move(next));
}

QCoro::Task<void> OcrController::acceptTransfer(ToolTransfer transfer) {
  const Json& module = transfer.modulePayload;
  const auto state = module.find("moduleState");
  if (state != module.end() && state->is_object()) {
    restoreSession(*state);
    if (transfer.history) update({.history = transfer.history});
    co_return;
  }
  if (!transfer.input) co_return;
  if (const std::optional<QString> model = common::nonEmptyText(module, "modelId")) selectModel(*model);
  const std::optional<QString> dock = common::nonEmptyText(module, "dockRequestId");
  const std::optional<QString> agent = common::nonEmptyText(module, "agentRequestId");
  const std::optional<QString> requestId = dock ? dock : agent;
  QCoro::Task<void> next = acceptInput(*transfer.input, agent, transfer.history, requestId);
  co_await std::move(next);
}

ToolTransfer OcrController::toTranslation(const QString& requestId) const {
  ToolTransfer transfer;
  transfer.transferId = QStringLiteral("ocr-") + QString::number(d_.clock->wallMicros());
  transfer.target = DesktopWindowKind::translation;
  if (state_.status == OcrStatus::success && !state_.editedText.trimmed().isEmpty()) {
    transfer.input = state_.input;
    transfer.text = state_.editedText;
  }
  transfer.sourceLabel = QStringLiteral("OCR 修订文本");
  transfer.modulePayload = {{"parentRequestId", requestId.toStdString()}, {"translationRequestId", requestId.toStdString()}};
  return transfer;
}

ToolTransfer OcrController::toAiChat() const {
  ToolTransfer transfer;
  transfer.transferId = QStringLiteral("ocr-") + QString::number(d_.clock->wallMicros());
  transfer.target = DesktopWindowKind::aiChat;
  transfer.text = state_.editedText;
  transfer.sourceLabel = QStringLiteral("OCR 修订文本");
  return transfer;
}

std::vector<Json> OcrController::agentTextLines() const {
  if (state_.status != OcrStatus::success || !state_.input) return {};
  if (state_.input->path != lastLocalImagePath_ || state_.completedRequestId != lastLocalRequestId_) return {};
  return lastLocalLines_;
}

void OcrController::clearAgentRequestId() {
  if (state_.agentRequestId) update({.clearAgentRequestId = true});
}

}  // namespace app
