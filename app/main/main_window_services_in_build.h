#pragma once

#include <memory>
#include <optional>

#include "app/app/stand_in_services.h"
#include "app/core/inference/inference_resource_coordinator.h"
#include "app/core/models/downloads/model_download_manager.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_registry.h"
#include "app/core/foundation/storage/input_file_rule.h"
#include "app/main/ai_chat_config_message.h"
#include "app/main/main_window_coordinator.h"

namespace platform {
class PluginRegistrar;
}

namespace app {

class BackgroundOcrWorker;
class CaptureController;
class ColorPaletteWindowChannel;
class ColorPaletteWindowCoordinator;
class DockRequestTimings;
class GlobalColorPickerPort;
class HistoryService;
class NativeInferenceBridge;
class OcrInferenceService;
class OcrLifecycleTelemetry;
class ModelSettingsController;
class OpenCcRuntimeSlot;
class TranslationInferenceService;
class TranslationObservabilityLedger;
class Prefs;
class SemanticHistoryServices;

// The main window's services as far as this build runs them: the models root, the capture history,
// local OCR with its background worker, the capture controller and the tool-window coordinator (the
// stand-in when the engine has no multi-window facility).
class MainWindowServicesInBuild : public StandInMainWindowServices {
 public:
  // `captureDisplayTopology` asks the host for the screens a tool window's desktop grab covers.
  MainWindowServicesInBuild(platform::PluginRegistrar& registrar, std::function<void()> showMainWindow,
                            std::function<void(const QString& notice)> tellUser,
                            std::function<QCoro::Task<common::Json>()> captureDisplayTopology);
  ~MainWindowServicesInBuild() override;

  ToolWindowCoordinatorPort& coordinator() override;
  // The real coordinator's side of a capture; none without the multi-window facility.
  ToolWindowCaptureCoordination* captureCoordination();
  // The coordinator's timings of the dock's OCR and translation requests; none without it.
  DockRequestTimings* dockRequestTimings();
  // The real coordinator itself, for the diagnostic run that drives the tool windows directly.
  ToolWindowCoordinator* toolWindows();

  // The capture controller once the window can host the overlay; the idle stand-in before.
  CaptureControllerPort& capture() override;
  void installCapture(std::unique_ptr<CaptureController> controller);
  CaptureController* captureController() const { return capture_.get(); }

  // The main window's end of the colour palette; none without the multi-window facility.
  ColorPaletteWindowCoordinator* colorPalette() const { return colorPalette_.get(); }
  GlobalColorPickerPort& globalColorPicker() { return *globalColorPicker_; }
  // Starts the palette coordinator with the capture's sampling callbacks and binds the global picker.
  QCoro::Task<void> initializeColorPaletteCoordinator() override;

  // Runs or resumes a requested move of the models root before any service opens a model file.
  QCoro::Task<QString> prepareModelsRoot() override;
  QCoro::Task<void> selectImageFromScreenshotBubble() override;
  QCoro::Task<void> startHistory(QString modelsRoot) override;
  // The started history service; none before it started or when its start failed.
  HistoryService* history() const override;
  // The lifecycle telemetry and the OCR service over the models root; without them on failure.
  QCoro::Task<void> startOcr(QString modelsRoot) override;
  // Works off the history's OCR queue; needs the history and the OCR service.
  QCoro::Task<void> startBackgroundOcr() override;
  // The started OCR service; none before it started or when its start failed.
  OcrInferenceService* ocr() const { return ocr_.get(); }
  // The local model rows, downloads and models-root change; none without a models root or tool windows.
  ModelSettingsController* modelSettings() const { return modelSettings_.get(); }
  // The models root the local models could not start over because it cannot hold models; none
  // while they run or before the start-up reaches them.
  const std::optional<QString>& unusableModelsRoot() const { return unusableModelsRoot_; }
  // Makes an existing, writable `folder` the models root and starts the local models over it;
  // only while they have not started. Throws with the reason when it cannot.
  QCoro::Task<void> useModelsRoot(QString folder);
  // The chat store's messages (with the history) and an agent's cancel of capture and OCR.
  QCoro::Task<void> installServiceHooks() override;

 private:
  // The one bridge of this engine, made at its first use.
  NativeInferenceBridge& inferenceBridge();
  // The local translation service over the models registry; its messages once it runs.
  void startTranslationService(const QString& modelsRoot);
  void startModelSettings(ToolWindowCoordinator& tools);
  void startTranslationModelRows(ToolWindowCoordinator& tools);
  // Where files named in messages may be read: the capture folders and the history's roots.
  std::vector<QString> readableFolders() const;

  platform::PluginRegistrar& registrar_;
  // What this engine's model and inference users share.
  ModelFileVerifier verifier_;  // model file hashing
  ModelRegistryCaches registryCaches_;
  ModelInstallTables installTables_;
  InferenceResourceCoordinator inferenceCoordinator_;
  std::unique_ptr<NativeInferenceBridge> inferenceBridge_;
  std::unique_ptr<ModelRegistry> modelRegistry_;
  std::optional<QString> unusableModelsRoot_;
  std::unique_ptr<ModelDownloadManager> modelDownloads_;
  std::shared_ptr<InputFileRule> inputRule_;  // shared by the history and the OCR service
  std::unique_ptr<SemanticHistoryServices> semantic_;  // outlives the history that uses it
  std::unique_ptr<HistoryService> history_;
  std::unique_ptr<OcrLifecycleTelemetry> ocrTelemetry_;
  std::unique_ptr<OcrInferenceService> ocr_;
  std::unique_ptr<Prefs> ocrPrefs_;  // the OCR hooks' store of the model choice
  std::unique_ptr<ModelSettingsController> modelSettings_;  // every group's model rows and their downloads
  std::unique_ptr<BackgroundOcrWorker> backgroundOcr_;
  std::unique_ptr<TranslationObservabilityLedger> translationLedger_;
  std::unique_ptr<OpenCcRuntimeSlot> openCc_;
  std::unique_ptr<TranslationInferenceService> translation_;
  std::unique_ptr<AiChatConfigMessage> aiChatConfig_;  // its handler is in the coordinator's registry
  std::unique_ptr<MainWindowCoordinator> coordinator_;
  std::unique_ptr<ColorPaletteWindowChannel> paletteChannel_;
  std::unique_ptr<ColorPaletteWindowCoordinator> colorPalette_;
  std::unique_ptr<GlobalColorPickerPort> globalColorPicker_;
  std::unique_ptr<CaptureController> capture_;
};

}  // namespace app
