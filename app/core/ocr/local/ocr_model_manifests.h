#pragma once

#include "app/core/models/registry/local_model_manifest.h"

namespace app {

class ModelManifestRegistry;

// The built-in OCR models' manifests: their files from the tagged release, without mirrors.
LocalModelManifest ocrPpOcrV6Small();
LocalModelManifest ocrPpOcrV5Server();
LocalModelManifest ocrPpOcrV6Medium();
// The built-in manifest of a pipeline id ("ocr/ppocrv6-small"); none for any other id.
std::optional<LocalModelManifest> ocrBuiltInManifest(const QString& pipelineId);

// Adds the built-in OCR models to the registry.
void registerOcrManifests(ModelManifestRegistry& registry);

}  // namespace app
