#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "common/json.h"

namespace app {

// A colour card that a history or colour tool found, shown under a reply.
struct AiHistoryColor {
  QString recordId;  // never empty
  QString title;
  std::int64_t argb = 0;  // 0 to 2^32 - 1: alpha, red, green, blue from the high byte down

  common::Json toJson() const;
  // Only a map with a non-empty text "recordId" and an integer "argb" in range; a title that is
  // not text reads as "历史色卡".
  static std::optional<AiHistoryColor> fromJson(const common::Json& value);
  // The readable colours of a list; anything else gives none.
  static std::vector<AiHistoryColor> listFromJson(const common::Json& value);
};

common::Json toJson(const std::vector<AiHistoryColor>& colors);

}  // namespace app
