#pragma once

#include <gtest/gtest.h>

#include "app/core/models/registry/local_model_manifest.h"

namespace app::testing {

// Fails the running test for a placeholder left in a manifest: a run of zeros in its version or an
// address, a digest that is not 64 digits or all zeros.
inline void expectNoPlaceholderRevisionOrDigest(const LocalModelManifest& manifest) {
  SCOPED_TRACE(manifest.id.toStdString());
  EXPECT_FALSE(manifest.modelVersion.contains("0000000"));
  for (const auto& artifact : manifest.artifacts) {
    EXPECT_FALSE(artifact.url.contains("0000000")) << artifact.url.toStdString();
    EXPECT_TRUE(artifact.sha256.isEmpty() || artifact.sha256.size() == 64);
    EXPECT_NE(artifact.sha256, QString(64, '0'));
  }
}

}  // namespace app::testing
