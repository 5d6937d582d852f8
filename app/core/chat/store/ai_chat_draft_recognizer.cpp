#include "app/core/chat/store/ai_chat_draft_recognizer.h"

#include "app/core/chat/store/ai_chat_conversations.h"
#include "app/core/ocr/local/ocr_model_catalog.h"
#include "app/core/ocr/local/ocr_recognize_message.h"
#include "common/json_fields.h"

namespace app {

AiChatDraftRecognizer::AiChatDraftRecognizer(Recognize recognize, Hooks hooks, const common::Clock& clock)
    : recognize_(std::move(recognize)), hooks_(std::move(hooks)), clock_(clock) {}

AiChatDraftRecognizer::~AiChatDraftRecognizer() { *alive_ = false; }

bool AiChatDraftRecognizer::current(int generation) const {
  return generation == generation_ && !(hooks_.disposed && hooks_.disposed());
}

void AiChatDraftRecognizer::showError(int generation, const QString& message) {
  if (current(generation)) hooks_.setState(hooks_.state().copyWith({.composerError = message}));
}

QCoro::Task<void> AiChatDraftRecognizer::recognizeImageToDraft(QString imagePath) {
  if (imagePath.isEmpty()) co_return;
  const int generation = ++generation_;
  if (!recognize_) {
    showError(generation, QStringLiteral("OCR 服务不可用，请重试"));
    co_return;
  }
  const std::shared_ptr<bool> alive = alive_;
  QString requestId = QStringLiteral("ai-ocr-") + QString::number(clock_.wallMicros());
  std::optional<QString> pipelineId = QString::fromLatin1(kPipelineId);
  common::Json reply;
  bool failed = false;
  try {
    reply = co_await recognize_(imagePath, std::move(pipelineId), std::move(requestId));
  } catch (const std::exception&) {
    failed = true;
  }
  if (!*alive || !current(generation)) co_return;
  if (failed) {
    showError(generation, QStringLiteral("OCR 识别失败，请重试"));
    co_return;
  }
  if (common::boolOf(reply, "ok") != true) {
    const auto code = reply.is_object() ? reply.find("code") : reply.end();
    showError(generation, ocrFailureMessageForReplyCode(reply.is_object() && code != reply.end() ? *code : common::Json()));
    co_return;
  }
  const QString text = common::textOf(reply, "text").value_or(QString()).trimmed();
  if (text.isEmpty()) {
    showError(generation, QStringLiteral("未识别到文字，请更换图片或截图"));
    co_return;
  }
  hooks_.setState(appendDraftText(hooks_.state(), text));
}

}  // namespace app
