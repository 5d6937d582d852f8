#include "app/app/tolvane_app_state.h"

#include <QTimer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include "app/app/router/app_router.h"
#include "app/core/history/history_save_request_handler.h"
#include "app/core/settings/general/settings_controller.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/theme/app_theme_resolver.h"
#include "app/core/foundation/theme/theme_messages.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/channel/windows_window_lifecycle.h"
#include "common/log.h"
#include "common/timeout.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {
namespace {

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Runs a step under a time-out whose failure names the step.
QCoro::Task<void> timed(QCoro::Task<void> step, std::chrono::milliseconds limit, QString what) {
  try {
    co_await common::withTimeout(std::move(step), limit);
  } catch (const common::TimeoutError&) {
    throw std::runtime_error(QStringLiteral("%1 did not finish within %2 ms").arg(what).arg(limit.count()).toStdString());
  }
}

ToolWindowAppearance appearanceOf(const SettingsState& s) {
  return {s.toolWindowTransparencyEnabled, s.toolWindowOpacity};
}

}  // namespace

TolvaneAppState::TolvaneAppState(TolvaneAppDependencies dependencies, QObject* parent)
    : QObject(parent), d_(std::move(dependencies)), platformBrightness_(d_.platformBrightness) {
  themeKey_ = AppThemeResolver::keyForSettings(SettingsState{}, platformBrightness_);
  theme_ = AppThemeResolver::resolveSettings(SettingsState{}, platformBrightness_);
}

TolvaneAppState::~TolvaneAppState() {
  if (d_.settings) disconnect(d_.settings, nullptr, this, nullptr);
  if (d_.windowManager) disconnect(d_.windowManager, nullptr, this, nullptr);
  if (d_.enableWindowsSideEffects && d_.lifecycle) d_.lifecycle->dispose();
}

void TolvaneAppState::initialize() {
  connect(d_.settings, &SettingsController::stateChanged, this, &TolvaneAppState::onSettings);
  onSettings(d_.settings->state());
  if (!d_.enableWindowsSideEffects) return;
  if (d_.windowManager) {
    connect(d_.windowManager, &platform::WindowManager::closeRequested, this, [this] { showCloseDialog(); });
    connect(d_.windowManager, &platform::WindowManager::blurred, this, [this] { leaveAboveLayer(); });
  }
  initializeWindowsLifecycle();
}

void TolvaneAppState::afterFrame(std::function<void()> run) {
  if (d_.afterFrame) {
    d_.afterFrame(std::move(run));
  } else {
    QTimer::singleShot(0, this, std::move(run));
  }
}

QCoro::Task<void> TolvaneAppState::initializeWindowsLifecycle() {
  QPointer<TolvaneAppState> self(this);
  QString failure;
  try {
    co_await runStartupOrder();
  } catch (const std::exception& e) {
    failure = describe(e);
  }
  if (!self) co_return;
  if (!failure.isNull()) recoverFromFailedStartup(failure);
}

QCoro::Task<void> TolvaneAppState::runStartupOrder() {
  QPointer<TolvaneAppState> self(this);
  MainWindowServices& services = *d_.services;
  ToolWindowCoordinatorPort& coordinator = services.coordinator();

  const bool trayVisible = (co_await d_.prefs->getBool(QStringLiteral("settings.trayIconVisible"))).value_or(true);
  if (!self) co_return;
  try {
    WindowLifecycleCallbacks callbacks;
    callbacks.showCloseDialog = [this] { return showCloseDialog(); };
    callbacks.captureFromTray = [this] { return captureFromTray(); };
    callbacks.openToolsFromTray = [this] { return openToolsFromTray(); };
    callbacks.openHistoryFromTray = [this] { return openHistoryFromTray(); };
    callbacks.openSettingsFromTray = [this] { return openSettingsFromTray(); };
    callbacks.showMainWindowFromTray = [this] { return showMainWindowFromTray(); };
    callbacks.hideTray = [this] { return hideTray(); };
    callbacks.exitApplication = [this] { return exitApplication(); };
    callbacks.globalHotkeyPressed = [this] { return globalHotkeyPressed(); };
    callbacks.setStartupEnabled = [this](bool on) { return setStartupEnabled(on); };
    callbacks.setScreenshotBubbleEnabled = [this](bool on) { return setScreenshotBubbleEnabled(on); };
    co_await d_.lifecycle->initialize(std::move(callbacks), trayVisible);
  } catch (const ChannelError& e) {
    // The host keeps retrying an icon it could not add; the services start regardless.
    if (e.code() != QStringLiteral("TRAY_ICON_FAILED")) throw;
    common::debugLog("tray", QStringLiteral("icon not added yet, the host retries: ") + describe(e));
  }
  if (!self) co_return;

  installToolWindowCaptureHook();
  co_await services.installToolWindowCaptureHook();
  if (!self) co_return;
  co_await timed(coordinator.initialize(), d_.coordinatorTimeout, QStringLiteral("tool-window coordinator"));
  if (!self) co_return;
  coordinatorReady_ = true;

  co_await services.createAiProviderCatalog();
  if (!self) co_return;
  coordinator.setHotkeyCaptureHook([this] { return captureFromHotkey(); });

  const QString hotkey = d_.settings->state().hotkey();
  if (!hotkey.isEmpty()) {
    try {
      co_await d_.lifecycle->registerGlobalHotkey(hotkey);
      if (self) startupHotkey_ = hotkey;
    } catch (const std::exception& e) {
      common::debugLog("hotkey", QStringLiteral("initial registration failed: ") + describe(e));
    }
    if (!self) co_return;
  }
  hotkeyReady_ = true;

  registerWindowMessages();
  co_await services.installScreenshotBubbleHooks();
  if (!self) co_return;
  const QString modelsRoot = co_await services.prepareModelsRoot();
  if (!self) co_return;
  co_await services.startHistory(modelsRoot);
  if (!self) co_return;
  registerHistoryMessages();
  co_await services.installHistoryHooks();
  if (!self) co_return;
  co_await services.startOcr(modelsRoot);
  if (!self) co_return;
  co_await services.startBackgroundOcr();
  if (!self) co_return;
  co_await services.startTranslation(modelsRoot);
  if (!self) co_return;
  registerHistorySaveMessage();
  co_await services.installServiceHooks();
  if (!self) co_return;

  coordinator.setScreenshotBubbleEnabled(d_.settings->state().screenshotBubble);
  co_await timed(services.initializeColorPaletteCoordinator(), d_.paletteTimeout,
                 QStringLiteral("colour palette coordinator"));
  if (!self) co_return;
  servicesReady_.set();
}

void TolvaneAppState::recoverFromFailedStartup(const QString& error) {
  startupFailed_ = true;
  servicesReady_.set();
  common::debugLog("windows", QStringLiteral("tray initialization failed: ") + error);
  try {
    showMainWindow();
  } catch (const std::exception& e) {
    common::debugLog("windows", QStringLiteral("recovery window failed: ") + describe(e));
  }
}

void TolvaneAppState::onSettings(const SettingsState& next) {
  const std::optional<SettingsState> previous = std::exchange(previousSettings_, next);
  if (next.loaded) {
    const bool firstLoaded = !previous || !previous->loaded;
    if (hotkeyReady_ && firstLoaded && d_.enableWindowsSideEffects && next.hotkey() != startupHotkey_) {
      registerHydratedHotkey(next.hotkey());
    }
    ToolWindowCoordinatorPort& coordinator = d_.services->coordinator();
    if (firstLoaded || appearanceOf(*previous) != appearanceOf(next)) {
      coordinator.setToolWindowAppearance(appearanceOf(next));
    }
    if (firstLoaded || previous->screenshotBubble != next.screenshotBubble) {
      coordinator.setScreenshotBubbleEnabled(next.screenshotBubble);
    }
    // The first loaded state always pushes, even when it holds the default configuration.
    if (firstLoaded || previous->screenshotBubbleConfig.encode() != next.screenshotBubbleConfig.encode()) {
      coordinator.setScreenshotBubbleConfig(next.screenshotBubbleConfig);
    }
  }
  rebuild();
}

QCoro::Task<void> TolvaneAppState::registerHydratedHotkey(QString hotkey) {
  try {
    if (hotkey.isEmpty()) {
      co_await d_.lifecycle->unregisterGlobalHotkey();
    } else {
      co_await d_.lifecycle->registerGlobalHotkey(hotkey);
    }
  } catch (const std::exception& e) {
    common::debugLog("hotkey", QStringLiteral("hydrated registration failed: ") + describe(e));
  }
}

void TolvaneAppState::setPlatformBrightness(PlatformBrightness brightness) {
  if (brightness == platformBrightness_) return;
  platformBrightness_ = brightness;
  rebuild();
}

void TolvaneAppState::rebuild() {
  const SettingsState& settings = d_.settings->state();
  themeKey_ = AppThemeResolver::keyForSettings(settings, platformBrightness_);
  theme_ = AppThemeResolver::resolveSettings(settings, platformBrightness_);
  initialThemeKey_ = !settings.loaded || initialThemeSettled_ ? QString() : QStringLiteral("initial-theme-") + themeKey_;
  if (!initialThemeKey_.isEmpty() && !settledScheduled_) {
    settledScheduled_ = true;
    afterFrame([self = QPointer<TolvaneAppState>(this)] {
      if (!self) return;
      self->initialThemeSettled_ = true;
      self->rebuild();
    });
  }
  syncNativeTheme(settings, themeKey_, theme_);
  emit themeResolved(themeKey_, theme_, initialThemeKey_);
}

void TolvaneAppState::syncNativeTheme(const SettingsState& settings, const QString& key, const AppTheme& theme) {
  if (!d_.enableWindowsSideEffects || !settings.loaded) return;
  if (lastNativeThemeKey_ == key) return;
  lastNativeThemeKey_ = key;
  d_.services->coordinator().setTheme(
      secondaryThemePayload(settings.themeId, settings.themeMode, settings.darkPalette, platformBrightness_));
  afterFrame([self = QPointer<TolvaneAppState>(this), key, theme] {
    if (self && self->lastNativeThemeKey_ == key) self->sendTrayTheme(key, theme);
  });
}

QCoro::Task<void> TolvaneAppState::sendTrayTheme(QString key, AppTheme theme) {
  QPointer<TolvaneAppState> self(this);
  QString failure;
  try {
    co_await d_.lifecycle->setTrayTheme(themeNativePayload(theme));
  } catch (const std::exception& e) {
    failure = describe(e);
  }
  if (failure.isNull() || !self) co_return;
  // The next build sends again.
  if (lastNativeThemeKey_ == key) lastNativeThemeKey_.reset();
  common::debugLog("theme", QStringLiteral("tray synchronization failed: ") + failure);
}

void TolvaneAppState::showMainWindow() {
  if (!d_.windowManager) return;
  // Pinned tool windows lie in the window manager's above layer: the window the user asked for
  // joins it while it is active, so it opens over them rather than under them.
  if (!d_.windowManager->isAlwaysOnTop()) {
    d_.windowManager->setAlwaysOnTop(true);
    inAboveLayer_ = true;
  }
  d_.windowManager->show();
  d_.windowManager->focus();
}

void TolvaneAppState::leaveAboveLayer() {
  // A capture keeps the window's layer until it gives it back; the next blur leaves it then.
  if (!inAboveLayer_ || d_.services->capture().phase() != CapturePhase::idle) return;
  inAboveLayer_ = false;
  d_.windowManager->setAlwaysOnTop(false);
}

QCoro::Task<void> TolvaneAppState::showCloseDialog() {
  if (closeDialogOpen_ || exiting_) co_return;
  CaptureControllerPort& capture = d_.services->capture();
  switch (capture.phase()) {
    case CapturePhase::overlay:
    case CapturePhase::colorPicking:
      capture.cancel();
      co_return;
    case CapturePhase::capturing:
      co_return;
    default:
      break;
  }
  QWidget* context = d_.router ? d_.router->currentContext() : nullptr;
  if (!context) co_return;
  QPointer<TolvaneAppState> self(this);
  closeDialogOpen_ = true;
  std::exception_ptr failure;
  try {
    const std::optional<AppCloseAction> action = co_await d_.closeDialog(context);
    if (self && action == AppCloseAction::close) {
      co_await exitApplication();
    } else if (self && action == AppCloseAction::minimizeToTray) {
      co_await d_.lifecycle->minimizeToTray();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) closeDialogOpen_ = false;
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> TolvaneAppState::exitApplication() {
  if (exiting_) co_return;
  exiting_ = true;
  QPointer<TolvaneAppState> self(this);
  try {
    co_await d_.services->coordinator().disposeAll();
    if (self) co_await d_.lifecycle->exitApp();
  } catch (...) {
    if (self) exiting_ = false;
    throw;
  }
  // The program ends with the window; `exiting` stays set so nothing starts meanwhile. The window
  // manager closes it from the event loop, after this call has returned.
  if (self && d_.windowManager) d_.windowManager->destroy();
}

QCoro::Task<void> TolvaneAppState::captureFromTray() {
  QPointer<TolvaneAppState> self(this);
  try {
    co_await servicesReady_.wait();
    if (!self || !coordinatorReady_) co_return;
    co_await QCoro::sleepFor(d_.trayCaptureDelay);
    if (!self) co_return;
    co_await d_.services->capture().start(CaptureOrigin::tray);
  } catch (const std::exception& e) {
    common::debugLog("capture", QStringLiteral("tray request failed: ") + describe(e));
  }
}

QCoro::Task<void> TolvaneAppState::captureFromHotkey() {
  if (!coordinatorReady_) co_return;
  co_await d_.services->capture().start(CaptureOrigin::globalHotkey);
}

QCoro::Task<void> TolvaneAppState::openToolsFromTray() {
  QPointer<TolvaneAppState> self(this);
  co_await servicesReady_.wait();
  if (!self) co_return;
  if (!coordinatorReady_) {
    common::debugLog("tray", QStringLiteral("tool windows are unavailable: the coordinator did not start"));
    co_return;
  }
  co_await d_.services->coordinator().openToolsFromTray();
}

QCoro::Task<void> TolvaneAppState::openHistoryFromTray() {
  QPointer<TolvaneAppState> self(this);
  co_await servicesReady_.wait();
  if (!self) co_return;
  if (!coordinatorReady_) {
    common::debugLog("tray", QStringLiteral("the history window is unavailable: the coordinator did not start"));
    co_return;
  }
  co_await d_.services->coordinator().showHistory();
}

QCoro::Task<void> TolvaneAppState::openSettingsFromTray() {
  if (d_.router) d_.router->go(QStringLiteral("/"));
  showMainWindow();
  co_return;
}

QCoro::Task<void> TolvaneAppState::showMainWindowFromTray() {
  if (d_.windowManager && d_.windowManager->isMinimized()) d_.windowManager->restore();
  showMainWindow();
  co_return;
}

QCoro::Task<void> TolvaneAppState::hideTray() {
  try {
    co_await d_.settings->setTrayIconVisible(false);
  } catch (const std::exception& e) {
    common::debugLog("tray", QStringLiteral("visibility update failed: ") + describe(e));
  }
}

QCoro::Task<void> TolvaneAppState::globalHotkeyPressed() { co_await d_.services->coordinator().handleGlobalHotkey(); }

QCoro::Task<void> TolvaneAppState::setStartupEnabled(bool enabled) {
  try {
    co_await d_.settings->setStartupEnabled(enabled);
  } catch (const std::exception& e) {
    common::debugLog("startup", QStringLiteral("unable to update startup setting: ") + describe(e));
  }
}

QCoro::Task<void> TolvaneAppState::setScreenshotBubbleEnabled(bool enabled) {
  try {
    co_await d_.settings->setScreenshotBubble(enabled);
  } catch (const std::exception& e) {
    common::debugLog("screenshot-bubble", QStringLiteral("unable to update setting: ") + describe(e));
  }
}

}  // namespace app
