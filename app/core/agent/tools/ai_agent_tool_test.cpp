#include <gtest/gtest.h>

#include "app/core/agent/tools/ai_agent_tool.h"
#include "app/core/agent/tools/ai_agent_tool_arguments.h"
#include "app/core/agent/tools/ai_agent_tool_result.h"
#include "app/core/agent/tools/ai_agent_tool_result_codec.h"

namespace app {
namespace {

using common::Json;

TEST(AiAgentToolCall, ReadsArgumentsLeniently) {
  struct Case {
    Json arguments;
    Json expected;
  };
  const Case cases[] = {
      {Json::object({{"path", "a.txt"}}), Json::object({{"path", "a.txt"}})},
      {"{\"path\":\"b\"}", Json::object({{"path", "b"}})},
      {"   ", Json::object()},
      {"[1,2]", Json::object()},
      {"not json", Json::object()},
      {42, Json::object()},
      {Json::array({1}), Json::object()},
      {Json(), Json::object()},
  };
  for (const Case& c : cases) {
    const auto call = AiAgentToolCall::fromJson(Json::object({{"id", "c1"}, {"name", "file.read"}, {"arguments", c.arguments}}));
    EXPECT_EQ(call.arguments, c.expected) << c.arguments.dump();
  }
}

TEST(AiAgentToolCall, IdsAndNamesAreTextTrimmed) {
  const auto call = AiAgentToolCall::fromJson(Json::object({{"id", 12}, {"name", "  file.read "}}));
  EXPECT_EQ(call.id, "12");
  EXPECT_EQ(call.name, "file.read");
  EXPECT_EQ(AiAgentToolCall::fromJson(Json::object()).id, "");
}

TEST(AiAgentToolDefinition, TravelsUnderItsWireName) {
  EXPECT_EQ(aiAgentToolWireName("file.read"), "file_read");
  EXPECT_EQ(aiAgentToolWireName("color.sample.start"), "color_sample_start");
  EXPECT_EQ(aiAgentToolWireName("shell_run"), "shell_run");
  EXPECT_EQ(aiAgentToolWireName("a-b c/文"), "a-b_c__");
  const AiAgentToolDefinition tool{"file.read", "读取文件", Json::object({{"type", "object"}}), AiAgentToolRisk::readOnly,
                                   AiAgentCapability::files};
  EXPECT_EQ(common::writeJson(tool.toJson()),
            R"({"type":"function","function":{"name":"file_read","description":"读取文件","parameters":{"type":"object"}}})");
}

TEST(AiAgentToolResult, ContentLeavesOutAbsentValues) {
  const auto failure = AiAgentToolResult::failure("c1", "file.read", "notFound", "文件不存在");
  EXPECT_EQ(failure.content(), R"({"ok":false,"tool":"file.read","code":"notFound","error":"文件不存在","durationMs":0})");
  AiAgentToolResult success;
  success.callId = "c2";
  success.toolName = "file.list";
  success.ok = true;
  success.data = Json::object();
  success.durationMs = 7;
  EXPECT_EQ(success.content(), R"({"ok":true,"tool":"file.list","data":{},"durationMs":7})");
  EXPECT_EQ(common::writeJson(encodeAiAgentToolResultRecord(failure)),
            R"({"callId":"c1","toolName":"file.read","ok":false,"data":null,"error":"文件不存在","code":"notFound","attachments":[],"durationMs":0})");
}

TEST(AiAgentToolArguments, MalformedArgumentsFailTheCall) {
  const auto invalid = invalidToolArguments(AiAgentToolCall{"c", "file.read", Json::object()}, "缺少 path");
  EXPECT_EQ(invalid.code, QString("invalidArguments"));
  EXPECT_FALSE(invalid.ok);
}

TEST(AiAgentCapability, NamesAndLabels) {
  EXPECT_EQ(aiAgentCapabilityName(AiAgentCapability::windows), "windows");
  EXPECT_EQ(aiAgentCapabilityLabel(AiAgentCapability::ocr), "OCR 识别");
  EXPECT_EQ(aiAgentCapabilityFromName("shell"), AiAgentCapability::shell);
  EXPECT_FALSE(aiAgentCapabilityFromName("Shell"));
}

}  // namespace
}  // namespace app
