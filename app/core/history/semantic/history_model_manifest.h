#pragma once

#include <vector>

#include <QString>

namespace app {

// The hub repository of the embedding model; the native plan's model id.
extern const char* const kSemanticModelRepository;
// The registry id of the embedding model's built-in manifest.
extern const char* const kSemanticRegistryId;

struct HistoryModelFile {
  QString relativePath;
  QString sha256;
};

// The embedding model's files as the indexer checks and downloads them.
struct HistoryModelManifest {
  QString modelId;
  QString version;
  std::vector<HistoryModelFile> files;

  // The relative paths and digests of the registry's built-in manifest, in order.
  static HistoryModelManifest fromRegistry();
};

}  // namespace app
