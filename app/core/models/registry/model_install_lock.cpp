#include "app/core/models/registry/model_install_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace app {

namespace {

QString systemError(const QString& what, const QString& path) {
  return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

int openLockFile(const QString& path) {
  return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
}

}  // namespace

std::unique_ptr<ModelInstallLock> ModelInstallLock::acquire(const QString& modelDir) {
  if (!QDir().mkpath(modelDir))
    throw ModelInstallLockError(QStringLiteral("Cannot create the model folder %1").arg(modelDir).toStdString());
  const QString path = QDir(modelDir).filePath(QStringLiteral(".install.lock"));
  const int fd = openLockFile(path);
  if (fd < 0) throw ModelInstallLockError(systemError(QStringLiteral("Cannot open"), path).toStdString());
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const QString message = errno == EWOULDBLOCK ? QStringLiteral("The model folder is locked by another install: %1").arg(path)
                                                 : systemError(QStringLiteral("Cannot lock"), path);
    ::close(fd);
    throw ModelInstallLockError(message.toStdString());
  }
  return std::unique_ptr<ModelInstallLock>(new ModelInstallLock(path, fd));
}

ModelInstallLock::~ModelInstallLock() {
  try {
    release();
  } catch (const ModelInstallLockError&) {
    // The handle is closed either way; nothing more can be done from a destructor.
  }
}

void ModelInstallLock::release() {
  if (fd_ < 0) return;
  const int fd = std::exchange(fd_, -1);
  const bool unlocked = ::flock(fd, LOCK_UN) == 0;
  const QString unlockError = unlocked ? QString() : systemError(QStringLiteral("Cannot unlock"), path_);
  ::close(fd);
  if (!unlocked) throw ModelInstallLockError(unlockError.toStdString());
  if (!QFile::exists(path_) && QDir(QFileInfo(path_).path()).exists()) {
    const int recreated = openLockFile(path_);
    if (recreated >= 0) ::close(recreated);
  }
}

}  // namespace app
