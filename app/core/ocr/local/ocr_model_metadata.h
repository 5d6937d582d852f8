#pragma once

#include "app/core/models/registry/local_model_manifest.h"

namespace app {

// The caption of an OCR model card: "QV-O01 · V1 · 约 31.8 MB".
class OcrModelMetadata {
 public:
  static OcrModelMetadata fromManifest(LocalModelManifest manifest) { return OcrModelMetadata(std::move(manifest)); }

  qint64 artifactBytes() const;
  bool hasCompleteArtifactBytes() const;
  QString displaySize() const;
  QString uiCardMeta() const;

 private:
  explicit OcrModelMetadata(LocalModelManifest manifest) : manifest_(std::move(manifest)) {}
  LocalModelManifest manifest_;
};

}  // namespace app
