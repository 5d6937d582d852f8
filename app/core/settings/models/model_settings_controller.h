#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/inference/completion.h"
#include "app/core/settings/models/model_install_state_cache.h"
#include "app/core/settings/models/model_settings_state.h"
#include "app/core/models/registry/local_model_manifest.h"
#include "app/core/ocr/local/ocr_model_settings.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/clock.h"

namespace app {

class ModelDownloadManager;
class ModelRegistry;

// The main window's local models: one row per built-in model in the OCR, search and translation
// groups with install status, progress, remaining time and error; installs, cancels and removals
// through the download manager; the install-state cache of the models root; the download source;
// and where the models root is and whether a move of it is pending. The OCR and translation rows
// are sent to the tool windows on every change.
class ModelSettingsController : public QObject {
  Q_OBJECT

 public:
  struct Dependencies {
    ModelRegistry& registry;  // over the models root in use for this run
    ModelDownloadManager& downloads;
    Prefs prefs;
    QString applicationSupportDirectory;
    OcrModelSettings::Broadcast ocrBroadcast = {};          // none: OCR rows stay in this window
    OcrModelSettings::Broadcast translationBroadcast = {};  // none: translation rows stay here
    // Resumes a journaled move of the models root and its clean-up (the start-up's step).
    std::function<QCoro::Task<void>()> resumeRootMigration = {};
    const common::Clock& clock = common::systemClock();
    // The models in row order, grouped by what they are; empty: the built-in models.
    std::vector<LocalModelManifest> manifests = {};
  };

  explicit ModelSettingsController(Dependencies dependencies, QObject* parent = nullptr);
  ~ModelSettingsController() override;

  const ModelSettingsState& state() const { return state_; }

  // Starts the first refresh on the first call; every call waits until it has ended.
  QCoro::Task<void> initialRefresh();
  // Starts or joins the install of one model; an id the group lacks does nothing.
  QCoro::Task<void> install(ModelGroup group, QString modelId);
  // Cancels a running download and waits until its install has ended.
  QCoro::Task<void> cancel(QString modelId);
  // Fails "模型不存在，请刷新列表后重试。" for an id the group lacks and "模型下载尚未完成，暂时无法卸载。"
  // while it downloads; a model in use or a failed removal ends in the row.
  QCoro::Task<void> uninstall(ModelGroup group, QString modelId);
  // The rows of one group, as the tool windows' model messages reach them.
  OcrModelSettings& rows(ModelGroup group);

  // Shown at once; stored in "settings.modelDownloadSource" without waiting.
  void setDownloadSource(ModelDownloadSource source);
  void selectTranslationProfile(TranslationQualityProfile profile);

  // Records `path` as the folder to move the models to at the next start (or, when it is the
  // root in use, drops any pending move). Fails with StateError while TOLVANE_MODELS_ROOT rules,
  // DirectoryValidationException for an unusable folder, ModelRootMigrationException when the
  // dry run of the move fails, and StateError when a preference does not stick.
  QCoro::Task<bool> setModelsRootPath(QString path);
  QCoro::Task<void> cancelModelsRootMigration();
  // A failed move is requested again; a move waiting for its clean-up is resumed.
  QCoro::Task<void> retryModelsRootMigration();

 signals:
  void stateChanged(const ModelSettingsState& state);

 private:
  struct Descriptor {
    LocalModelManifest manifest;
    QString title;
    QString meta;
    ModelIcon icon;
    ModelGroup group;
  };

  OcrModelSettings::Dependencies groupDependencies(ModelGroup group, OcrModelSettings::Broadcast broadcast);
  QCoro::Task<void> refreshAll();
  QCoro::Task<void> refreshInstallStates();
  QCoro::Task<void> cacheInstallChange(LocalModelManifest manifest, bool installed);
  void rebuildRows();
  void publish();
  QString rootPath() const;
  void applyRootChange(std::optional<QString> pending, ModelRootMigrationStatus status);

  ModelRegistry& registry_;
  ModelDownloadManager& downloads_;
  const common::Clock& clock_;
  Prefs prefs_;
  QString applicationSupportDirectory_;
  std::function<QCoro::Task<void>()> resumeRootMigration_;
  std::vector<Descriptor> descriptors_;
  ModelInstallStateCache cache_{prefs_};
  ModelSettingsState state_;
  std::unique_ptr<OcrModelSettings> ocrRows_;
  std::unique_ptr<OcrModelSettings> searchRows_;
  std::unique_ptr<OcrModelSettings> translationRows_;
  std::optional<Completion<bool>> firstRefresh_;
};

}  // namespace app
