#pragma once

#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

#include "app/core/chat/session/ai_chat_controller.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

// A chat controller over the real gateway, tool registry, approval broker and a real preference
// file; the catalog is held in memory (the window's catalog source asks the main window).
namespace app::testing {

class MemoryCatalog : public AiProviderCatalogSource {
 public:
  ConfiguredAiCatalog catalog;
  bool failing = false;
  int loads = 0;
  // While set, loads wait for it (the main window answers late).
  std::optional<common::AsyncEvent> hold;
  QCoro::Task<ConfiguredAiCatalog> load() override {
    ++loads;
    if (failing) throw std::runtime_error("catalog unavailable");
    const std::optional<common::AsyncEvent> gate = hold;
    if (gate) co_await gate->wait();
    ConfiguredAiCatalog copy = catalog;  // QCoro moves from whatever co_return names
    co_return copy;
  }
  QCoro::Task<std::optional<QString>> readApiKey(QString) override { co_return QStringLiteral("sk-local-test"); }
};

inline ConfiguredAiModel chatModel(const QString& id, std::int64_t contextWindow = 1000000, bool tools = true,
                                   bool images = false) {
  ConfiguredAiModel model;
  model.id = id;
  model.name = id;
  model.contextWindow = contextWindow;
  model.maxOutputTokens = 8;
  model.storedApplicationCapabilities = CloudCapabilities{CloudCapability::aiChat};
  AiModelCapabilities ai{AiModelCapability::textInput};
  if (tools) ai.insert(AiModelCapability::toolCalling);
  if (images) ai.insert(AiModelCapability::imageInput);
  model.storedAiCapabilities = ai;
  return model;
}

inline ConfiguredAiProvider chatProvider(const QString& id, const QString& baseUrl, std::vector<ConfiguredAiModel> models) {
  ConfiguredAiProvider provider;
  provider.id = id;
  provider.name = id + QStringLiteral(" 服务");
  provider.baseUrl = baseUrl;
  provider.defaultModelId = models.empty() ? QString() : models.front().id;
  provider.models = std::move(models);
  provider.timeoutSeconds = 20;
  provider.hasKey = true;
  provider.credentialReady = true;
  return provider;
}

class ChatFixture {
 public:
  // A small bound on replies lets a test flood the gateway without waiting for the real one.
  explicit ChatFixture(ai::AiReplyLimits limits = {}) : gateway(catalog, limits) {}
  // What the test left queued is written now, not during the next test.
  ~ChatFixture() {
    if (!controller) return;
    controller->dispose();
    common::waitForTask(controller->flushPreferences());
  }

  AiChatControllerServices services() {
    AiChatControllerServices s;
    s.catalog = &catalog;
    s.gateway = &gateway;
    s.prefs = prefs();
    s.registry = &registry;
    s.approvals = &broker;
    s.cancelVisualTasks = [this] { ++visualCancels; };
    return s;
  }
  // Each handle shares the store, so a write queued by a controller gone with an earlier test
  // never reaches a destroyed one.
  Prefs prefs() {
    return Prefs([store = store] { return store.get(); });
  }

  AiChatController& start() {
    controller = std::make_unique<AiChatController>(services());
    controller->build();
    common::waitForTask(controller->initialization());
    return *controller;
  }
  void type(const QString& text, std::vector<ToolInput> attachments = {}) {
    controller->replaceState(controller->state().copyWith({.draft = text, .draftAttachments = std::move(attachments)}));
  }
  void send() { common::waitForTask(controller->send()); }
  const ChatConversation& active() const { return controller->state().activeConversation(); }
  const ChatMessage& lastMessage() const { return active().messages.back(); }

  QTemporaryDir dir;
  std::shared_ptr<platform::PreferenceStore> store = std::make_shared<platform::PreferenceStore>(dir.filePath("preferences.json"));
  MemoryCatalog catalog;
  ai::AiChatGateway gateway{catalog};
  AiAgentToolRegistry registry{AiAgentCapabilityPreferences(prefs())};
  AiAgentApprovalBroker broker;
  int visualCancels = 0;
  std::unique_ptr<AiChatController> controller;
};

}  // namespace app::testing
