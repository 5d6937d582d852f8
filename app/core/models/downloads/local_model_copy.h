#pragma once

#include <QString>

namespace app {

// Copies a model file from a local folder (a `file:` source of a manifest) into `partPath`, which
// is replaced. Only a regular file of exactly `expectedSize` bytes (any size when that is not
// positive) is copied; the digest is checked by the caller as for a download. Returns an error
// text, empty on success. Blocking: call it off the event loop.
QString copyLocalModelFile(const QString& sourcePath, const QString& partPath, qint64 expectedSize);

}  // namespace app
