#include "common/atomic_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "common/random_name.h"

namespace common {

namespace {

QString systemError(const QString& what, const QString& path, int error) {
  return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error)));
}

Error failure(QString message, const QString& path) {
  return {QStringLiteral("fileWriteFailed"), std::move(message), Json{{"path", path.toStdString()}}};
}

bool writeAll(int fd, QByteArrayView bytes) {
  const char* p = bytes.data();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= n;
  }
  return true;
}

}  // namespace

Expected<void> writeFileAtomically(const QString& path, QByteArrayView bytes, int newFileMode, ExistingFileMode existingMode) {
  const QFileInfo info(path);
  const QString dir = info.absolutePath();
  const QString name = info.fileName();
  if (name.isEmpty()) return failure(QStringLiteral("no file name in %1").arg(path), path);
  const QByteArray target = QFile::encodeName(info.absoluteFilePath());
  const QByteArray dirBytes = QFile::encodeName(dir);

  mode_t mode = mode_t(newFileMode);
  struct stat existing {};
  if (::stat(target.constData(), &existing) == 0 && existingMode == ExistingFileMode::keep)
    mode = existing.st_mode & 07777;

  int fd = -1;
  QByteArray temp;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = QFile::encodeName(dir + QLatin1String("/.") + name + QLatin1String(".tmp-") + randomFileNameChars(8));
    fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) {
      return failure(systemError(QStringLiteral("cannot create temporary file in"), dir, errno), path);
    }
  }
  if (fd < 0) return failure(QStringLiteral("cannot create a unique temporary file in %1").arg(dir), path);
  const QString tempPath = QFile::decodeName(temp);

  auto abandon = [&](const QString& what) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp.constData());
    return failure(systemError(what, tempPath, error), path);
  };
  if (existing.st_mode != 0 && ::fchmod(fd, mode) != 0) return abandon(QStringLiteral("cannot set mode of"));
  if (!writeAll(fd, bytes)) return abandon(QStringLiteral("cannot write"));
  if (::fsync(fd) != 0) return abandon(QStringLiteral("cannot flush"));
  if (::close(fd) != 0) {
    fd = -1;
    return abandon(QStringLiteral("cannot close"));
  }
  fd = -1;
  if (::rename(temp.constData(), target.constData()) != 0) {
    const int error = errno;
    ::unlink(temp.constData());
    return failure(systemError(QStringLiteral("cannot move temporary file over"), path, error), path);
  }

  // The rename is durable only once the folder entry is on disk.
  const int dirFd = ::open(dirBytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return failure(systemError(QStringLiteral("written but cannot open folder"), dir, errno), path);
  const bool synced = ::fsync(dirFd) == 0;
  const int error = errno;
  ::close(dirFd);
  if (!synced) return failure(systemError(QStringLiteral("written but cannot flush folder"), dir, error), path);
  return {};
}

}  // namespace common
