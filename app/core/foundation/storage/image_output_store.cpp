#include "app/core/foundation/storage/image_output_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/prefs.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {

ImageOutputStore::ImageOutputStore(Prefs& prefs, UserPictureFolders folders)
    : prefs_(prefs), folders_(std::move(folders)) {}

QString ImageOutputStore::directory() const {
  platform::PreferenceStore& store = prefs_.store();
  store.reload();
  const QString historyRoot = store.getString("history.rootPath").value_or(QString()).trimmed();
  const QString saveDir = store.getString("settings.saveDir").value_or(QString()).trimmed();
  if (!historyRoot.isEmpty()) {
    if (!QDir::isAbsolutePath(historyRoot)) throw StateError(QStringLiteral("设置中的保存位置不是绝对路径"));
    return QDir::cleanPath(historyRoot) + "/exports";
  }
  return resolveSaveFolder(saveDir, folders_);
}

QString ImageOutputStore::path(const QString& name, const std::optional<QString>& requestedName) const {
  const QString folder = directory();
  QString fileName = name;
  if (requestedName && !requestedName->trimmed().isEmpty()) {
    const QString trimmed = requestedName->trimmed();
    fileName = trimmed.section(QLatin1Char('/'), -1);
  }
  if (fileName == "." || fileName == ".." || fileName.size() <= 4 || !fileName.endsWith(".png", Qt::CaseInsensitive) ||
      fileName.contains(QLatin1Char('/'))) {
    throw InvalidArgumentError(QStringLiteral("输出文件名必须为 PNG"));
  }
  return QDir(folder).absoluteFilePath(fileName);
}

QString ImageOutputStore::savePng(const QByteArray& bytes, const QString& name) const {
  const QString target = path(name);
  const QString folder = QFileInfo(target).path();
  if (!QDir().mkpath(folder)) throw FileSystemError(QStringLiteral("cannot create the export folder"), folder);
  QFile file(target);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw FileSystemError(file.errorString(), target);
  if (file.write(bytes) != bytes.size() || !file.flush()) throw FileSystemError(file.errorString(), target);
  return target;
}

}  // namespace app
