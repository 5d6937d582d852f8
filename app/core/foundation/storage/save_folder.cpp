#include "app/core/foundation/storage/save_folder.h"

#include <QDir>

#include "common/private_temp.h"

namespace app {

QString resolveSaveFolder(const QString& configured, const UserPictureFolders& folders) {
  const QString text = configured.trimmed();
  if (!text.isEmpty() && text != defaultSaveDirLabel()) {
    return QDir::isAbsolutePath(text) ? QDir::cleanPath(text) : QDir::cleanPath(folders.documents + "/" + text);
  }
  const QString base = folders.pictures.isEmpty() ? folders.documents : folders.pictures;
  return QDir::cleanPath(base + QStringLiteral("/Tolvane"));
}

std::vector<QString> captureFolders(const QString& configured, const UserPictureFolders& folders) {
  std::vector<QString> result{resolveSaveFolder(configured, folders)};
  if (const QString temporary = common::privateTempDir(); !temporary.isEmpty()) result.push_back(temporary);
  return result;
}

}  // namespace app
