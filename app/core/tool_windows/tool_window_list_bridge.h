#pragma once

#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "common/json.h"

namespace app {

// Answers a listing request from a list source: {key: the list}; without a source the call fails
// with `unavailableCode`.
struct ToolWindowCoordinatorListBridge {
  static QCoro::Task<common::Json> bridgeListRequest(const std::function<QCoro::Task<common::Json>()>& source,
                                                     const char* key, const char* unavailableCode);
};

}  // namespace app
