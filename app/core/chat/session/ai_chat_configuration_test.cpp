#include <gtest/gtest.h>

#include "app/core/chat/session/ai_chat_configuration.h"
#include "app/core/chat/session/ai_chat_controller_test_support.h"

namespace app {
namespace {

using testing::chatModel;
using testing::chatProvider;

ConfiguredAiCatalog catalogOf(std::vector<ConfiguredAiProvider> providers, const QString& active) {
  return {std::move(providers), active};
}

struct Loaded {
  AiChatState state;
  AiChatSelectionMemory memory;
};

Loaded load(const ConfiguredAiCatalog& catalog, const AiChatStoredSelections& stored, Loaded before, bool initial) {
  const auto choice = chooseConfiguration(catalog, stored, before.memory, before.state, initial);
  return {before.state.copyWith(choice.changes), choice.memory};
}

TEST(AiChatConfigurationTest, FirstLoadUsesStoredChoicesOnlyWhenUsable) {
  ConfiguredAiProvider a = chatProvider("a", "http://127.0.0.1:1", {chatModel("a1"), chatModel("a2")});
  ConfiguredAiProvider b = chatProvider("b", "http://127.0.0.1:1", {chatModel("b1"), chatModel("b2")});
  ConfiguredAiProvider off = chatProvider("off", "http://127.0.0.1:1", {chatModel("o1")});
  off.enabled = false;
  b.models[0].enabled = false;  // b's default is disabled
  const auto catalog = catalogOf({off, a, b}, "a");
  const Loaded start{AiChatState::initial(), {}};

  auto fresh = load(catalog, {}, start, true);
  EXPECT_EQ(fresh.state.providerId, "a");
  EXPECT_EQ(fresh.state.modelId, "a1");
  EXPECT_EQ(fresh.state.providers.size(), 2u);
  EXPECT_EQ(fresh.state.thinkingLevel, ThinkingLevel::balanced);

  auto storedDisabled = load(catalog, {.provider = "off", .model = "o1"}, start, true);
  EXPECT_EQ(storedDisabled.state.providerId, "a");
  EXPECT_EQ(storedDisabled.state.modelId, "a1");

  auto fallsToFirstEnabled = load(catalog, {.provider = "b", .model = "b1", .thinking = "fastest"}, start, true);
  EXPECT_EQ(fallsToFirstEnabled.state.providerId, "b");
  EXPECT_EQ(fallsToFirstEnabled.state.modelId, "b2");
  EXPECT_EQ(fallsToFirstEnabled.state.thinkingLevel, ThinkingLevel::balanced);

  ConfiguredAiProvider empty = chatProvider("e", "http://127.0.0.1:1", {});
  auto noModels = load(catalogOf({empty}, "e"), {}, start, true);
  EXPECT_EQ(noModels.state.providerId, "e");
  EXPECT_EQ(noModels.state.modelId, "");

  auto nothing = load(catalogOf({}, ""), {}, start, true);
  EXPECT_TRUE(nothing.state.providers.empty());
  EXPECT_EQ(nothing.state.providerId, "");
  EXPECT_FALSE(nothing.state.composerError);
}

TEST(AiChatConfigurationTest, AWindowKeepsItsChoiceUntilTheCatalogMoves) {
  const ConfiguredAiProvider a = chatProvider("a", "http://127.0.0.1:1", {chatModel("a1")});
  const ConfiguredAiProvider b = chatProvider("b", "http://127.0.0.1:1", {chatModel("b1")});
  const ConfiguredAiProvider c = chatProvider("c", "http://127.0.0.1:1", {chatModel("c1")});
  Loaded loaded = load(catalogOf({a, b, c}, "a"), {}, {AiChatState::initial(), {}}, true);
  loaded.memory.chosenProviderId = "b";  // setModel in this window
  loaded.memory.chosenModelId = "b1";
  loaded = load(catalogOf({a, b, c}, "a"), {}, loaded, false);
  EXPECT_EQ(loaded.state.providerId, "b");
  loaded = load(catalogOf({a, b, c}, "c"), {}, loaded, false);
  EXPECT_EQ(loaded.state.providerId, "c");
  EXPECT_EQ(loaded.state.modelId, "c1");
  EXPECT_FALSE(loaded.memory.chosenProviderId);
}

TEST(AiChatConfigurationTest, StoredModeAndConversation) {
  AiChatState state = AiChatState::initial();
  const QString questionId = state.conversations[0].id;
  const QString workId = state.conversations[1].id;
  const auto catalog = catalogOf({}, "");
  auto workWithQuestionActive = load(catalog, {.mode = "work", .activeConversation = questionId}, {state, {}}, true);
  EXPECT_EQ(workWithQuestionActive.state.mode, AiChatMode::work);
  EXPECT_EQ(workWithQuestionActive.state.activeConversationId, workId);
  auto noMode = load(catalog, {.activeConversation = workId}, {state, {}}, true);
  EXPECT_EQ(noMode.state.mode, AiChatMode::work);
  EXPECT_EQ(noMode.state.activeConversationId, workId);

  state.conversations.pop_back();  // no work conversation left
  EXPECT_THROW(chooseConfiguration(catalog, {.mode = "work"}, {}, state, true), std::runtime_error);
}

TEST(AiChatConfigurationTest, CapabilitiesFromStoredText) {
  EXPECT_EQ(capabilitiesFromJson(QString(R"(["ocr", 3, "nope", "files", "ocr"])")),
            (std::vector{AiAgentCapability::ocr, AiAgentCapability::files}));
  EXPECT_TRUE(capabilitiesFromJson(QString("not json")).empty());
  EXPECT_TRUE(capabilitiesFromJson(QString(R"({"ocr":true})")).empty());
  EXPECT_TRUE(capabilitiesFromJson(std::nullopt).empty());
}

}  // namespace
}  // namespace app
