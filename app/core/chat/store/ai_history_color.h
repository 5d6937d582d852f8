#pragma once

#include <QString>

#include <cstdint>

namespace app {

// A colour card that a history or colour tool found, shown under a reply.
struct AiHistoryColor {
  QString recordId;  // never empty
  QString title;
  std::int64_t argb = 0;  // 0 to 2^32 - 1: alpha, red, green, blue from the high byte down
};

}  // namespace app
