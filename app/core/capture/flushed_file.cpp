#include "app/core/capture/flushed_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "app/core/foundation/storage/app_errors.h"

namespace app {
namespace {

QString systemReason(const char* step) {
  return QStringLiteral("%1 failed (%2)").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

void writeDescriptorFlushed(int fd, const QString& path, QByteArrayView bytes) {
  const char* data = bytes.data();
  qsizetype left = bytes.size();
  QString failure;
  while (left > 0 && failure.isEmpty()) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) failure = systemReason("write");
    else data += written, left -= written;
  }
  if (failure.isEmpty() && ::fsync(fd) != 0) failure = systemReason("fsync");
  if (::close(fd) != 0 && failure.isEmpty()) failure = systemReason("close");
  if (!failure.isEmpty()) {
    QFile::remove(path);
    throw FileSystemError(failure, path);
  }
}

void writeNewFileFlushed(const QString& path, QByteArrayView bytes, int mode) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) throw FileSystemError(systemReason("open"), path);
  writeDescriptorFlushed(fd, path, bytes);
}

}  // namespace app
