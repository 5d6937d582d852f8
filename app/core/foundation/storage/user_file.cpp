#include "app/core/foundation/storage/user_file.h"

#include <QBuffer>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace app {
namespace {

QString megabytes(qint64 bytes) { return QString::number(bytes >> 20); }

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

UserFileBytes readUserFile(const QString& path, const UserFileLimits& limits) {
  const QByteArray native = path.toLocal8Bit();
  const Descriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    return {std::nullopt, QStringLiteral("文件无法打开：%1（%2）").arg(path, QString::fromLocal8Bit(std::strerror(errno)))};
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return {std::nullopt, QStringLiteral("不是普通文件，未读取：%1").arg(path)};
  }
  if (info.st_size > limits.maxBytes) {
    return {std::nullopt, QStringLiteral("文件超过 %1 MB，未读取：%2").arg(megabytes(limits.maxBytes), path)};
  }
  // A regular file never blocks; reads stop one byte past the limit should it grow meanwhile.
  QByteArray bytes;
  bytes.reserve(qsizetype(info.st_size));
  char chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {std::nullopt, QStringLiteral("文件读取失败：%1（%2）").arg(path, QString::fromLocal8Bit(std::strerror(errno)))};
    if (got == 0) break;
    bytes.append(chunk, got);
    if (bytes.size() > limits.maxBytes) {
      return {std::nullopt, QStringLiteral("文件超过 %1 MB，未读取：%2").arg(megabytes(limits.maxBytes), path)};
    }
  }
  return {std::move(bytes), QString()};
}

UserImage decodeUserImage(QByteArray bytes, const QString& path, const UserFileLimits& limits) {
  UserImage result;
  result.bytes = std::move(bytes);
  QBuffer buffer(&result.bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  result.format = reader.format();
  const QSize size = reader.size();
  if (result.format.isEmpty()) {
    result.error = QStringLiteral("不是可识别的图片：%1").arg(path);
    result.noPicture = true;
    return result;
  }
  const auto tooLarge = [&](QSize s) {
    return QStringLiteral("图片尺寸 %1×%2 过大，未打开：%3").arg(s.width()).arg(s.height()).arg(path);
  };
  // A format without dimensions in its header is held by the allocation limit and checked after.
  if (size.isValid() && qint64(size.width()) * size.height() > limits.maxPixels) {
    result.error = tooLarge(size);
    return result;
  }
  // Four bytes a pixel, plus room for a decoder's own copy.
  reader.setAllocationLimit(int(std::min<qint64>((limits.maxPixels * 8 >> 20) + 1, 4096)));
  QImage image = reader.read();
  if (image.isNull()) {
    result.error = QStringLiteral("图片无法解码：%1").arg(path);
    result.noPicture = true;
  } else if (qint64(image.width()) * image.height() > limits.maxPixels) {
    result.error = tooLarge(image.size());
  } else {
    result.image = std::move(image);
  }
  return result;
}

UserImage readUserImage(const QString& path, const UserFileLimits& limits) {
  UserFileBytes file = readUserFile(path, limits);
  if (!file.bytes) {
    UserImage failed;
    failed.error = file.error;
    return failed;
  }
  return decodeUserImage(std::move(*file.bytes), path, limits);
}

}  // namespace app
