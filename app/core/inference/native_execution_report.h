#pragma once

#include "common/json.h"

namespace app {

// A session's report of its last run as the worker or the host wrote it, with the session's own
// entries filled in (native_execution_report_wire.h). Replies relay it as it is; nothing here
// decides by its entries.
struct NativeExecutionReport {
  common::Json fields;
};

}  // namespace app
