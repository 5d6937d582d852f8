#include "app/core/chat/store/ai_draft_ocr_message.h"

#include "common/json_fields.h"

namespace app {

AiDraftRecognition draftRecognitionFromReply(const common::Json& reply) {
  return {.ok = common::boolOf(reply, "ok") == true,
          .code = common::textOf(reply, "code").value_or(QString()),
          .text = common::textOf(reply, "text").value_or(QString())};
}

}  // namespace app
