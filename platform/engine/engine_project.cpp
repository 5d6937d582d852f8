#include "platform/engine/engine_project.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {

EngineProject EngineProject::fromDataFolder(const QString& folder) {
  EngineProject project;
  project.assetsPath = folder + QStringLiteral("/app_assets");
  project.icuDataPath = folder + QStringLiteral("/icudtl.dat");
  project.appModulePath = folder + QStringLiteral("/app.so");
  return project;
}

QString EngineProject::resolve(const QString& path) {
  if (path.isEmpty() || QDir::isAbsolutePath(path)) return path;
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + path);
}

QString EngineProject::resolvedAssetsPath() const { return resolve(assetsPath); }

QString EngineProject::resolvedAppModulePath() const { return resolve(appModulePath); }

}  // namespace platform
