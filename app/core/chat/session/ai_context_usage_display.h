#pragma once

#include <QString>

#include <vector>

#include "app/core/chat/store/ai_context_usage.h"

namespace app {

// How much of the ring the usage fills, 0..1; an empty window fills nothing.
double contextUsageRatio(const AiContextUsage& usage);
// Above 80 % the ring turns to the danger colour; exactly 80 % does not.
bool isContextUsageCritical(const AiContextUsage& usage);

enum class AiContextShareColor { accent, orange, iconGrey, green, muted, amber };

// One line of the breakdown: its share of the used tokens, "12.5%".
struct AiContextShareRow {
  QString label;
  int tokens = 0;
  QString share;
  AiContextShareColor color = AiContextShareColor::accent;
};

// The six breakdown lines in display order. Shares divide by the used count itself, so a
// provider-reported total need not add up to 100 %.
std::vector<AiContextShareRow> contextShareRows(const AiContextUsage& usage);

}  // namespace app
