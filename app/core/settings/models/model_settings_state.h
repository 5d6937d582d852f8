#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "app/core/settings/models/model_download_source.h"
#include "app/core/settings/models/model_item.h"
#include "app/core/models/roots/models_root.h"
#include "app/core/translation/catalog/translation_model_types.h"

namespace app {

// What the local models page shows: the engine rows, the model rows by group, the download
// source and where the models are kept.
struct ModelSettingsState {
  std::vector<ModelItem> ocrModels;
  std::vector<ModelItem> searchModels;
  std::vector<ModelItem> translationModels;
  ModelDownloadSource downloadSource = ModelDownloadSource::automatic;
  QString modelsRootPath;
  std::optional<QString> pendingModelsRootPath;
  bool modelsRootChangePending = false;
  ModelRootMigrationStatus modelsRootMigrationStatus = ModelRootMigrationStatus::idle;
  std::optional<double> modelsRootMigrationProgress;
  TranslationQualityProfile translationProfile = TranslationQualityProfile::regular;
  // The stored install-state cache could not be read; it was kept aside and rebuilt from the files.
  bool installStateCacheUnreadable = false;
  // Why the last refresh of the rows and the root did not finish; none when it did.
  std::optional<QString> refreshFailure;

  static ModelItem ocrEngine();
  static ModelItem searchEngine();
  static ModelItem translationEngine();
  const std::vector<ModelItem>& models(ModelGroup group) const;
};

}  // namespace app
