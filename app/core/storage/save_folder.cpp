#include "app/core/storage/save_folder.h"

#include <QDir>

namespace app {

QString resolveSaveFolder(const QString& configured, const UserPictureFolders& folders) {
  const QString text = configured.trimmed();
  if (!text.isEmpty() && text != defaultSaveDirLabel()) {
    return QDir::isAbsolutePath(text) ? QDir::cleanPath(text) : QDir::cleanPath(folders.documents + "/" + text);
  }
  const QString base = folders.pictures.isEmpty() ? folders.documents : folders.pictures;
  return QDir::cleanPath(base + QStringLiteral("/Tolvane"));
}

}  // namespace app
