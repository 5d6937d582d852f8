#pragma once

#include <QString>

#include <optional>

namespace app {

// "file:" URI of a path written the Windows way (drive letter, UNC or rooted), percent-encoded;
// POSIX paths come out as the usual "file:///…".
QString fileUriOfWindowsPath(const QString& path);
// The path of a "file:" URI, with backslashes for a drive or UNC form; none when it is no file URI
// or cannot be read as one.
std::optional<QString> windowsPathOfFileUri(const QString& uri);

}  // namespace app
