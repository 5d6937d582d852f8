#include "app/core/models/registry/model_manifest_registry.h"

#include <algorithm>
#include <stdexcept>

namespace app {

void ModelManifestRegistry::addBuiltIn(QString modelId, Factory factory) {
  if (std::any_of(builtIns_.begin(), builtIns_.end(), [&](const auto& entry) { return entry.first == modelId; }))
    throw std::logic_error("A built-in model is registered twice: " + modelId.toStdString());
  builtIns_.emplace_back(std::move(modelId), std::move(factory));
}

void ModelManifestRegistry::setExtraReader(ExtraModel::Group group, ExtraModelReader reader) {
  if (!readers_.emplace(group, std::move(reader)).second)
    throw std::logic_error("A second reader is registered for one group of extra models");
}

std::optional<LocalModelManifest> ModelManifestRegistry::manifestFor(const QString& modelId) const {
  for (const auto& [id, make] : builtIns_)
    if (id == modelId) return make();
  return extraManifestFor(modelId);
}

const ExtraModelReader* ModelManifestRegistry::extraReader(ExtraModel::Group group) const {
  const auto reader = readers_.find(group);
  return reader == readers_.end() ? nullptr : &reader->second;
}

bool ModelManifestRegistry::ownsModelId(const QString& modelId) const {
  return std::any_of(readers_.begin(), readers_.end(),
                     [&](const auto& entry) { return entry.second.ownsId && entry.second.ownsId(modelId); });
}

void ModelManifestRegistry::takeExtraModels(const std::vector<ExtraModel>& models) const {
  for (const auto& [group, reader] : readers_)
    if (reader.take) reader.take(models);
}

}  // namespace app
