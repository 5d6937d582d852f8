#include "app/core/chat/store/ai_context_usage.h"

#include <algorithm>

namespace app {

double AiContextUsage::percent() const {
  if (contextWindow < 1) return 0.0;
  return std::clamp(static_cast<double>(usedTokens) / static_cast<double>(contextWindow) * 100.0, 0.0, 100.0);
}

QString AiContextUsage::percentLabel() const {
  const double value = percent();
  if (value == 0.0) return QStringLiteral("0%");
  if (value < 0.01) return QStringLiteral("<0.01%");
  return QString::number(value, 'f', value >= 1.0 ? 1 : 2) + QLatin1Char('%');
}

}  // namespace app
