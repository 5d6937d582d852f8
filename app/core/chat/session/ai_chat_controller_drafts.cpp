#include "app/core/chat/session/ai_chat_controller.h"

#include "app/core/chat/session/ai_chat_context.h"
#include "app/core/chat/session/ai_context_budget.h"
#include "app/core/ocr/local/ocr_model_catalog.h"
#include "app/core/ocr/local/ocr_recognize_message.h"
#include "common/exception_text.h"
#include "common/log.h"

// The composer's draft, its attachments, captures handed to the chat and the context estimate.
// The coroutine keeps its locals at function scope and names every task before awaiting it.
namespace app {
namespace {

constexpr auto kOcrPipeline = "ocr/ppocrv6-small";

bool hasUserInput(const ChatConversation& conversation) {
  for (const ChatMessage& message : conversation.messages)
    if (message.role == QLatin1String("user") && (!message.content.trimmed().isEmpty() || !message.attachments.empty()))
      return true;
  return false;
}

}  // namespace

void AiChatController::editDraft(const QString& text) { replaceState(app::editDraft(state_, text)); }

void AiChatController::appendDraftText(const QString& text) { replaceState(app::appendDraftText(state_, text)); }

void AiChatController::loadMessageIntoDraft(const ChatMessage& message) {
  replaceState(app::loadMessageIntoDraft(state_, message));
}

void AiChatController::addAttachment(const ToolInput& input) { replaceState(app::addAttachment(state_, input)); }

void AiChatController::removeDraftAttachment(const QString& assetId) {
  replaceState(app::removeDraftAttachment(state_, assetId));
}

void AiChatController::reorderDraftAttachments(int from, int to) {
  replaceState(app::reorderDraftAttachments(state_, from, to));
}

void AiChatController::replaceDraftAttachment(const QString& assetId, const ToolInput& input) {
  replaceState(app::replaceDraftAttachment(state_, assetId, input));
}

void AiChatController::dismissRequestFailure() { replaceState(app::dismissRequestFailure(state_)); }

AiCaptureIntent AiChatController::prepareOcrCapture() {
  captureIntent_ = AiCaptureIntent::ocr;
  return *captureIntent_;
}

AiCaptureIntent AiChatController::prepareAttachmentCapture() {
  captureIntent_ = AiCaptureIntent::attachment;
  return *captureIntent_;
}

void AiChatController::clearCaptureIntent() { captureIntent_.reset(); }

void AiChatController::acceptTransfer(const ToolTransfer& transfer) {
  const std::optional<AiCaptureIntent> intent = std::exchange(captureIntent_, std::nullopt);
  AiChatTransferOutcome outcome = app::acceptTransfer(state_, intent, transfer);
  replaceState(std::move(outcome.state));
  if (outcome.recognizePath) recognizeImageToDraft(*outcome.recognizePath);  // detached
  emit transferAccepted();
}

QCoro::Task<void> AiChatController::recognizeImageToDraft(QString path) {
  if (path.isEmpty()) co_return;
  const int generation = ++ocrGeneration_;
  if (!services_.recognizeImage) {
    showComposerError(QStringLiteral("OCR 服务不可用，请重试"));
    co_return;
  }
  const QString requestId = QStringLiteral("ai-ocr-") + QString::number(clock_.wallMicros());
  AiDraftRecognition reply;
  std::exception_ptr error;
  const common::Lifetime::Guard alive = lifetime_.guard();
  auto recognizing = services_.recognizeImage(path, QString::fromLatin1(kOcrPipeline), requestId);
  try {
    reply = co_await recognizing;
  } catch (...) {
    error = std::current_exception();
  }
  if (!alive.alive() || disposed_ || generation != ocrGeneration_) co_return;
  if (error) {
    common::debugLog("AiChatController", QStringLiteral("OCR into the draft failed: ") + common::exceptionText(error));
    showComposerError(QStringLiteral("OCR 识别失败，请重试"));
    co_return;
  }
  if (!reply.ok) {
    showComposerError(ocrFailureMessageForCode(reply.code));
    co_return;
  }
  const QString recognized = reply.text.trimmed();
  if (recognized.isEmpty()) {
    showComposerError(QStringLiteral("未识别到文字，请更换图片或截图"));
    co_return;
  }
  appendDraftText(recognized);
}

void AiChatController::showComposerError(const QString& message) {
  replaceState(state_.copyWith({.composerError = message}));
}

AiContextUsage AiChatController::contextUsage() const {
  AiContextUsage usage;
  usage.contextWindow = static_cast<int>(activeContextWindow(state_));
  const ChatConversation& conversation = state_.activeConversation();
  const bool draftPending = !state_.draft.trimmed().isEmpty() || !state_.draftAttachments.empty();
  if (!hasUserInput(conversation) && !draftPending) return usage;
  const std::vector<ai::AiGatewayMessage> messages =
      buildContextMessages(state_, {.enforceBudget = false, .includePendingDraft = true});
  if (messages.empty()) return usage;
  std::int64_t messageShare = 0;
  std::int64_t attachmentShare = 0;
  for (const ai::AiGatewayMessage& message : messages) {
    // Each long text read once: this runs at every change of the state.
    const std::int64_t whole = messageTokens(message, tokenTally_.tokens(message.content));
    const std::int64_t attachments = kTokensPerAttachment * static_cast<std::int64_t>(message.attachments.size());
    attachmentShare += attachments;
    messageShare += whole - attachments;
  }
  const std::int64_t systemShare = estimateTokens(systemPrompt(state_, false));
  const std::int64_t summaryShare = contextSummaryTokens(state_);
  // A pending draft is not part of what the provider counted: the whole is an estimate then.
  const std::optional<std::int64_t> reported = draftPending ? std::nullopt : reportedContextTokens(state_, messages);
  usage.messageTokens = static_cast<int>(messageShare);
  usage.attachmentTokens = static_cast<int>(attachmentShare);
  usage.systemPromptTokens = static_cast<int>(systemShare);
  usage.summaryTokens = static_cast<int>(summaryShare);
  usage.overheadTokens = static_cast<int>(kContextOverheadTokens);
  usage.reportedByProvider = reported.has_value();
  usage.usedTokens = static_cast<int>(
      reported.value_or(messageShare + attachmentShare + systemShare + summaryShare + kContextOverheadTokens));
  return usage;
}

}  // namespace app
