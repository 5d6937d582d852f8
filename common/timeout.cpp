#include "common/timeout.h"

#include <string>

namespace common {

TimeoutError::TimeoutError(std::chrono::milliseconds limit, std::chrono::microseconds waited)
    : std::runtime_error("timed out after " + std::to_string(limit.count()) + " ms"), limit_(limit), waited_(waited) {}

}  // namespace common
