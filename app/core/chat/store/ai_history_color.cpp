#include "app/core/chat/store/ai_history_color.h"

namespace app {

using common::Json;

Json AiHistoryColor::toJson() const {
  return {{"recordId", recordId.toStdString()}, {"title", title.toStdString()}, {"argb", argb}};
}

std::optional<AiHistoryColor> AiHistoryColor::fromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto recordId = value.find("recordId");
  const auto argb = value.find("argb");
  if (recordId == value.end() || !recordId->is_string() || recordId->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  if (argb == value.end() || !argb->is_number_integer()) return std::nullopt;
  std::int64_t number = 0;
  if (argb->is_number_unsigned()) {
    const auto u = argb->get<std::uint64_t>();
    if (u > 0xFFFFFFFFull) return std::nullopt;
    number = static_cast<std::int64_t>(u);
  } else {
    number = argb->get<std::int64_t>();
  }
  if (number < 0 || number > 0xFFFFFFFFll) return std::nullopt;
  const auto title = value.find("title");
  AiHistoryColor color;
  color.recordId = QString::fromStdString(recordId->get<std::string>());
  color.title = title != value.end() && title->is_string() ? QString::fromStdString(title->get<std::string>())
                                                           : QStringLiteral("历史色卡");
  color.argb = number;
  return color;
}

std::vector<AiHistoryColor> AiHistoryColor::listFromJson(const Json& value) {
  std::vector<AiHistoryColor> colors;
  if (!value.is_array()) return colors;
  for (const Json& element : value) {
    if (auto color = fromJson(element)) colors.push_back(std::move(*color));
  }
  return colors;
}

Json toJson(const std::vector<AiHistoryColor>& colors) {
  Json list = Json::array();
  for (const AiHistoryColor& color : colors) list.push_back(color.toJson());
  return list;
}

}  // namespace app
