#include <gtest/gtest.h>

#include "app/core/foundation/messaging/message_golden_test_support.h"
#include "app/core/history/chat_config/chat_config_messages.h"

namespace app {
namespace chat_config_messages_test {

// A provider as the main window's catalog writes it: key presence only, never the key.
constexpr const char* kOneProvider =
    R"({"providers":[{"id":"p","name":"P","base_url":"https://api.example.com/v1","api_format":"chat-completions",)"
    R"("model":"m1","models":[{"id":"m1","name":"M1","context_window":1000000,"max_output_tokens":128000,)"
    R"("input_types":["文本"],"output_types":["文本"],"enabled":true,"capabilities":["textInput","aiChat"],)"
    R"("application_capabilities":["aiChat"],"ai_capabilities":["textInput"]}],"timeout_seconds":60,"enabled":true,)"
    R"("has_key":true,"preset_id":"custom-ai","region_id":"custom","capabilities":["aiChat"],"credential_kind":"apiKey",)"
    R"("credential_ready":true}],"active_provider_id":"p"})";

TEST(ChatConfigMessages, TheCatalogKeepsItsWire) {
  expectGoldenRoundTrip(kAiChatConfig, "{}", kOneProvider);
  expectGoldenRoundTrip(kAiChatConfig, "{}", R"({"providers":[],"active_provider_id":""})");
}

TEST(ChatConfigMessages, AReplyThatIsNoMapIsTheEmptyCatalog) {
  for (const char* reply : {"null", "[]", R"("providers")", "7"}) {
    const ConfiguredAiCatalog catalog = kAiChatConfig.reply.decode(*common::parseJson(reply));
    EXPECT_TRUE(catalog.providers.empty()) << reply;
    EXPECT_TRUE(catalog.activeProviderId.isEmpty()) << reply;
  }
}

}  // namespace chat_config_messages_test
}  // namespace app
