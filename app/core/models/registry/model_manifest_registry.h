#pragma once

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

#include "app/core/models/registry/extra_model_manifests.h"
#include "app/core/models/registry/local_model_manifest.h"

namespace app {

// The models a program offers, as each domain registers them at start (registerOcrManifests,
// registerSearchManifests, registerTranslationManifests): the built-in manifests by id and the
// reader of the domain's group of extra entries. Knows no domain itself.
class ModelManifestRegistry {
 public:
  using Factory = std::function<LocalModelManifest()>;

  // Throws std::logic_error for an id registered before.
  void addBuiltIn(QString modelId, Factory factory);
  // Throws std::logic_error when the group has a reader already.
  void setExtraReader(ExtraModel::Group group, ExtraModelReader reader);

  // Model id -> manifest, in registration order.
  const std::vector<std::pair<QString, Factory>>& builtIns() const { return builtIns_; }
  // The built-in manifest of the id, else the extra model's that loadExtraModels took.
  std::optional<LocalModelManifest> manifestFor(const QString& modelId) const;

  const ExtraModelReader* extraReader(ExtraModel::Group group) const;
  // True when a reader's domain already uses the id.
  bool ownsModelId(const QString& modelId) const;
  // Hands the taken file's models to every reader.
  void takeExtraModels(const std::vector<ExtraModel>& models) const;

 private:
  std::vector<std::pair<QString, Factory>> builtIns_;
  std::map<ExtraModel::Group, ExtraModelReader> readers_;
};

}  // namespace app
