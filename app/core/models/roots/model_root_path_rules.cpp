#include "app/core/models/roots/model_root_path_rules.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace app {

namespace {

enum class Entry { missing, link, other };

Entry entryType(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return Entry::missing;
  return S_ISLNK(info.st_mode) ? Entry::link : Entry::other;
}

QString withoutTrailingSeparators(QString path) {
  static const QRegularExpression trailing(QStringLiteral("[\\\\/]+$"));
  return path.remove(trailing);
}

}  // namespace

QString normalisedAbsolutePath(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

void rejectLinkComponents(const QString& path, ModelRootMigrationFailure failure) {
  QString partial;
  for (const QString& component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    partial += QLatin1Char('/') + component;
    const Entry type = entryType(partial);
    if (type == Entry::link) throw ModelRootMigrationException(failure, partial);
    if (type == Entry::missing) return;
  }
}

QString canonicalPath(const QString& path, ModelRootMigrationFailure linkFailure) {
  const QString absolute = normalisedAbsolutePath(path);
  rejectLinkComponents(absolute, linkFailure);
  const Entry type = entryType(absolute);
  if (type == Entry::link) throw ModelRootMigrationException(linkFailure, absolute);
  const QString plain = withoutTrailingSeparators(absolute);
  if (type == Entry::missing) return plain;
  const QString resolved = QFileInfo(absolute).canonicalFilePath();
  if (resolved.isEmpty()) return plain;  // resolution failed (gone meanwhile): fall back to the plain form
  if (withoutTrailingSeparators(QDir::cleanPath(resolved)) == plain) return plain;
  throw ModelRootMigrationException(linkFailure, absolute);
}

bool isUncPath(const QString& path) {
  return path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"));
}

bool isDrivePath(const QString& path) {
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:([\\\\/]|$)"));
  return drive.match(path).hasMatch();
}

bool isFileSystemRoot(const QString& path) {
  const QString normalised = withoutTrailingSeparators(QDir::cleanPath(path));
  return normalised.isEmpty();
}

bool isNestedPath(const QString& a, const QString& b) {
  const QString inner = normalisedAbsolutePath(a);
  const QString outer = normalisedAbsolutePath(b);
  if (inner == outer) return false;
  const QString relative = QDir(outer).relativeFilePath(inner);
  return relative != QLatin1String(".") && relative != QLatin1String("..") && !relative.startsWith(QLatin1String("../"));
}

}  // namespace app
