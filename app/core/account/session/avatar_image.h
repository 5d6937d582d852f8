#pragma once

#include <QByteArray>

#include <QException>

namespace app::account {

// The chosen picture could not be decoded. A QException, so that it crosses from a background
// worker's future unchanged.
class AvatarImageError : public QException {
 public:
  const char* what() const noexcept override { return "头像图片格式无效"; }
  void raise() const override { throw *this; }
  AvatarImageError* clone() const override { return new AvatarImageError(*this); }
};

// Any decodable picture as a 256 x 256 JPEG (quality 88), stretched when it is another size.
// Throws AvatarImageError. Safe to run off the GUI thread.
QByteArray compressAvatarForUpload(const QByteArray& imageBytes);

}  // namespace app::account
