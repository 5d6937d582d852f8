#pragma once

#include "app/core/models/registry/model_manifest_registry.h"

namespace app {

// Every domain's models as the program offers them: the OCR, search and translation manifests and
// the readers of their extra entries.
ModelManifestRegistry programModelManifests();

}  // namespace app
