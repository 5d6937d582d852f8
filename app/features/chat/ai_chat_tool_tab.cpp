#include "app/features/chat/ai_chat_tool_tab.h"

#include "app/core/agent/tools/ai_agent_tool_set.h"
#include "app/core/ai/catalog/cloud_credential_store.h"
#include "app/core/chat/store/ai_chat_session_codec.h"
#include "app/core/chat/store/ai_chat_store_messages.h"
#include "app/core/chat/store/ai_draft_ocr_message.h"
#include "app/core/chat/session/ai_chat_config_messages.h"
#include "app/core/agent/visual/ai_agent_visual_hubs.h"
#include "app/core/agent/tools/ai_agent_tool_registry.h"
#include "app/core/chat/session/ai_agent_approval_broker.h"
#include "app/core/chat/session/ai_chat_controller.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "app/core/history/history_messages.h"
#include "app/features/chat/ai_chat_window_page.h"
#include "common/log.h"

namespace app {
namespace {

// Keys stay in the window's own store; without one, providers have none.
class NoKeys : public ai::AiApiKeySource {
 public:
  QCoro::Task<std::optional<QString>> readApiKey(QString) override { co_return std::nullopt; }
};

NoKeys& noKeys() {
  static NoKeys none;
  return none;
}

// The chat kind's session: the controller's session map; it stays while a reply is sent.
class AiChatToolSession : public ToolSession {
 public:
  AiChatToolSession(AiChatController& controller, AiAgentVisualCaptureHub* captureHub)
      : controller_(controller), captureHub_(captureHub) {}
  bool canTransfer() const override { return ToolSession::canTransfer() && !controller_.state().sending; }
  ToolSessionSnapshot exportSession() const override { return {app::exportSession(controller_.state())}; }
  void restoreSession(const ToolSessionSnapshot& snapshot) override {
    try {
      controller_.restoreSession(sessionFromJson(snapshot.moduleState));
    } catch (const std::exception& e) {
      common::debugLog("ai-chat", QStringLiteral("session not restored: ") + QString::fromUtf8(e.what()));
    }
  }
  QCoro::Task<void> acceptTransfer(ToolTransfer transfer) override {
    // A capture the agent is waiting for carries its tag; the hub takes only that one.
    if (captureHub_) captureHub_->complete(transfer);
    controller_.acceptTransfer(transfer);
    co_return;
  }

 private:
  AiChatController& controller_;
  AiAgentVisualCaptureHub* captureHub_;
};

// One recognition for the draft through the main window's OCR messages.
QCoro::Task<AiDraftRecognition> recognizeForDraft(OcrMessageCall call, QString path, QString pipelineId, QString requestId) {
  auto recognizing = requestOcrRecognition(std::move(call), std::move(path), std::move(pipelineId), std::move(requestId));
  const common::Json reply = co_await recognizing;
  co_return draftRecognitionFromReply(reply);
}

}  // namespace

AiChatToolTab::AiChatToolTab(Links links) : links_(std::move(links)), prefs_(links_.preferences) {
  ai::AiApiKeySource* keys = &noKeys();
  if (links_.secrets) {
    secrets_ = std::make_unique<SecureSecretStore>(*links_.secrets);
    keys_ = std::make_unique<CloudCredentialStore>(*secrets_);
    keys = keys_.get();
  }
  catalog_ = std::make_unique<AiChatConfigGateway>(links_.invokeMain, *keys);
  gateway_ = std::make_unique<ai::AiChatGateway>(*catalog_);
  registry_ = buildAiAgentToolRegistry(AiAgentCapabilityPreferences(prefs_), links_.agentTools);
  approvals_ = std::make_unique<AiAgentApprovalBroker>();
  AiChatControllerServices services;
  services.catalog = catalog_.get();
  services.gateway = gateway_.get();
  services.prefs = prefs_;
  services.registry = registry_.get();
  services.approvals = approvals_.get();
  services.cancelVisualTasks = links_.cancelVisualTasks;
  if (links_.invokeMain) services.store = std::make_shared<AiChatStoreGateway>(links_.invokeMain);
  if (links_.callMain) {
    services.recognizeImage = [call = links_.callMain](QString path, QString pipelineId, QString requestId) {
      return recognizeForDraft(call, std::move(path), std::move(pipelineId), std::move(requestId));
    };
  }
  controller_ = std::make_unique<AiChatController>(std::move(services));
  controller_->build();
}

AiChatToolTab::~AiChatToolTab() {
  if (controller_) controller_->dispose();
}

namespace {

QCoro::Task<void> openMainAiSettings(AiChatStoreGateway::Invoke invoke) {
  try {
    QCoro::Task<SettingsOpened> opening = MessageLine(std::move(invoke), DesktopWindowKind::aiChat).send(kAiChatSettings, NoPayload{}, QString());
    co_await std::move(opening);
  } catch (const std::exception& e) {
    common::debugLog("ai-chat", QStringLiteral("the main window did not open the AI settings: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace

std::unique_ptr<ToolSession> AiChatToolTab::makeSession() { return std::make_unique<AiChatToolSession>(*controller_, links_.captureHub); }

QWidget* AiChatToolTab::makePage(QWidget* parent) {
  AiChatWindowPageDependencies d;
  d.controller = controller_.get();
  d.captureHub = links_.captureHub;
  d.approvals = approvals_.get();
  d.chooseFiles = links_.chooseFiles;
  d.historyPresenter = links_.historyPresenter;
  d.replyImageEditor = links_.replyImageEditor;
  if (links_.invokeMain) {
    d.openAiSettings = [invoke = links_.invokeMain] { openMainAiSettings(invoke); };
  }
  return new AiChatWindowPage(std::move(d), parent);
}

}  // namespace app
