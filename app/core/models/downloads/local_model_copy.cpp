#include "app/core/models/downloads/local_model_copy.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace app {

QString copyLocalModelFile(const QString& sourcePath, const QString& partPath, qint64 expectedSize) {
  const auto reason = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
  // Without O_NONBLOCK a FIFO named as a source would hold the install for ever.
  const int fd = ::open(sourcePath.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return QStringLiteral("Cannot open %1: %2").arg(sourcePath, reason());
  QFile in;
  if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return QStringLiteral("Cannot open %1").arg(sourcePath);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return QStringLiteral("Not a regular file: %1").arg(sourcePath);
  if (expectedSize > 0 && info.st_size != expectedSize) {
    return QStringLiteral("%1 has %2 bytes, the manifest %3").arg(sourcePath).arg(info.st_size).arg(expectedSize);
  }
  QFile out(partPath);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QStringLiteral("Cannot write %1: %2").arg(partPath, out.errorString());
  qint64 copied = 0;
  while (true) {
    const QByteArray chunk = in.read(1 << 20);
    if (chunk.isEmpty()) break;
    if (out.write(chunk) != chunk.size()) return QStringLiteral("Cannot write %1: %2").arg(partPath, out.errorString());
    copied += chunk.size();
    // A file that grows while it is copied is not the file that was measured.
    if (expectedSize > 0 && copied > expectedSize) return QStringLiteral("%1 grew while it was copied").arg(sourcePath);
  }
  if (in.error() != QFileDevice::NoError) return QStringLiteral("Cannot read %1: %2").arg(sourcePath, in.errorString());
  if (!out.flush()) return QStringLiteral("Cannot write %1: %2").arg(partPath, out.errorString());
  return QString();
}

}  // namespace app
