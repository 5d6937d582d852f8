#include <gtest/gtest.h>

#include "app/core/agent/tools/ai_capability_prompt_catalog.h"
#include "app/core/chat/session/ai_context_budget.h"
#include "app/core/chat/session/ai_system_prompt.h"

namespace app {
namespace {

struct PromptFigure {
  const char* name;
  AiSystemPromptInputs inputs;
  qsizetype length;
  std::int64_t fingerprint;
};

// The figures printed by testdata/system_prompt_reference.py, which holds its own copy of the texts.
TEST(AiSystemPromptTest, TextsMatchTheReference) {
  EXPECT_EQ(aiWorkRules().size(), 3822);
  EXPECT_EQ(contextFingerprint(aiWorkRules()), 1040422767);
  const PromptFigure figures[] = {
      {"question", {false, AiAgentPermissionMode::full, {}}, 344, 1012048330},
      {"work-always", {true, AiAgentPermissionMode::full, {}}, 4130, 133952095},
      {"work-smart", {true, AiAgentPermissionMode::smart, {}}, 4137, 1802649584},
      {"work-ask", {true, AiAgentPermissionMode::ask, {}}, 4142, 264443184},
  };
  for (const auto& figure : figures) {
    const QString prompt = aiBaseSystemPrompt(figure.inputs);
    EXPECT_EQ(prompt.size(), figure.length) << figure.name;
    EXPECT_EQ(contextFingerprint(prompt), figure.fingerprint) << figure.name;
  }
}

TEST(AiSystemPromptTest, QuestionModeNeverCarriesTheWorkRules) {
  for (const auto permission : {AiAgentPermissionMode::ask, AiAgentPermissionMode::smart, AiAgentPermissionMode::full}) {
    const QString prompt = aiBaseSystemPrompt({false, permission, {}});
    EXPECT_FALSE(prompt.contains(aiWorkRules()));
    EXPECT_FALSE(prompt.contains(QStringLiteral("完全访问")));
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("不额外添加标题、表格或解释。")));
  }
}

TEST(AiSystemPromptTest, CapabilitiesAndSummaryFollowTheBase) {
  const std::vector capabilities{AiAgentCapability::ocr, AiAgentCapability::files};
  const AiSystemPromptInputs work{true, AiAgentPermissionMode::full, capabilities};
  const QString appendix = AiCapabilityPromptCatalog::buildSystemPromptAppendix(capabilities);
  ASSERT_TRUE(appendix.startsWith(QStringLiteral("\n\n当前全局能力提示词：\n")));
  const QString base = aiBaseSystemPrompt(work);
  EXPECT_TRUE(base.endsWith(QStringLiteral("完全访问：在用户当前任务范围内直接执行已登记工具。") + appendix));

  EXPECT_EQ(aiSystemPrompt(work, QStringLiteral("  \n")), base);
  EXPECT_EQ(aiSystemPrompt(work, std::nullopt), base);
  EXPECT_EQ(aiSystemPrompt(work, QStringLiteral("  目标：裁剪 \n")),
            base + QStringLiteral("\n\n以下是此前对话的压缩摘要，仅作为历史事实参考：\n---\n目标：裁剪\n---"));
}

}  // namespace
}  // namespace app
