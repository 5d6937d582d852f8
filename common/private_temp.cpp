#include "common/private_temp.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "common/private_path.h"
#include "common/random_name.h"

namespace common {

namespace {

QString systemError(const QString& what, const QString& path, int error) {
  return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error)));
}

Error refuse(QString message) { return {QStringLiteral("privateFolderRefused"), std::move(message), nullptr}; }

// $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
QString userCacheDir() {
  const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
  return QDir::isAbsolutePath(cache) ? cache : QDir::homePath() + QLatin1String("/.cache");
}

}  // namespace

Expected<QString> ensurePrivateDir(const QString& dir) {
  if (!QDir::isAbsolutePath(dir)) return refuse(QStringLiteral("private folder path is not absolute: %1").arg(dir));
  const QString clean = QDir::cleanPath(dir);
  const QByteArray path = QFile::encodeName(clean);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
    return refuse(systemError(QStringLiteral("cannot create private folder"), clean, errno));
  }
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0) {
    return refuse(systemError(QStringLiteral("cannot inspect private folder"), clean, errno));
  }
  if (S_ISLNK(st.st_mode)) return refuse(QStringLiteral("private folder is a symbolic link: %1").arg(clean));
  if (!S_ISDIR(st.st_mode)) return refuse(QStringLiteral("private folder is not a folder: %1").arg(clean));
  if (st.st_uid != ::geteuid()) {
    return refuse(QStringLiteral("private folder %1 belongs to uid %2, not %3").arg(clean).arg(st.st_uid).arg(::geteuid()));
  }
  if ((st.st_mode & 077) != 0) {
    return refuse(QStringLiteral("private folder %1 is open to other users (mode %2)")
                      .arg(clean)
                      .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
  }
  return clean;
}

Expected<QString> privateRuntimeDir() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QDir(runtime).exists())
    return ensurePrivateDir(runtime + QLatin1String("/tolvane"));
  const QString base = userCacheDir() + QLatin1String("/tolvane");
  if (!makePrivatePath(base)) return refuse(QStringLiteral("cannot create private folder %1").arg(base));
  return ensurePrivateDir(base + QLatin1String("/runtime"));
}

Expected<QString> privateTempDirChecked() {
  const Expected<QString> base = privateRuntimeDir();
  if (!base) return base;
  return ensurePrivateDir(*base + QLatin1String("/tmp"));
}

QString privateTempDir() {
  const Expected<QString> dir = privateTempDirChecked();
  return dir ? *dir : QString();
}

ExclusiveTempFile createExclusiveTempFileIn(const QString& dir, const QString& pattern) {
  ExclusiveTempFile out;
  if (pattern.isEmpty() || pattern.contains(QLatin1Char('/')) || pattern == QLatin1String(".") ||
      pattern == QLatin1String("..")) {
    out.error = QStringLiteral("invalid temporary file name: \"%1\"").arg(pattern);
    return out;
  }
  static const QString kPlaceholder = QStringLiteral("XXXXXX");
  const qsizetype slot = pattern.lastIndexOf(kPlaceholder);
  const int attempts = slot < 0 ? 1 : 100;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    QString name = pattern;
    if (slot >= 0) name.replace(slot, kPlaceholder.size(), randomFileNameChars(int(kPlaceholder.size())));
    const QString path = dir + QLatin1Char('/') + name;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      out.fd = fd;
      out.path = path;
      return out;
    }
    if (errno != EEXIST || attempt + 1 == attempts) {
      out.error = systemError(QStringLiteral("cannot create temporary file"), path, errno);
      return out;
    }
  }
  return out;
}

ExclusiveTempFile createExclusiveTempFile(const QString& pattern) {
  const Expected<QString> dir = privateTempDirChecked();
  if (!dir) {
    ExclusiveTempFile out;
    out.error = dir.error().message;
    return out;
  }
  return createExclusiveTempFileIn(*dir, pattern);
}

namespace {

// Plain files of `folder` whose names match, never through a link.
void removeMatching(const QString& folder, const QRegularExpression& name) {
  const QDir dir(folder);
  for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System)) {
    if (!name.match(entry).hasMatch()) continue;
    const QByteArray native = QFile::encodeName(dir.filePath(entry));
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(native.constData());
  }
}

}  // namespace

void removeCaptureTempFiles(const QString& dir) {
  const QString folder = dir.isEmpty() ? privateTempDir() : dir;
  if (folder.isEmpty()) return;
  static const QRegularExpression captureFiles(QStringLiteral(
      "^(tolvane_(\\d+\\.png|tool_input_\\d+\\.png|ocr_(crop|upload)_\\d+\\.[A-Za-z0-9]+|translation_crop_\\d+\\.png|"
      "ai_crop_\\d+\\.png)|quorvel_reply_\\d+\\.png)$"));
  static const QRegularExpression anyName(QStringLiteral("."));
  removeMatching(folder, captureFiles);
  removeMatching(folder + QStringLiteral("/tolvane-session"), anyName);
}

}  // namespace common
