#pragma once

#include <QString>

namespace app {

// One estimate of how full the model's context window is.
struct AiContextUsage {
  int usedTokens = 0;
  int contextWindow = 0;
  int messageTokens = 0;
  int systemPromptTokens = 0;
  int attachmentTokens = 0;
  int summaryTokens = 0;
  int overheadTokens = 0;
  bool reportedByProvider = false;  // usedTokens is the provider's prompt-token count

  double percent() const;  // 0..100
  // "0%", "<0.01%", two decimals below 1, else one decimal: "0.50%", "42.3%", "100.0%".
  QString percentLabel() const;
};

}  // namespace app
