#include "app/main/main_window_messages.h"

#include "app/core/color/global_color_pick_message.h"
#include "app/core/history/ai_chat_messages.h"
#include "app/core/history/history_messages.h"
#include "app/core/ocr/local/ocr_messages.h"
#include "app/core/agent/visual/ai_agent_cancel_message.h"
#include "app/core/tool_windows/coordinator/tool_window_input_file_messages.h"
#include "app/core/translation/text/translation_messages.h"

namespace app {

void reserveMainWindowMessages(MessageRegistry& registry) {
  reserveInputFileMessages(registry);
  reserveGlobalColorPickMessage(registry);
  reserveAgentCancelMessage(registry);
  reserveHistoryMessages(registry);
  reserveAiChatMessages(registry);
  reserveOcrMessages(registry);
  reserveTranslationMessages(registry);
}

}  // namespace app
