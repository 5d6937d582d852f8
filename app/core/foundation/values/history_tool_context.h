#pragma once

#include <cstdint>
#include <QString>

namespace app {

// Link of a tool window to the record it works on.
struct HistoryToolContext {
  QString recordId;
  std::int64_t recordRevision = 1;
  bool openedFromHistory = true;
};

}  // namespace app
