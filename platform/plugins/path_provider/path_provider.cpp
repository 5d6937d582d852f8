#include "platform/plugins/path_provider/path_provider.h"

#include "common/private_path.h"
#include "common/private_temp.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

namespace {

// An XDG variable counts only when it holds an absolute path, as the base-directory rules say.
QString absoluteFromEnvironment(const char* name) {
  const QString value = qEnvironmentVariable(name);
  return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

QString userFolder(const char* variable, QStandardPaths::StandardLocation location) {
  const QString fromEnvironment = absoluteFromEnvironment(variable);
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  return QStandardPaths::writableLocation(location);  // reads user-dirs.dirs, falls back to ~/<Name>
}

}  // namespace

QString PathProvider::applicationSupportDirectory() const {
  QString dataHome = absoluteFromEnvironment("XDG_DATA_HOME");
  if (dataHome.isEmpty()) dataHome = QDir::homePath() + QStringLiteral("/.local/share");
  const QString folder = dataHome + QLatin1Char('/') + applicationFolderName();
  common::makePrivatePath(folder);  // preferences, history and captures: the user's alone
  return folder;
}

QString PathProvider::documentsDirectory() const {
  return userFolder("XDG_DOCUMENTS_DIR", QStandardPaths::DocumentsLocation);
}

QString PathProvider::picturesDirectory() const {
  return userFolder("XDG_PICTURES_DIR", QStandardPaths::PicturesLocation);
}

QString PathProvider::downloadsDirectory() const {
  return userFolder("XDG_DOWNLOAD_DIR", QStandardPaths::DownloadLocation);
}

QString PathProvider::temporaryDirectory() const { return common::privateTempDir(); }

}  // namespace platform
