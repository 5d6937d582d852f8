#pragma once

#include "app/core/chat/store/ai_chat_state.h"
#include "app/features/chat/chat_select_menu.h"

namespace app {

class AiChatController;

// How far the agent may act before it asks (work mode only); the choice goes to the controller.
class AiPermissionMenu : public ChatSelectMenu {
  Q_OBJECT
 public:
  AiPermissionMenu(AiChatController& controller, QWidget* parent = nullptr);
  void setState(const AiChatState& state);
};

// How hard the model thinks.
class AiThinkingMenu : public ChatSelectMenu {
  Q_OBJECT
 public:
  AiThinkingMenu(AiChatController& controller, QWidget* parent = nullptr);
  void setState(const AiChatState& state);
};

// Whether screenshots go to the model as images or as recognised text; it opens below the
// conversation header.
class AiAttachmentModeMenu : public ChatSelectMenu {
  Q_OBJECT
 public:
  AiAttachmentModeMenu(AiChatController& controller, QWidget* parent = nullptr);
  void setState(const AiChatState& state);
};

}  // namespace app
