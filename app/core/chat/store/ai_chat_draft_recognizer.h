#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/chat/store/ai_chat_state.h"
#include "app/core/chat/store/ai_draft_ocr_message.h"
#include "common/clock.h"

namespace app {

// Recognises an image with the main window's OCR and appends the text to the chat's draft. Only
// the newest recognition may change the state; problems become composer messages.
class AiChatDraftRecognizer {
 public:
  // The window's OCR gateway `recognize` (image path, pipeline id, request id), its reply read.
  using Recognize = std::function<QCoro::Task<AiDraftRecognition>(QString imagePath, std::optional<QString> pipelineId,
                                                                   QString requestId)>;
  struct Hooks {
    std::function<const AiChatState&()> state;
    std::function<void(AiChatState)> setState;
    std::function<bool()> disposed;  // may be empty: never disposed
  };

  static constexpr auto kPipelineId = "ocr/ppocrv6-small";

  // Without `recognize` (a window without an OCR gateway) every call reports the OCR as unavailable.
  AiChatDraftRecognizer(Recognize recognize, Hooks hooks, const common::Clock& clock = common::systemClock());
  ~AiChatDraftRecognizer();
  AiChatDraftRecognizer(const AiChatDraftRecognizer&) = delete;
  AiChatDraftRecognizer& operator=(const AiChatDraftRecognizer&) = delete;

  QCoro::Task<void> recognizeImageToDraft(QString imagePath);

 private:
  bool current(int generation) const;
  void showError(int generation, const QString& message);

  Recognize recognize_;
  Hooks hooks_;
  const common::Clock& clock_;
  int generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
