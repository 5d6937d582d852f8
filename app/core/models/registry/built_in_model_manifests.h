#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "app/core/models/registry/local_model_manifest.h"

namespace app {

class TranslationModelSpec;

LocalModelManifest ocrPpOcrV6Small();
LocalModelManifest ocrPpOcrV5Server();
LocalModelManifest ocrPpOcrV6Medium();
LocalModelManifest semanticMultilingualE5Small();
// The registry's manifest of one translation catalog model. Throws std::logic_error for a GGUF
// spec without an artifact.
LocalModelManifest translationManifest(const TranslationModelSpec& spec);

using ManifestFactory = std::function<LocalModelManifest()>;
// Model id -> manifest, for the translation catalog's models in catalog order.
std::vector<std::pair<QString, ManifestFactory>> translationFactories();

}  // namespace app
