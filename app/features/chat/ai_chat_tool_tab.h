#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_tool_set.h"
#include "app/core/chat/store/ai_chat_store_messages.h"
#include "app/core/foundation/messaging/message_name.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/features/chat/ai_history_color_cards.h"
#include "app/features/chat/ai_reply_image_editing.h"
#include "app/features/ocr/ocr_gateway.h"
#include "app/shared/tool_session/tool_session.h"
#include "platform/plugins/file_selector/file_selector.h"

class QWidget;

namespace platform {
class SecureStorage;
}

namespace app {

class AiAgentApprovalBroker;
class AiAgentToolRegistry;
class AiAgentVisualCaptureHub;
class AiChatConfigGateway;
class AiChatController;
class CloudCredentialStore;
class SecureSecretStore;
namespace ai {
class AiChatGateway;
}

// The AI chat of one tool-group window engine: its catalog and key source, gateway, tool
// registry, approval broker, conversation store and the controller, which outlive the tab's page.
class AiChatToolTab {
 public:
  struct Links {
    AiChatStoreGateway::Invoke invokeMain;  // an enveloped call to the main window
    Prefs::StoreSource preferences;
    platform::SecureStorage* secrets = nullptr;  // none: no provider keys in this window
    AiAgentVisualCaptureHub* captureHub = nullptr;
    std::function<QCoro::Task<QStringList>(platform::FileDialogRequest)> chooseFiles;
    // An enveloped call to the main window (its OCR service); none: no OCR into the draft.
    OcrGateway::Call callMain;
    AiHistoryColorPresenter historyPresenter;
    // What the window offers the agent's tools beyond the local ones; none: the local tools only.
    AiAgentToolSetServices agentTools;
    // Gives up the agent's waiting screen, OCR, translation and colour steps when a task stops.
    std::function<void()> cancelVisualTasks;
    // Opens a reply image in the window's image editor; none: reply images cannot be edited.
    AiReplyImageEditorFactory replyImageEditor;
  };

  explicit AiChatToolTab(Links links);
  ~AiChatToolTab();

  AiChatController& controller() { return *controller_; }
  std::unique_ptr<ToolSession> makeSession();
  // The group window applies its launch transfer through the session, so the page gets none.
  QWidget* makePage(QWidget* parent);

 private:
  Links links_;
  Prefs prefs_;
  std::unique_ptr<SecureSecretStore> secrets_;
  std::unique_ptr<CloudCredentialStore> keys_;
  std::unique_ptr<AiChatConfigGateway> catalog_;
  std::unique_ptr<ai::AiChatGateway> gateway_;
  std::unique_ptr<AiAgentToolRegistry> registry_;
  std::unique_ptr<AiAgentApprovalBroker> approvals_;
  std::unique_ptr<AiChatController> controller_;
};

}  // namespace app
