#pragma once

#include <string_view>

#include <QString>

#include <qcoro/qcorotask.h>

namespace common {

// Runs `task` to its end without anyone waiting for it. A failure has nobody to reach, so it is
// logged under `area` (a string literal) as "<what> failed: <cause>".
void runDetached(QCoro::Task<void> task, std::string_view area, QString what);

// The same, with a failure logged as `failurePrefix` followed by the cause.
void runDetachedLoggingAs(QCoro::Task<void> task, std::string_view area, QString failurePrefix);

}  // namespace common
