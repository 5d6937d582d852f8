#pragma once

#include <map>
#include <optional>
#include <set>
#include <vector>

#include <QString>

namespace app {

// One file of a model version.
struct ModelArtifact {
  QString url;
  QString sha256;      // 64 hexadecimal digits, compared without regard to case
  qint64 size = 0;     // 0 or less: no size given, nothing compared, not resumed
  QString relativePath;  // inside the version folder, "/" between folders
  std::map<QString, QString> mirrors;  // download-source key ("cn") -> URL
};

// A model's id, version and the files of that version, in checking and download order.
struct LocalModelManifest {
  QString id;
  QString modelVersion;
  std::vector<ModelArtifact> artifacts;
  QString license;
  std::set<QString> capabilities;
};

enum class ModelInstallState { installed, notInstalled, failed };

struct ModelInstallSnapshot {
  ModelInstallState state = ModelInstallState::notInstalled;
  std::optional<QString> error;
  std::optional<QString> version;
};

// An installed version folder and the key that changes whenever one of its files changes.
struct FastInstalledModel {
  QString directory;
  QString key;
};

}  // namespace app
