#pragma once
// Shared by the page's source files.

#include <memory>

#include "common/async_event.h"

namespace app {

// An operation in flight that later callers wait on instead of starting it again.
struct PendingOperation {
  common::AsyncEvent done;
};

}  // namespace app
