#include "app/main/window_kind.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(WindowKindTest, LaunchTextThenCommandLine) {
  const std::string diag = kVisibleAgentWorkflowArgument;
  struct Case {
    std::string launch;
    std::vector<std::string> args;
    WindowKind kind;
  };
  const std::string group =
      R"({"id":"g1","tabs":[{"id":"ocr:default","kind":"ocr"}],"activeTabId":"ocr:default",)"
      R"("bounds":{"left":0,"top":0,"width":600,"height":400},"pinned":true})";
  auto toolGroup = [&](const std::string& mainId, const std::string& rest = "") {
    return R"({"windowType":"toolGroup","mainWindowId":")" + mainId + R"(","group":)" + group + rest + "}";
  };
  const std::vector<Case> cases = {
      {"", {}, WindowKind::main},
      {"", {diag}, WindowKind::diagnosticRun},
      {"", {"--visible-agent-workflow=1"}, WindowKind::main},
      {"", {"--background"}, WindowKind::main},
      // A bubble wins over the diagnostic argument.
      {R"({"windowType":"screenshotBubble","mainWindowId":"0"})", {diag}, WindowKind::screenshotBubble},
      {R"({"windowType":"screenshotBubble","mainWindowId":"0","config":"garbage"})", {}, WindowKind::screenshotBubble},
      // A shortcut action that is not a text counts as an unknown one: still the bubble.
      {R"({"windowType":"screenshotBubble","mainWindowId":"0","config":{"primaryAction":"capture",)"
       R"("shortcuts":[{"action":7,"enabled":true},{"action":"history","enabled":true}]}})",
       {}, WindowKind::screenshotBubble},
      {toolGroup("0"), {}, WindowKind::toolGroup},
      {toolGroup("0", R"(,"payload":{"a":1})"), {diag}, WindowKind::toolGroup},
      {toolGroup("0", R"(,"payload":[1])"), {}, WindowKind::toolGroup},
      // Any other launch text is unreadable, never a second main window.
      {R"({"windowType":"screenshotBubble","mainWindowId":""})", {}, WindowKind::unreadable},
      {R"({"windowType":"screenshotBubble"})", {diag}, WindowKind::unreadable},
      {toolGroup(""), {}, WindowKind::unreadable},
      {R"({"windowType":"toolGroup","mainWindowId":"0","group":{"id":"g1"}})", {}, WindowKind::unreadable},
      {R"({"windowType":"toolGroup","mainWindowId":"0","group":"g1"})", {diag}, WindowKind::unreadable},
      {R"({"windowType":"other","mainWindowId":"0"})", {}, WindowKind::unreadable},
      {R"({"windowType":"screenshotBubble","mainWindowId":7})", {}, WindowKind::unreadable},
      {"not json", {diag}, WindowKind::unreadable},
      {"   ", {}, WindowKind::unreadable},
      {"[1,2]", {}, WindowKind::unreadable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseWindowKind(QString::fromStdString(c.launch), c.args), c.kind) << c.launch;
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
