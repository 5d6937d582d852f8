#pragma once

#include <QString>

namespace common {

// Creates `path` and its missing parents with mode 0700 (whatever the umask); folders that
// already exist keep their mode. True when the folder exists afterwards.
bool makePrivatePath(const QString& path);

// Creates an empty file with mode 0600 when nothing is at `path`, so that a library opening it
// afterwards (SQLite) keeps that mode; never follows a link. True when the path exists
// afterwards.
bool createPrivateFileIfMissing(const QString& path);

}  // namespace common
