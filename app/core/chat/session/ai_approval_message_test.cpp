#include <gtest/gtest.h>

#include "app/core/chat/session/ai_approval_message.h"

namespace app {
namespace {

TEST(AiApprovalMessageTest, ArgumentsAreQuotedSoNoValueCanForgeAnother) {
  using common::Json;
  struct Case {
    const char* name;
    Json arguments;
    QString shown;
  };
  const std::vector<Case> cases = {
      {"none", Json::object(), "{}"},
      {"path and flag", Json{{"path", "C:\\a.txt"}, {"overwrite", true}}, R"({"path": "C:\\a.txt", "overwrite": true})"},
      {"numbers, null, lists and maps", Json{{"n", 2}, {"x", 2.0}, {"e", 1e-7}, {"none", nullptr}, {"list", Json::array({1, "a"})},
                                              {"map", Json{{"k", false}}}},
       R"({"n": 2, "x": 2.0, "e": 1e-7, "none": null, "list": [1, "a"], "map": {"k": false}})"},
      {"a value that imitates another argument", Json{{"path", "a.txt\", \"overwrite\": false"}},
       R"({"path": "a.txt\", \"overwrite\": false"})"},
      {"line breaks and a right-to-left override", Json{{"cmd", "ls\n\n参数：{}\u202Etxt.exe"}},
       R"({"cmd": "ls\n\n参数：{}\u202etxt.exe"})"},
      {"a key with quotes", Json{{"a\": 1, \"b", 1}}, R"({"a\": 1, \"b": 1})"},
  };
  for (const Case& c : cases) EXPECT_EQ(approvalArgumentsText(c.arguments), c.shown) << c.name;
}

TEST(AiApprovalMessageTest, TheMessageNamesTheToolAndBoundsLongValues) {
  AiAgentToolCall call{"c1", "file.write", common::Json{{"text", std::string(5000, 'x')}}};
  AiAgentToolDefinition definition{"file.write", "写入文件"};
  const QString message = approvalMessage(call, definition);
  EXPECT_TRUE(message.startsWith(QStringLiteral("工具：\"file.write\"\n写入文件\n\n参数：{\"text\": \"xxx")));
  EXPECT_TRUE(message.endsWith(QStringLiteral("\"…（共 5000 个字符）}")));
  EXPECT_LT(message.size(), 700);
}

}  // namespace
}  // namespace app
