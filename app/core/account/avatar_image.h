#pragma once

#include <QByteArray>

#include <stdexcept>

namespace app::account {

// The chosen picture could not be decoded.
class AvatarImageError : public std::runtime_error {
 public:
  AvatarImageError() : std::runtime_error("头像图片格式无效") {}
};

// Any decodable picture as a 256 x 256 JPEG (quality 88), stretched when it is another size.
// Throws AvatarImageError. Safe to run off the GUI thread.
QByteArray compressAvatarForUpload(const QByteArray& imageBytes);

}  // namespace app::account
