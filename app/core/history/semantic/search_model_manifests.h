#pragma once

#include "app/core/models/registry/local_model_manifest.h"

namespace app {

class ModelManifestRegistry;

// The embedding model behind smart search, from the international hub with its domestic mirror.
LocalModelManifest semanticMultilingualE5Small();

// Adds the built-in search model to the registry.
void registerSearchManifests(ModelManifestRegistry& registry);

}  // namespace app
