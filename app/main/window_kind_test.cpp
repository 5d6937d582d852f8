#include "app/main/window_kind.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(WindowKindTest, LaunchTextThenCommandLine) {
  const std::string diag = kVisibleAgentWorkflowArgument;
  struct Case {
    const char* launch;
    std::vector<std::string> args;
    WindowKind kind;
  };
  const std::vector<Case> cases = {
      {"", {}, WindowKind::main},
      {"", {diag}, WindowKind::diagnosticRun},
      {"", {"--visible-agent-workflow=1"}, WindowKind::main},
      {"", {"--background"}, WindowKind::main},
      // A bubble wins over the diagnostic argument.
      {R"({"windowType":"screenshotBubble","mainWindowId":"0"})", {diag}, WindowKind::screenshotBubble},
      {R"({"windowType":"screenshotBubble","mainWindowId":"0","config":"garbage"})", {}, WindowKind::screenshotBubble},
      {R"({"windowType":"screenshotBubble","mainWindowId":""})", {}, WindowKind::main},
      {R"({"windowType":"screenshotBubble"})", {diag}, WindowKind::diagnosticRun},
      {R"({"windowType":"toolGroup","mainWindowId":"0","group":{"id":"g1"}})", {}, WindowKind::toolGroup},
      {R"({"windowType":"toolGroup","mainWindowId":"0","group":{"id":"g1"},"payload":{"a":1}})", {diag},
       WindowKind::toolGroup},
      {R"({"windowType":"toolGroup","mainWindowId":"","group":{"id":"g1"}})", {}, WindowKind::main},
      {R"({"windowType":"toolGroup","mainWindowId":"0","group":"g1"})", {diag}, WindowKind::diagnosticRun},
      {R"({"windowType":"toolGroup","mainWindowId":"0","group":{}})", {}, WindowKind::main},
      {R"({"windowType":"toolGroup","mainWindowId":"0","group":{"id":"g1"},"payload":[1]})", {}, WindowKind::main},
      {R"({"windowType":"other","mainWindowId":"0"})", {}, WindowKind::main},
      {R"({"windowType":"screenshotBubble","mainWindowId":7})", {}, WindowKind::main},
      {"not json", {diag}, WindowKind::diagnosticRun},
      {"   ", {}, WindowKind::main},
      {"[1,2]", {}, WindowKind::main},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseWindowKind(QString::fromUtf8(c.launch), c.args), c.kind) << c.launch;
  }
}

TEST(WindowKindTest, InjectedParsersAreTriedInOrder) {
  std::vector<std::string> tried;
  LaunchKindParsers parsers{[&](const QString&) {
                              tried.push_back("bubble");
                              return false;
                            },
                            [&](const QString&) {
                              tried.push_back("group");
                              return true;
                            }};
  EXPECT_EQ(chooseWindowKind("x", {}, parsers), WindowKind::toolGroup);
  EXPECT_EQ(tried, (std::vector<std::string>{"bubble", "group"}));
}

}  // namespace
}  // namespace app
