#pragma once

#include <optional>

#include <QString>

#include "app/core/models/registry/local_model_manifest.h"

namespace app {

// The first file of the manifest that has no recorded SHA-256 to check its download against; none
// when every file has one. A model with such a file cannot be installed in this version.
std::optional<QString> fileWithoutRecordedDigest(const LocalModelManifest& manifest);

inline bool isInstallable(const LocalModelManifest& manifest) { return !fileWithoutRecordedDigest(manifest); }

// Why an install of the manifest is refused: names the model and its first file without a digest.
QString notInstallableReason(const LocalModelManifest& manifest);

}  // namespace app
