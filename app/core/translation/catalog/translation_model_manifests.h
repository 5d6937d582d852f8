#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/core/models/registry/local_model_manifest.h"

namespace app {

class ModelManifestRegistry;
class TranslationModelSpec;

// The registry's manifest of one translation catalog model (an extra model's own, from its file).
// Throws std::logic_error for a GGUF spec without an artifact.
LocalModelManifest translationManifest(const TranslationModelSpec& spec);

// Whether an install of the model can succeed in this version: every file of its manifest has a
// recorded digest (the same rule the downloads refuse by).
bool isTranslationModelInstallable(const TranslationModelSpec& spec);
// Why this version cannot install the model, in the words shown to the user; none when it can.
std::optional<QString> translationModelInstallRefusal(const TranslationModelSpec& spec);

using ManifestFactory = std::function<LocalModelManifest()>;
// Model id -> manifest, for the translation catalog's models in catalog order.
std::vector<std::pair<QString, ManifestFactory>> translationFactories();

// Adds the catalog's translation models to the registry, and the reader of "translation" entries
// of the extra manifest file.
void registerTranslationManifests(ModelManifestRegistry& registry);

}  // namespace app
