#pragma once

#include <QString>

namespace platform::system {

// The per-user 0700 folder for locks and sockets (common::privateRuntimeDir): created when
// missing; a symlink, a folder of another user or one open to group or others is refused. Empty
// on failure, with `error` saying why.
QString runtimeDirectory(QString* error = nullptr);

}  // namespace platform::system
