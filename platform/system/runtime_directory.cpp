#include "platform/system/runtime_directory.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::system {

QString runtimeDirectory(QString* error) {
  const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
  const QByteArray path = xdg.startsWith('/') ? xdg + "/tolvane" : "/tmp/tolvane-" + QByteArray::number(::getuid());
  auto fail = [&](const QString& why) {
    if (error) *error = QStringLiteral("runtime folder %1: %2").arg(QString::fromLocal8Bit(path), why);
    return QString();
  };
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
    return fail(QString::fromLocal8Bit(std::strerror(errno)));
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
  if (S_ISLNK(info.st_mode)) return fail(QStringLiteral("is a symbolic link"));
  if (!S_ISDIR(info.st_mode)) return fail(QStringLiteral("is not a folder"));
  if (info.st_uid != ::getuid()) return fail(QStringLiteral("belongs to another user"));
  if ((info.st_mode & 077) != 0) return fail(QStringLiteral("is open to other users (mode %1)").arg(info.st_mode & 0777, 0, 8));
  return QString::fromLocal8Bit(path);
}

}  // namespace platform::system
