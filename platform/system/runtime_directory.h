#pragma once

#include <QString>

#include "common/expected.h"

namespace platform::system {

// The per-user 0700 folder for locks and sockets (common::privateRuntimeDir): created when
// missing; a symlink, a folder of another user or one open to group or others is refused, with
// common::privateRuntimeDir's error code and details and a message that names the runtime folder.
common::Expected<QString> runtimeDirectory();

}  // namespace platform::system
