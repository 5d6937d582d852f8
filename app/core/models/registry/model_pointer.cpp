#include "app/core/models/registry/model_pointer.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

#include "common/json.h"

namespace app {

namespace {

QString pointerPath(const QString& modelDir, const char* suffix = "") {
  return QDir(modelDir).filePath(QStringLiteral("current.json") + QLatin1String(suffix));
}

void removeIfPresent(const QString& path) {
  if (QFile::exists(path) && !QFile::remove(path))
    throw ModelPointerError(("Cannot delete " + path).toStdString());
}

void renameOrThrow(const QString& from, const QString& to) {
  if (!QFile::rename(from, to)) throw ModelPointerError(("Cannot rename " + from + " to " + to).toStdString());
}

}  // namespace

QString modelFolderName(const QString& modelId) { return QString(modelId).replace(QLatin1Char('/'), QLatin1Char('_')); }

bool isValidModelPointerFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  const auto value = common::parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!value || !value->is_object()) return false;
  const auto version = value->find("version");
  return version != value->end() && version->is_string() && !version->get_ref<const std::string&>().empty();
}

void switchModelPointer(const QString& modelDir, const QString& version, const QString& modelId) {
  common::Json pointer = common::Json::object();
  pointer["version"] = version.toStdString();
  pointer["id"] = modelId.toStdString();
  const QString current = pointerPath(modelDir);
  const QString temporary = pointerPath(modelDir, ".tmp");
  const QString backup = pointerPath(modelDir, ".bak");

  QFile file(temporary);
  const QByteArray bytes = QByteArray::fromStdString(common::writeJson(pointer));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush() ||
      ::fsync(file.handle()) != 0)
    throw ModelPointerError(("Cannot write " + temporary + ": " + file.errorString()).toStdString());
  file.close();
  removeIfPresent(backup);
  if (QFile::exists(current)) renameOrThrow(current, backup);
  if (!QFile::rename(temporary, current)) {
    if (!QFile::exists(current) && QFile::exists(backup)) QFile::rename(backup, current);
    throw ModelPointerError(("Cannot rename " + temporary + " to " + current).toStdString());
  }
  removeIfPresent(backup);
}

void recoverModelPointer(const QString& modelDir) {
  const QString current = pointerPath(modelDir);
  const QString temporary = pointerPath(modelDir, ".tmp");
  const QString backup = pointerPath(modelDir, ".bak");
  if (QFile::exists(current) && isValidModelPointerFile(current)) {
    removeIfPresent(temporary);
    removeIfPresent(backup);
    return;
  }
  const bool fromTemporary = QFile::exists(temporary);
  const QString candidate = fromTemporary ? temporary : backup;
  if (!QFile::exists(candidate) || !isValidModelPointerFile(candidate)) return;
  removeIfPresent(current);
  renameOrThrow(candidate, current);
  if (fromTemporary) removeIfPresent(backup);
}

}  // namespace app
