#include "app/main/main_window_services_in_build.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

#include "app/core/color/color_palette_window_channel.h"
#include "app/core/color/color_palette_window_coordinator.h"
#include "app/core/color/global_color_pick_message.h"
#include "app/core/color/global_color_picker_port.h"
#include "app/core/chat/store/ai_chat_history_store.h"
#include "app/core/history/ai_chat_messages.h"
#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_service.h"
#include "app/core/history/history_service_provider.h"
#include "app/core/history/semantic/semantic_history_services.h"
#include "app/core/inference/native_inference_bridge.h"
#include "app/core/models/roots/model_root_migration_manager.h"
#include "app/core/models/roots/models_root.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/directory_access_validator.h"
#include "app/core/ocr/local/background_ocr_worker.h"
#include "app/core/ocr/local/ocr_inference_service.h"
#include "app/core/ocr/local/ocr_lifecycle_telemetry.h"
#include "app/core/ocr/local/ocr_messages.h"
#include "app/core/settings/models/model_settings_controller.h"
#include "app/core/tool_windows/dock_timing/dock_timing_messages.h"
#include "app/core/translation/opencc/open_cc_runtime_slot.h"
#include "app/core/translation/opencc/translation_open_cc_runtime.h"
#include "app/core/foundation/storage/prefs.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "app/core/foundation/storage/save_folder.h"
#include "app/core/agent/visual/ai_agent_cancel_message.h"
#include "app/core/tool_windows/dock_timing/tool_window_dock_timings.h"
#include "app/core/tool_windows/coordinator/tool_window_input_file_messages.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/catalog/translation_model_manifests.h"
#include "app/core/foundation/values/translation_status_change.h"
#include "app/core/translation/pipelines/onnx_session_loading.h"
#include "app/core/translation/service/host_runtime_pipeline_builder.h"
#include "app/core/translation/service/translation_inference_service.h"
#include "app/core/translation/service/translation_messages.h"
#include "app/core/translation/text/translation_messages.h"
#include "app/core/translation/timing/translation_observability_ledger.h"
#include "app/features/annotation/annotation_editor_render.h"
#include "app/features/capture/capture_controller.h"
#include "app/main/screenshot_bubble_image_selection.h"
#include "common/detached_task.h"
#include "common/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/method_channel.h"
#include "platform/engine/plugin_registrar.h"
#include "platform/plugins/file_selector/file_selector.h"
#include "platform/plugins/multi_window/multi_window.h"
#include "platform/plugins/path_provider/path_provider.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {

MainWindowServicesInBuild::MainWindowServicesInBuild(platform::PluginRegistrar& registrar,
                                                     std::function<void()> showMainWindow,
                                                     std::function<void(const QString&)> tellUser,
                                                     std::function<QCoro::Task<common::Json>()> captureDisplayTopology)
    : StandInMainWindowServices(showMainWindow, std::move(tellUser)),
      registrar_(registrar),
      inputRule_(std::make_shared<InputFileRule>([this] { return readableFolders(); })),
      globalColorPicker_(std::make_unique<GlobalColorPickerPort>()) {
  if (auto* windows = registrar.get<platform::MultiWindow>()) {
    coordinator_ = std::make_unique<MainWindowCoordinator>(registrar, *windows, std::move(showMainWindow),
                                                           std::move(captureDisplayTopology));
    paletteChannel_ = std::make_unique<ToolWindowPaletteChannel>(coordinator_->coordinator());
    registerInputFileMessages(coordinator_->messages(), inputRule_);
    colorPalette_ = std::make_unique<ColorPaletteWindowCoordinator>(*paletteChannel_, registrar.get<platform::PreferenceStore>());
  }
}

QCoro::Task<void> MainWindowServicesInBuild::initializeColorPaletteCoordinator() {
  if (!colorPalette_) co_return;
  CaptureController* capture = capture_.get();
  const auto stop = [capture]() -> QCoro::Task<void> {
    if (capture && capture->phase() == CapturePhase::colorPicking) co_await capture->exitColorPicking();
  };
  const auto toggle = [capture, stop]() -> QCoro::Task<void> {
    if (!capture) co_return;
    if (capture->phase() == CapturePhase::colorPicking) co_await stop();
    else if (capture->phase() == CapturePhase::idle) co_await capture->startColorPicking();
  };
  co_await colorPalette_->initialize(stop, toggle);
  if (!capture) co_return;
  registerGlobalColorPickMessage(coordinator_->messages(), [capture](DesktopWindowKind requester) -> QCoro::Task<void> {
    co_await capture->startColorPicking(CaptureOrigin::colorPalette, requester);
  });
  ColorPaletteWindowCoordinator* palette = colorPalette_.get();
  globalColorPicker_->bind([capture] { return capture->pickGlobalColor(); }, [palette] { return palette->listColors(); });
}

ToolWindowCoordinatorPort& MainWindowServicesInBuild::coordinator() {
  return coordinator_ ? static_cast<ToolWindowCoordinatorPort&>(*coordinator_) : StandInMainWindowServices::coordinator();
}

ToolWindowCaptureCoordination* MainWindowServicesInBuild::captureCoordination() {
  return coordinator_ ? &coordinator_->coordinator() : nullptr;
}

DockRequestTimings* MainWindowServicesInBuild::dockRequestTimings() {
  return coordinator_ ? &coordinator_->coordinator().dockTimings() : nullptr;
}

ToolWindowCoordinator* MainWindowServicesInBuild::toolWindows() { return coordinator_ ? &coordinator_->coordinator() : nullptr; }

MainWindowServicesInBuild::~MainWindowServicesInBuild() = default;

std::vector<QString> MainWindowServicesInBuild::readableFolders() const {
  QString saveDir;
  try {
    platform::PreferenceStore& store = Prefs::forRegistrar(registrar_).store();
    store.reload();  // another engine may have moved the save folder
    saveDir = store.getString(QStringLiteral("settings.saveDir")).value_or(QString());
  } catch (const std::exception& e) {
    common::debugLog("files", QStringLiteral("save folder unknown: ") + QString::fromUtf8(e.what()));
  }
  const platform::PathProvider fallback;
  const platform::PathProvider* paths = registrar_.get<platform::PathProvider>();
  if (!paths) paths = &fallback;
  std::vector<QString> folders = captureFolders(saveDir, {paths->picturesDirectory(), paths->documentsDirectory()});
  if (HistoryService* records = history()) {
    const std::vector<QString> roots = records->assetStore()->knownRoots();
    folders.insert(folders.end(), roots.begin(), roots.end());
  }
  return folders;
}

CaptureControllerPort& MainWindowServicesInBuild::capture() {
  if (capture_) return *capture_;
  return StandInMainWindowServices::capture();
}

void MainWindowServicesInBuild::installCapture(std::unique_ptr<CaptureController> controller) {
  capture_ = std::move(controller);
}

QCoro::Task<QString> MainWindowServicesInBuild::prepareModelsRoot() {
  const platform::PathProvider* paths = registrar_.get<platform::PathProvider>();
  const QString support = paths ? paths->applicationSupportDirectory() : QString();
  Prefs prefs = Prefs::forRegistrar(registrar_);
  ModelsRootStartup startup{prefs.store(), support, verifier_, QCoreApplication::applicationFilePath()};
  const QString root = co_await app::prepareModelsRoot(std::move(startup));
  co_return root;
}

QCoro::Task<void> MainWindowServicesInBuild::selectImageFromScreenshotBubble() {
  if (!coordinator_) co_return;
  ScreenshotBubbleImageSelection selection;
  selection.files = registrar_.get<platform::FileSelector>();
  selection.inputRule = inputRule_;
  QPointer<ToolWindowCoordinator> tools(&coordinator_->coordinator());
  selection.open = [tools](ToolInput input) -> QCoro::Task<void> {
    if (tools) co_await tools->openImageFromScreenshotBubble(std::move(input));
  };
  co_await app::selectImageFromScreenshotBubble(std::move(selection));
}

NativeInferenceBridge& MainWindowServicesInBuild::inferenceBridge() {
  if (!inferenceBridge_) {
    NativeInferenceBridge::Options options;
    options.hostProgramDirectory = QCoreApplication::applicationDirPath();
    // Its fallback, the host's "app.inference", answers on the platform side: calls go from the app side.
    inferenceBridge_ = std::make_unique<NativeInferenceBridge>(registrar_.engine().appMessenger(), inferenceCoordinator_,
                                                               std::move(options));
  }
  return *inferenceBridge_;
}

QCoro::Task<void> MainWindowServicesInBuild::startHistory(QString modelsRoot) {
  try {
    if (!semantic_) {
      semantic_ = std::make_unique<SemanticHistoryServices>(verifier_, installTables_, registryCaches_, inferenceBridge());
    }
    const platform::PathProvider* paths = registrar_.get<platform::PathProvider>();
    history_ = historyServiceProvider(
        registrar_, {semantic_->factories(modelsRoot),
                     paths ? aiChatStoreFactory(paths->applicationSupportDirectory()) : nullptr, inputRule_,
                     [stickyRoot = QCoreApplication::applicationDirPath() + QStringLiteral("/data")](
                         const HistorySaveRequest& request, const QByteArray& picture) {
                       return renderSavedAnnotations(request, picture, stickyRoot);
                     }});
    // A named value: this compiler destroyed a temporary QString inside an awaited expression twice.
    std::optional<QString> root;
    if (!modelsRoot.isEmpty()) root = modelsRoot;
    co_await history_->initialize(std::move(root));
  } catch (const std::exception& e) {
    // The window runs on without a history: saving and the history location move are unavailable.
    common::debugLog("history", QStringLiteral("the history service did not start: ") + QString::fromUtf8(e.what()));
  }
}

HistoryService* MainWindowServicesInBuild::history() const {
  return history_ && history_->isReady() ? history_.get() : nullptr;
}

namespace {

TranslationStatusChange translationStatusOf(const OcrStatusChange& change) {
  TranslationStatusChange status;
  const auto spec = TranslationModelCatalog::specForModelId(change.pipelineId);
  status.profile = spec ? common::Json(translationProfileName(spec->profile()).toStdString()) : common::Json();
  status.modelId = change.pipelineId.toStdString();
  status.status = change.status;
  status.downloadState = change.downloadState;
  status.installed = change.installed;
  status.progress = change.progress;
  status.remainingSeconds = change.remainingSeconds;
  status.errorCode = change.errorCode;
  status.errorMessage = change.errorMessage;
  status.models = translationModelsStatus(change.models);
  return status;
}

OcrStatusBroadcast ocrStatusBroadcast(ToolWindowCoordinator* tools, const std::unique_ptr<BackgroundOcrWorker>& worker) {
  return [broadcast = tools->broadcaster(), &worker](OcrStatusChange change) {
    // Records saved while no model was there get their text as soon as one is installed.
    if (change.installed == true && worker) worker->resume();
    return sendOcrStatusChanged(broadcast, change);
  };
}

}  // namespace

void MainWindowServicesInBuild::startModelSettings(ToolWindowCoordinator& tools) {
  const platform::PathProvider* paths = registrar_.get<platform::PathProvider>();
  modelSettings_ = std::make_unique<ModelSettingsController>(ModelSettingsController::Dependencies{
      .registry = *modelRegistry_,
      .downloads = *modelDownloads_,
      .prefs = Prefs::forRegistrar(registrar_),
      .applicationSupportDirectory = paths ? paths->applicationSupportDirectory() : QString(),
      .ocrBroadcast = ocrStatusBroadcast(&tools, backgroundOcr_),
      // The translation rows go out as translation status.
      .translationBroadcast = [broadcast = tools.broadcaster()](OcrStatusChange change) {
        return sendTranslationStatusChanged(broadcast, translationStatusOf(change));
      },
      .resumeRootMigration = [this]() -> QCoro::Task<void> { co_await prepareModelsRoot(); }});
}

QCoro::Task<void> MainWindowServicesInBuild::startOcr(QString modelsRoot) {
  if (!canHoldModels(modelsRoot)) {
    unusableModelsRoot_ = modelsRoot;
    common::debugLog("ocr", QStringLiteral("the models root \"%1\" cannot hold models; local models are unavailable")
                                .arg(modelsRoot));
    co_return;
  }
  unusableModelsRoot_.reset();
  try {
    modelRegistry_ = std::make_unique<ModelRegistry>(modelsRoot, registryCaches_, verifier_);
    modelDownloads_ = std::make_unique<ModelDownloadManager>(installTables_, verifier_);
    NativeInferenceBridge* bridge = &inferenceBridge();
    ocrTelemetry_ = std::make_unique<OcrLifecycleTelemetry>(
        OcrLifecycleTelemetry::Sources{&inferenceCoordinator_, [bridge] { return bridge->workerPid(); }});
    ocrTelemetry_->configure(QDir(modelsRoot).filePath(QStringLiteral("diagnostics")));
    ocr_ = std::make_unique<OcrInferenceService>(*modelRegistry_, *modelDownloads_, *bridge,
                                                 OcrInferenceService::Options{.telemetry = ocrTelemetry_.get(),
                                                                              .inputRule = inputRule_.get()});
    ocrPrefs_ = std::make_unique<Prefs>(Prefs::forRegistrar(registrar_));
    if (coordinator_) {
      ToolWindowCoordinator* tools = &coordinator_->coordinator();
      startModelSettings(*tools);
      registerOcrMessages(tools->messages(), ocrMessageTarget(*ocr_, modelSettings_->rows(ModelGroup::ocr), *ocrPrefs_,
                                                              ocrStatusBroadcast(tools, backgroundOcr_)));
    }
    // An uninstall first retires an idle pipeline on the model; a running one makes it fail as in use.
    modelDownloads_->addUninstallGate(
        [service = ocr_.get()](QString modelId) { return service->releaseModelForUninstall(std::move(modelId)); });
    common::debugLog("ocr", QStringLiteral("local OCR service started over ") + modelsRoot);
    startTranslationService(modelsRoot);
  } catch (const std::exception& e) {
    // The window runs on without local OCR; its requests answer that the service is unavailable.
    ocr_.reset();
    common::debugLog("ocr", QStringLiteral("the OCR service did not start: ") + QString::fromUtf8(e.what()));
  }
  co_return;
}

QCoro::Task<void> MainWindowServicesInBuild::useModelsRoot(QString folder) {
  if (modelRegistry_) throw StateError(QStringLiteral("the local models already run over another folder"));
  const QString root = DirectoryAccessValidator().validateExisting(folder);
  Prefs prefs = Prefs::forRegistrar(registrar_);
  PrefsModelRootConfigStore config(prefs.store());
  co_await config.writeActivePathChecked(root);
  co_await startOcr(root);
  if (!ocr_) throw StateError(QStringLiteral("the local models did not start over %1").arg(root));
  co_await startBackgroundOcr();
}

void MainWindowServicesInBuild::startTranslationService(const QString& modelsRoot) {
  try {
    translationLedger_ =
        std::make_unique<TranslationObservabilityLedger>(QDir(modelsRoot).filePath(QStringLiteral("diagnostics")));
    openCc_ = std::make_unique<OpenCcRuntimeSlot>(TranslationOpenCcRuntime::defaultRuntimeFolder());
    NativeInferenceBridge& bridge = inferenceBridge();
    // From the app side: the host's llama.cpp runtime answers "app.inference" on the platform side.
    auto channel = std::make_shared<platform::MethodChannel>(registrar_.engine().appMessenger(),
                                                             QString::fromLatin1(kInferenceChannelName));
    TranslationInferenceService::Dependencies dependencies;
    dependencies.registry = modelRegistry_.get();
    dependencies.downloads = modelDownloads_.get();
    dependencies.ledger = translationLedger_.get();
    dependencies.build = defaultTranslationPipelineBuilder(
        nativeModelLoaderOf(bridge), hostRuntimePipelineBuilder(hostTranslationCall(channel), inferenceCoordinator_));
    dependencies.readPreference = [this](const QString& key) -> std::optional<QString> {
      return Prefs::forRegistrar(registrar_).store().getString(key);
    };
    dependencies.openCc = [slot = openCc_.get()] { return slot->ensure(); };
    translation_ = std::make_unique<TranslationInferenceService>(std::move(dependencies));
    translation_->registerVerifiedTranslationCores();
    // Then the registry's own translation manifests, replacing those of the same id.
    for (auto& [modelId, factory] : translationFactories()) translation_->registerCore(modelId, std::move(factory));
    if (coordinator_) {
      ToolWindowCoordinator& tools = coordinator_->coordinator();
      // The dock's timing events go to the translation ledger; not waited for.
      TranslationObservabilityLedger* ledger = translation_->ledger();
      tools.dockTimingMessages().setLedgerRecorder([ledger](QString id, QString event, common::Json fields) {
        if (!ledger || id.trimmed().isEmpty()) return;
        common::runDetached(ledger->recordTranslationEvent(std::move(id), std::move(event), std::move(fields)),
                            "translation", QStringLiteral("timing ledger event"));
      });
      tools.dockTimingMessages().setRenderedRecorder([ledger](QString id, common::Json evidence) -> QCoro::Task<void> {
        if (!ledger) co_return;
        co_await ledger->recordTranslationRendered(std::move(id), std::move(evidence));
      });
      registerTranslationMessages(tools.messages(), translationMessageTarget(*translation_));
      startTranslationModelRows(tools);
    }
    // As for OCR: an idle cached pipeline gives the model back; a running or loading one keeps it.
    modelDownloads_->addUninstallGate([cache = &translation_->cache()](QString modelId) {
      return cache->releaseModelForUninstall(std::move(modelId));
    });
    common::debugLog("translation", QStringLiteral("local translation service started over ") + modelsRoot);
  } catch (const std::exception& e) {
    // The window runs on without local translation; its requests answer that the service is unavailable.
    translation_.reset();
    common::debugLog("translation", QStringLiteral("the translation service did not start: ") + QString::fromUtf8(e.what()));
  }
}

void MainWindowServicesInBuild::startTranslationModelRows(ToolWindowCoordinator& tools) {
  if (!modelSettings_) return;
  OcrModelSettings* rows = &modelSettings_->rows(ModelGroup::translation);
  registerTranslationModelMessages(tools.messages(),
                                   {.rows = [rows]() -> QCoro::Task<common::Json> { co_return encodeOcrModelRows(co_await rows->snapshot()); },
                                    .install = [rows](QString id) { return rows->install(std::move(id)); },
                                    .cancel = [rows](QString id) { return rows->cancel(std::move(id)); },
                                    .uninstall = [rows](QString id) { return rows->uninstallForRequest(std::move(id)); }});
}

QCoro::Task<void> MainWindowServicesInBuild::startBackgroundOcr() {
  HistoryService* records = history();
  if (!records || !ocr_) {
    common::debugLog("ocr", QStringLiteral("background OCR not started: %1 unavailable")
                                .arg(records ? QStringLiteral("the OCR service") : QStringLiteral("the history")));
    co_return;
  }
  backgroundOcr_ = std::make_unique<BackgroundOcrWorker>(*records, *ocr_);
  backgroundOcr_->start();
  common::debugLog("ocr", QStringLiteral("background OCR of history records started"));
}

QCoro::Task<void> MainWindowServicesInBuild::installServiceHooks() {
  if (!coordinator_) co_return;
  if (HistoryService* records = history()) registerAiChatMessages(coordinator_->messages(), aiChatConversationsOf(*records));
  if (auto* storage = registrar_.get<platform::SecureStorage>()) {
    aiChatConfig_ = std::make_unique<AiChatConfigMessage>(Prefs::forRegistrar(registrar_), *storage);
    aiChatConfig_->registerIn(coordinator_->messages());
  }
  AgentCancelTargets targets;
  targets.cancelCapture = [this] { capture().cancel(); };
  if (OcrInferenceService* service = ocr_.get())
    targets.cancelOcr = [service](QString requestId) { return service->cancel(std::move(requestId)); };
  // Read when the stop comes: the translation service may start after this hook.
  targets.cancelTranslation = [this](QString requestId) -> QCoro::Task<void> {
    if (translation_) co_await translation_->cancel(std::move(requestId));
  };
  QPointer<ToolWindowCoordinator> tools(&coordinator_->coordinator());
  targets.restoreWindow = [tools](DesktopWindowKind kind) -> QCoro::Task<void> {
    if (tools) co_await tools->restoreAgentWindowAfterCancel(kind);
  };
  registerAgentCancelMessage(coordinator_->messages(), std::move(targets));
  co_return;
}

}  // namespace app
