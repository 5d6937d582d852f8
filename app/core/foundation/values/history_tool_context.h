#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "common/json.h"

namespace app {

// Link of a tool window to the record it works on.
struct HistoryToolContext {
  QString recordId;
  std::int64_t recordRevision = 1;
  bool openedFromHistory = true;

  common::Json toJson() const;
  static std::optional<HistoryToolContext> fromJson(const common::Json& value);
};

}  // namespace app
