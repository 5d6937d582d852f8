#include "app/core/chat/session/ai_history_color_results.h"

#include <algorithm>
#include <set>

#include "app/core/history/history_record_messages.h"
#include "common/json_fields.h"

namespace app {
namespace {

QString cardKey(const AiHistoryColor& color) { return color.recordId + QLatin1Char(':') + QString::number(color.argb); }

const common::Json* colourList(const common::Json& record) {
  const auto matched = record.find("matchedColors");
  if (matched != record.end() && matched->is_array() && !matched->empty()) return &*matched;
  const auto colors = record.find("colors");
  if (colors != record.end() && colors->is_array()) return &*colors;
  return nullptr;
}

}  // namespace

std::vector<AiHistoryColor> historyColorsFromToolResult(const AiAgentToolResult& result) {
  std::vector<AiHistoryColor> cards;
  if (!result.ok || result.toolName != QLatin1String("history.search") || !result.data || !result.data->is_object()) {
    return cards;
  }
  const auto records = result.data->find("records");
  if (records == result.data->end() || !records->is_array()) return cards;
  std::set<QString> seen;
  for (const common::Json& record : *records) {
    if (!record.is_object() || common::textOf(record, "kind") != QStringLiteral("color")) continue;
    const auto id = common::textOf(record, "id");
    const common::Json* colors = colourList(record);
    if (!id || !colors) continue;
    const QString title = common::textOf(record, "title").value_or(QStringLiteral("历史色卡"));
    for (const common::Json& element : *colors) {
      const auto argb = colorArgbOf(element);
      if (!argb) continue;
      AiHistoryColor card{*id, title, static_cast<std::int64_t>(*argb)};
      if (seen.insert(cardKey(card)).second) cards.push_back(std::move(card));
    }
  }
  return cards;
}

std::vector<AiHistoryColor> mergedHistoryColors(const std::vector<AiHistoryColor>& existing,
                                                const std::vector<AiHistoryColor>& added) {
  std::vector<AiHistoryColor> merged = existing;
  for (const AiHistoryColor& card : added) {
    const auto same = std::find_if(merged.begin(), merged.end(), [&](const AiHistoryColor& c) { return cardKey(c) == cardKey(card); });
    if (same != merged.end()) {
      *same = card;
    } else {
      merged.push_back(card);
    }
  }
  return merged;
}

}  // namespace app
