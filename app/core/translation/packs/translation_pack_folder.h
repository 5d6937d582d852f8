#pragma once

#include <optional>

#include <QString>

#include "app/core/translation/catalog/translation_artifact_metadata.h"
#include "common/json.h"

namespace app {

// What a pack folder holds, read in one blocking step off the event loop.
struct TranslationPackFolderReading {
  bool hasCurrent = false;             // "current.json" exists
  std::optional<QString> errorKind;    // reading or decoding it failed: "FileSystemException", "FormatException"
  std::optional<QString> version;      // "version" when it is a text
  bool metadataMatches = false;        // a usable version, and "sha256"/"bytes" absent or equal to the artifact's
  QString versionFolder;
  qint64 artifactFileSize = -1;        // "model.gguf" in the version folder; -1 when it is not a file
  bool runtimeFilesComplete = false;
};

TranslationPackFolderReading readTranslationPackFolder(const QString& packFolder, const TranslationArtifactMetadata& artifact,
                                                       const QString& modelId);

}  // namespace app
