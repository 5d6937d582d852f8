// The controller's session restore, transfers into and out of the window, and the agent's lines.
#include "app/core/ocr/local/ocr_model_catalog.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/features/ocr/ocr_controller.h"
#include "app/features/ocr/ocr_session_codec.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

void OcrController::restoreSession(const OcrSessionSnapshot& session) {
  cancelCloudRequest(QStringLiteral("OCR request replaced"));
  std::optional<QString> model;
  if (session.modelId) {
    model = migrateModelId(*session.modelId);
    ++selectionGeneration_;
    if (*model != *session.modelId) writeModelPreference(*model);
  }
  const OcrSource source = session.source.value_or(OcrSource::local);
  std::optional<OcrCloudTier> tier;
  if (source == OcrSource::cloud) tier = session.cloudTier.value_or(OcrCloudTier::intelligent);
  const std::optional<QString>& provider = session.providerId;
  const std::optional<QString>& cloudModel = session.cloudModelId;
  const std::optional<QString>& alias = session.modelAlias;
  if (source == OcrSource::cloud && provider && cloudModel)
    cloudOption_ = CloudOcrModelOption{*provider, QString(), *cloudModel, alias.value_or(*cloudModel), false};
  else
    cloudOption_.reset();

  OcrState next;
  next.sessionId = session.sessionId.value_or(state_.sessionId);
  next.originalInput = session.originalInput;
  next.input = session.input;
  next.cropRectOnOriginal = session.cropRect;
  // A recognition does not survive the session: one that was running comes back idle.
  OcrStatus status = session.status.value_or(OcrStatus::idle);
  if (status == OcrStatus::recognizing) status = OcrStatus::idle;
  next.status = status;
  next.source = source;
  next.cloudTier = tier;
  next.modelId = model.value_or(state_.modelId);
  next.language = session.language.value_or(state_.language);
  next.recognizedText = session.recognizedText;
  next.editedText = session.editedText;
  next.manuallyEdited = session.manuallyEdited;
  next.requestRevision = session.requestRevision;
  next.error = session.error;
  next.durationMs = session.durationMs;
  next.completedModelVersion = session.completedModelVersion;
  next.modelAlias = alias;
  next.completedRequestId = session.completedRequestId;
  next.providerId = provider;
  next.history = session.history;
  // A result is kept only with the provenance of the model the session names.
  const std::optional<QString>& completed = session.completedPipelineId;
  if (completed && (!model || *completed == OcrModelCatalog::pipelineIdFor(*model))) next.completedPipelineId = completed;
  next.pipelineInstalled = state_.pipelineInstalled;
  ++requestSerial_;
  setState(std::move(next));
}

QCoro::Task<void> OcrController::acceptTransfer(ToolTransfer transfer) {
  const Json& module = transfer.modulePayload;
  const std::optional<OcrSessionSnapshot> session = decodeOcrSession(common::memberOrNull(module, "moduleState"));
  if (session) {
    restoreSession(*session);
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

std::vector<OcrLine> OcrController::agentTextLines() const {
  if (state_.status != OcrStatus::success || !state_.input) return {};
  if (state_.input->path != lastLocalImagePath_ || state_.completedRequestId != lastLocalRequestId_) return {};
  return lastLocalLines_;
}

void OcrController::clearAgentRequestId() {
  if (state_.agentRequestId) update({.clearAgentRequestId = true});
}

}  // namespace app
