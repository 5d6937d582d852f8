#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/app/app_close_dialog.h"
#include "app/app/main_window_services.h"
#include "app/core/settings/general/settings_state.h"
#include "app/core/foundation/theme/app_theme.h"
#include "common/async_event.h"

class QWidget;

namespace platform {
class WindowManager;
}  // namespace platform

namespace app {

class AppRouter;
class HistorySaveRequestHandler;
class Prefs;
class SettingsController;
class WindowsWindowLifecycle;

// What the root state works with; everything is owned elsewhere and outlives the state.
struct TolvaneAppDependencies {
  using FrameScheduler = std::function<void(std::function<void()>)>;
  using CloseDialog = std::function<QFuture<std::optional<AppCloseAction>>(QWidget* context)>;

  // Off for the diagnostic run: no native window, tray, hotkey or service start-up.
  bool enableWindowsSideEffects = true;
  WindowsWindowLifecycle* lifecycle = nullptr;
  Prefs* prefs = nullptr;
  SettingsController* settings = nullptr;
  platform::WindowManager* windowManager = nullptr;
  MainWindowServices* services = nullptr;
  AppRouter* router = nullptr;
  CloseDialog closeDialog = showAppCloseDialog;
  // Runs a callback after the window's next frame.
  FrameScheduler afterFrame;
  std::chrono::milliseconds coordinatorTimeout{8000};
  std::chrono::milliseconds paletteTimeout{8000};
  std::chrono::milliseconds trayCaptureDelay{120};
  PlatformBrightness platformBrightness = PlatformBrightness::light;
};

// The main window's root state: runs the start-up order of the long-lived services, reacts to
// the host's tray and window events, keeps the native side in step with the settings, and
// resolves the window's theme.
class TolvaneAppState : public QObject {
  Q_OBJECT
 public:
  explicit TolvaneAppState(TolvaneAppDependencies dependencies, QObject* parent = nullptr);
  ~TolvaneAppState() override;

  // Listens to the settings (firing at once) and, with side effects on, starts the start-up order
  // without waiting for it.
  void initialize();

  // Completed once at the end of the start-up order, whether it succeeded or failed.
  const common::AsyncEvent& servicesReady() const { return servicesReady_; }
  bool startupFailed() const { return startupFailed_; }
  bool hotkeyReady() const { return hotkeyReady_; }
  bool closeDialogOpen() const { return closeDialogOpen_; }
  bool exiting() const { return exiting_; }
  bool initialThemeSettled() const { return initialThemeSettled_; }
  const std::optional<QString>& lastNativeThemeKey() const { return lastNativeThemeKey_; }
  PlatformBrightness platformBrightness() const { return platformBrightness_; }

  // The current look: its key and theme, and the key of the initial theme (empty once settled).
  const QString& themeKey() const { return themeKey_; }
  const AppTheme& theme() const { return theme_; }
  const QString& initialThemeKey() const { return initialThemeKey_; }

  void setPlatformBrightness(PlatformBrightness brightness);

  // The reactions to the host's events.
  QCoro::Task<void> showCloseDialog();
  QCoro::Task<void> captureFromTray();
  QCoro::Task<void> openToolsFromTray();
  QCoro::Task<void> openHistoryFromTray();
  QCoro::Task<void> openSettingsFromTray();
  QCoro::Task<void> showMainWindowFromTray();
  QCoro::Task<void> hideTray();
  QCoro::Task<void> exitApplication();
  QCoro::Task<void> globalHotkeyPressed();
  QCoro::Task<void> setStartupEnabled(bool enabled);
  QCoro::Task<void> setScreenshotBubbleEnabled(bool enabled);
  void showMainWindow();

 signals:
  // A new look for the window; `initialKey` changes when the first loaded settings arrive and
  // again once their first frame has passed (a fresh theme host each time, without a reveal).
  void themeResolved(const QString& key, const app::AppTheme& theme, const QString& initialKey);

 private:
  void leaveAboveLayer();
  QCoro::Task<void> initializeWindowsLifecycle();
  QCoro::Task<void> runStartupOrder();
  void recoverFromFailedStartup(const QString& error);
  // The capture starts and the messages that the root state registers, each at its step of the order.
  void installToolWindowCaptureHook();
  void registerWindowMessages();
  void registerHistoryMessages();
  void registerHistorySaveMessage();
  void onSettings(const SettingsState& next);
  QCoro::Task<void> registerHydratedHotkey(QString hotkey);
  QCoro::Task<void> captureFromHotkey();
  void rebuild();
  void syncNativeTheme(const SettingsState& settings, const QString& key, const AppTheme& theme);
  QCoro::Task<void> sendTrayTheme(QString key, AppTheme theme);
  void afterFrame(std::function<void()> run);

  TolvaneAppDependencies d_;
  common::AsyncEvent servicesReady_;
  bool closeDialogOpen_ = false;
  bool inAboveLayer_ = false;  // set by showMainWindow, left on the next blur
  bool exiting_ = false;
  bool initialThemeSettled_ = false;
  bool startupFailed_ = false;
  bool hotkeyReady_ = false;
  // What start-up registered; the host refuses the same combination a second time.
  QString startupHotkey_;
  // The coordinator started: tray commands for tool windows and captures can be served.
  bool coordinatorReady_ = false;
  PlatformBrightness platformBrightness_;
  std::optional<QString> lastNativeThemeKey_;
  std::optional<SettingsState> previousSettings_;
  QString themeKey_;
  AppTheme theme_;
  QString initialThemeKey_;
  bool settledScheduled_ = false;
  std::unique_ptr<HistorySaveRequestHandler> historySave_;
};

}  // namespace app
