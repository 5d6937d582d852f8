#pragma once

#include <QString>

#include <string>
#include <vector>

namespace platform {

// Where an engine finds the app module and its assets, and what its entry point is given.
// Relative paths are resolved against the folder of the executable, not the working directory.
struct EngineProject {
  QString assetsPath;
  QString icuDataPath;  // kept for the project's shape; Qt brings its own Unicode data
  QString appModulePath;
  std::vector<std::string> entryPointArguments;  // UTF-8, without the program name

  // The project of a "data" folder: "<folder>/app_assets", "<folder>/icudtl.dat", "<folder>/app.so".
  static EngineProject fromDataFolder(const QString& folder = QStringLiteral("data"));

  QString resolvedAssetsPath() const;
  QString resolvedAppModulePath() const;

  // `path` when absolute, else joined to the executable's folder.
  static QString resolve(const QString& path);
};

}  // namespace platform
