#pragma once

#include <QString>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "common/json.h"

namespace platform {
class BinaryMessenger;
class MethodChannel;
}  // namespace platform

namespace app {

// The root state's callbacks for host events; each is awaited before the event is answered.
struct WindowLifecycleCallbacks {
  using Callback = std::function<QCoro::Task<void>()>;
  using Toggle = std::function<QCoro::Task<void>(bool)>;
  Callback showCloseDialog, captureFromTray, openToolsFromTray, openHistoryFromTray, openSettingsFromTray,
      showMainWindowFromTray, hideTray, exitApplication, globalHotkeyPressed;
  Toggle setStartupEnabled, setScreenshotBubbleEnabled;
};

// The application's side of "app.window/lifecycle", one per engine. Every call completes with
// the host's reply; an error reply throws ChannelError.
class WindowsWindowLifecycle {
 public:
  static QString channelName() { return QStringLiteral("app.window/lifecycle"); }

  explicit WindowsWindowLifecycle(platform::BinaryMessenger& appMessenger);
  ~WindowsWindowLifecycle();

  bool isInitialized() const { return initialized_; }
  // Once per initialisation: installs the event handler, then sends "initializeTray".
  QCoro::Task<void> initialize(WindowLifecycleCallbacks callbacks, bool trayVisible);
  void dispose();  // removes the handler; sends nothing

  QCoro::Task<void> setTrayTheme(common::Json colors);
  QCoro::Task<void> setTrayIconVisible(bool visible);
  QCoro::Task<void> setTrayScreenshotBubbleChecked(bool enabled);
  QCoro::Task<bool> isStartupEnabled();
  QCoro::Task<void> setStartupEnabled(bool enabled);
  QCoro::Task<void> registerGlobalHotkey(QString hotkey);
  QCoro::Task<void> unregisterGlobalHotkey();
  QCoro::Task<void> minimizeToTray();
  QCoro::Task<void> exitApp();
  QCoro::Task<common::Json> getCaptureDisplayTopology();
  QCoro::Task<void> prepareCaptureWindow();
  QCoro::Task<void> setCaptureWindowBounds();
  QCoro::Task<void> activateCaptureSurface();
  QCoro::Task<void> presentCaptureFrame();
  QCoro::Task<void> restoreCaptureWindowFrame(bool visible);
  QCoro::Task<void> presentRestoredFrame();
  QCoro::Task<void> setCaptureWindowTransitionsDisabled(bool disabled);
  // AppDistribution's question; false for a null reply or a host without the channel.
  QCoro::Task<bool> isStorePackage();

 private:
  QCoro::Task<common::Json> call(QString method, common::Json arguments = nullptr);
  void installHandler(WindowLifecycleCallbacks callbacks);

  std::unique_ptr<platform::MethodChannel> channel_;
  bool initialized_ = false;
};

}  // namespace app
