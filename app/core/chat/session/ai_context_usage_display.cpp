#include "app/core/chat/session/ai_context_usage_display.h"

#include <algorithm>

namespace app {

double contextUsageRatio(const AiContextUsage& usage) {
  if (usage.contextWindow <= 0) return 0.0;
  return std::clamp(static_cast<double>(usage.usedTokens) / static_cast<double>(usage.contextWindow), 0.0, 1.0);
}

bool isContextUsageCritical(const AiContextUsage& usage) { return contextUsageRatio(usage) > 0.8; }

namespace {

QString shareOf(int tokens, int used) {
  if (used == 0) return QStringLiteral("0.0%");
  return QString::number(static_cast<double>(tokens) / static_cast<double>(used) * 100.0, 'f', 1) + QLatin1Char('%');
}

}  // namespace

std::vector<AiContextShareRow> contextShareRows(const AiContextUsage& usage) {
  const auto row = [&](const char* label, int tokens, AiContextShareColor color) {
    return AiContextShareRow{QString::fromUtf8(label), tokens, shareOf(tokens, usage.usedTokens), color};
  };
  return {row("工具", usage.attachmentTokens, AiContextShareColor::accent),
          row("系统提示词", usage.systemPromptTokens, AiContextShareColor::orange),
          row("技能", 0, AiContextShareColor::iconGrey),
          row("消息", usage.messageTokens, AiContextShareColor::green),
          row("其他", usage.overheadTokens, AiContextShareColor::muted),
          row("记忆", usage.summaryTokens, AiContextShareColor::amber)};
}

}  // namespace app
