#include "app/core/agent/tools/ai_capability_prompt_catalog.h"

#include <gtest/gtest.h>

namespace app {
namespace {

using C = AiAgentCapability;
namespace Catalog = AiCapabilityPromptCatalog;

TEST(AiCapabilityPromptCatalog, PromptListsPickedCapabilitiesInCatalogOrder) {
  EXPECT_EQ(Catalog::definitions().size(), 12u);
  EXPECT_EQ(Catalog::definitionFor(C::shell).group, AiAgentCapabilityGroup::scriptOperation);
  EXPECT_EQ(Catalog::buildPrompt({C::shell, C::files, C::shell}),
            "你是 Tolvane 工作助手。\n\n本次可用能力：\n"
            "- 文件操作：使用文件能力安全地查看、读取、复制或整理用户指定的文件。\n"
            "- 脚本操作：仅在用户明确授权后运行必要的脚本，并返回实际命令结果。\n\n"
            "执行规则：只使用已启用能力；涉及写入、删除、联网或桌面操作时，先遵守授权模式；完成后报告实际结果、输出路径和失败项。");
  EXPECT_EQ(Catalog::buildSystemPromptAppendix({}), "");
  EXPECT_TRUE(Catalog::buildSystemPromptAppendix({C::ocr}).startsWith("\n\n当前全局能力提示词：\n你是 Tolvane 工作助手。"));
}

TEST(AiCapabilityPromptCatalog, ExamplesFollowThePick) {
  EXPECT_EQ(Catalog::buildExamplePrompt({}), "");
  EXPECT_EQ(Catalog::buildExamplePrompt({C::annotation}), Catalog::definitionFor(C::annotation).example);
  EXPECT_EQ(Catalog::buildExamplePrompt({C::ocr, C::annotation, C::screenshot}),
            "请打开目标应用并截取首页，指定截图尺寸；在 logo 周围画红色矩形框，并将敏感数据打上马赛克。完成后返回结果图片。");
  EXPECT_EQ(Catalog::buildExamplePrompt({C::translation, C::ocr}),
            "请使用OCR 识别、翻译完成以下任务：\n\n请在这里补充具体对象、操作步骤和输出要求。完成后报告实际结果、失败项和输出路径。");
}

TEST(AiCapabilityPromptCatalog, RecognisesCapabilityQuestions) {
  EXPECT_TRUE(isAiCapabilityQuestion("你 能 帮 我 做 什 么？"));
  EXPECT_TRUE(isAiCapabilityQuestion("请问你有哪些能力"));
  EXPECT_TRUE(isAiCapabilityQuestion("你会什么"));
  EXPECT_FALSE(isAiCapabilityQuestion("他能做的事"));
}

}  // namespace
}  // namespace app
