#include "common/private_path.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace common {

bool makePrivatePath(const QString& path) {
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  if (QFileInfo(clean).isDir()) return true;
  const QString parent = QFileInfo(clean).path();
  if (parent != clean && !makePrivatePath(parent)) return false;
  if (::mkdir(QFile::encodeName(clean).constData(), 0700) == 0) {
    ::chmod(QFile::encodeName(clean).constData(), 0700);  // mkdir's mode passed through the umask
    return true;
  }
  return errno == EEXIST && QFileInfo(clean).isDir();
}

bool createPrivateFileIfMissing(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  return errno == EEXIST;
}

}  // namespace common
