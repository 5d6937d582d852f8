#include "app/core/foundation/storage/directory_access_validator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/core/foundation/storage/app_errors.h"
#include "common/clock.h"

namespace app {
namespace {

QString failureName(DirectoryValidationFailure failure) {
  switch (failure) {
    case DirectoryValidationFailure::empty: return QStringLiteral("empty");
    case DirectoryValidationFailure::missing: return QStringLiteral("missing");
    case DirectoryValidationFailure::notDirectory: return QStringLiteral("notDirectory");
    case DirectoryValidationFailure::notWritable: break;
  }
  return QStringLiteral("notWritable");
}

}  // namespace

DirectoryValidationException::DirectoryValidationException(DirectoryValidationFailure failure, QString path,
                                                           QString cause)
    : CodedFailure(TextOnly{}, QStringLiteral("DIRECTORY_VALIDATION_FAILED"),
                   ("DirectoryValidationException(DirectoryValidationFailure." + failureName(failure) + ", " + path + ")")
                       .toStdString()),
      failure_(failure),
      path_(std::move(path)),
      cause_(std::move(cause)) {}

QString DirectoryValidationException::text() const { return QString::fromStdString(what()); }

void DirectoryAccessValidator::defaultProbe(const QString& folder) {
  const QString probe =
      QDir(folder).filePath(QStringLiteral(".tolvane-write-probe-%1").arg(common::systemClock().wallMicros()));
  QFile file(probe);
  const bool written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write("TOLV", 4) == 4 && file.flush();
  const QString reason = file.errorString();
  file.close();
  if (QFile::exists(probe)) QFile::remove(probe);
  if (!written) throw FileSystemError(reason, probe);
}

QString DirectoryAccessValidator::validateExisting(const QString& path) const {
  const QString trimmed = path.trimmed();
  if (trimmed.isEmpty()) throw DirectoryValidationException(DirectoryValidationFailure::empty, QString());
  const QString absolute = QDir::cleanPath(QFileInfo(trimmed).absoluteFilePath());
  const QFileInfo info(absolute);  // follows links
  if (!info.exists()) throw DirectoryValidationException(DirectoryValidationFailure::missing, absolute);
  if (!info.isDir()) throw DirectoryValidationException(DirectoryValidationFailure::notDirectory, absolute);
  try {
    probe_(absolute);
  } catch (const std::exception& e) {
    throw DirectoryValidationException(DirectoryValidationFailure::notWritable, absolute, QString::fromUtf8(e.what()));
  }
  return absolute;
}

}  // namespace app
