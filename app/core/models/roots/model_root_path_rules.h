#pragma once

#include <QString>

#include "app/core/models/roots/model_root_migration_journal.h"

namespace app {

// Path rules of a models-root move. Linux paths: "/" separators, compared case-sensitively,
// symbolic links are the only links.

// Absolute, normalised, no trailing separator, links resolved; a link anywhere on the way throws
// ModelRootMigrationException with linkFailure and the path of the link.
QString canonicalPath(const QString& path, ModelRootMigrationFailure linkFailure = ModelRootMigrationFailure::sourceIsLink);
// Tests each leading part of a normalised absolute path without following links, up to the first
// part that does not exist.
void rejectLinkComponents(const QString& path, ModelRootMigrationFailure failure);

// Two leading slashes or backslashes: a Windows share, which names nothing here.
bool isUncPath(const QString& path);
// A drive-letter prefix such as "D:" (either separator or none after it).
bool isDrivePath(const QString& path);
// "/" or nothing once normalised.
bool isFileSystemRoot(const QString& path);
// Whether a lies strictly inside b (same folder is not inside).
bool isNestedPath(const QString& a, const QString& b);
// Absolute against the current folder, "." and ".." resolved.
QString normalisedAbsolutePath(const QString& path);

}  // namespace app
