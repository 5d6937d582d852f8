#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace app {

// Limits for a file the user picked or a message named; generous for screenshots of a wide desktop.
struct UserFileLimits {
  qint64 maxBytes = 64ll << 20;
  qint64 maxPixels = 50'000'000;
};

struct UserFileBytes {
  std::optional<QByteArray> bytes;
  QString error;  // set when `bytes` is absent: what was wrong and where
};

// Reads a user-chosen file whole without trusting it: opened without blocking (a FIFO or a device
// never stalls the caller), refused unless it is a regular file, and refused beyond `maxBytes`.
UserFileBytes readUserFile(const QString& path, const UserFileLimits& limits = {});

struct UserImage {
  QByteArray bytes;  // the file as read
  QImage image;      // null when `error` is set
  QByteArray format;
  QString error;
  bool noPicture = false;  // with `error`: the bytes are no image, or not a whole one
};

// Checks the dimensions in the image's header against `maxPixels` before decoding, and decodes
// with an allocation limit to match.
UserImage decodeUserImage(QByteArray bytes, const QString& path, const UserFileLimits& limits = {});
// readUserFile, then decodeUserImage.
UserImage readUserImage(const QString& path, const UserFileLimits& limits = {});

}  // namespace app
