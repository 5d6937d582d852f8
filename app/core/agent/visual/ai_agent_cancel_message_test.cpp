// The agent's stop against today's wire, byte for byte, and which request ids it names.
#include "app/core/agent/agent_messages.h"

#include <gtest/gtest.h>

#include "app/core/foundation/messaging/message_golden_test_support.h"

namespace app {
namespace {

TEST(AgentMessagesTest, GoldenRoundTrips) {
  expectGoldenRoundTrip(kAgentTaskCancel, R"({"reason":"user"})", R"({"cancelled":true})");
  expectGoldenRoundTrip(kAgentTaskCancel, R"({"reason":"user","ocrRequestId":"agent-ocr","translationRequestId":"agent-9"})",
                        R"({"cancelled":true})");
  expectGoldenRoundTrip(kAgentTaskCancel, R"({"reason":"user","translationRequestId":"agent-7"})", R"({"cancelled":false})");
}

TEST(AgentMessagesTest, AnEmptyOrNonTextIdNamesNoRequest) {
  struct Case {
    const char* payload;
    std::optional<QString> ocr;
    std::optional<QString> translation;
  };
  const Case cases[] = {
      {R"({"reason":"user","ocrRequestId":"","translationRequestId":""})", std::nullopt, std::nullopt},
      {R"({"ocrRequestId":7,"translationRequestId":null})", std::nullopt, std::nullopt},
      {R"({"ocrRequestId":" ","translationRequestId":"t"})", QStringLiteral(" "), QStringLiteral("t")},
      {R"([])", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const AgentCancelRequest request = kAgentTaskCancel.request.decode(*common::parseJson(c.payload));
    EXPECT_EQ(request.ocrRequestId, c.ocr) << c.payload;
    EXPECT_EQ(request.translationRequestId, c.translation) << c.payload;
  }
  EXPECT_FALSE(kAgentTaskCancel.reply.decode(common::Json()).cancelled) << "no answer is no cancel";
}

}  // namespace
}  // namespace app
