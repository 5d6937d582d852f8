#include "app/core/agent/browser/agent_browser_codec.h"

#include <gtest/gtest.h>

#include <limits>

namespace app {
namespace {

using common::Json;

// The page looks a target up with `if (target.agentId)` and String(target.agentId): a falsy member
// names nothing, any other reaches the page as its String() text.
TEST(AgentBrowserCodecTest, ATargetReadsItsMembersAsThePageScriptDoes) {
  const struct {
    Json target;
    Json asSent;
  } rows[] = {
      {{{"agentId", "tolvane-agent-3"}, {"selector", "#go"}, {"index", 2}},
       {{"agentId", "tolvane-agent-3"}, {"selector", "#go"}, {"index", 2}}},
      {{{"agentId", ""}, {"selector", nullptr}, {"index", 2.0}}, {{"index", 2}}},
      {{{"agentId", 0}, {"selector", false}, {"index", 2.5}}, Json::object()},
      {{{"agentId", 12}, {"selector", true}, {"index", "3"}}, {{"agentId", "12"}, {"selector", "true"}}},
      {{{"agentId", 1.5}, {"selector", Json::object()}}, {{"agentId", "1.5"}, {"selector", "[object Object]"}}},
      {{{"agentId", 3.0e6}, {"selector", Json::array({"a", nullptr, 2})}}, {{"agentId", "3000000"}, {"selector", "a,,2"}}},
      {{{"index", -1}}, {{"index", -1}}},
      {{{"index", 1e300}}, {{"index", std::numeric_limits<std::int64_t>::max()}}},
      {"#go", Json::object()},
      {Json::array({"tolvane-agent-1"}), Json::object()},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(encodeBrowserTarget(decodeBrowserTarget(row.target)), row.asSent) << row.target.dump();
  }
}

TEST(AgentBrowserCodecTest, OutcomesKeepTheKeysAndNumbersThePageGave) {
  EXPECT_EQ(common::writeJson(encodeBrowserOutcome(AiAgentBrowserScrollPosition{0, 120.5, 4000, 900})),
            R"({"x":0,"y":120.5,"height":4000,"viewportHeight":900})");
  AiAgentBrowserNavigation navigation;
  navigation.frameId = QStringLiteral("F1");
  navigation.loaderId = QStringLiteral("L1");
  navigation.errorText = QStringLiteral("net::ERR_ABORTED");
  navigation.navigationWarning = QStringLiteral("net::ERR_ABORTED");
  navigation.usedLocationFallback = true;
  EXPECT_EQ(common::writeJson(encodeBrowserOutcome(navigation)),
            R"({"frameId":"F1","loaderId":"L1","errorText":"net::ERR_ABORTED","navigationWarning":"net::ERR_ABORTED",)"
            R"("navigationFallback":"location.href"})");
  EXPECT_EQ(encodeBrowserOutcome(AiAgentBrowserElementAction{false, QStringLiteral("click")}),
            (Json{{"ok", false}, {"error", "找不到网页元素"}}));
}

}  // namespace
}  // namespace app
