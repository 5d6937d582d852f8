#pragma once

#include <QBasicTimer>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "common/expected.h"
#include "platform/engine/engine_project.h"
#include "host/inference_slot.h"
#include "platform/engine/method_channel.h"

namespace platform {
namespace system {
class InputGrab;
class TrayHostWatcher;
class WindowList;
}  // namespace system
class Engine;
class EngineView;
class MultiWindowHost;
}  // namespace platform

namespace host {

class CaptureHotkey;
class TrayCommands;
class TrayIcon;
struct TrayTheme;

// The host's main window: embeds the main engine's view, serves "app.window/lifecycle", owns
// the tray icon and menu state, the capture hotkey and the capture surface. One per process.
class HostWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTrayRetryIntervalMs = 500;
  static constexpr int kCaptureFillIntervalMs = 16;
  static constexpr int kRefitBudget = 4;
  static constexpr int kPresentAttempts = 2;
  // The hidden surface keeps its desktop-sized backing store this long for the next capture (as
  // long as the app keeps its grab warm), unless it is larger than the budget.
  static constexpr int kSurfaceStoreQuietMs = 20000;
  // The app's start waits this long at most for the tray icon's first paint.
  static constexpr int kAppStartWaitMs = 150;
  static constexpr qint64 kSurfaceStoreBudgetBytes = 80LL * 1024 * 1024;
  // A store this small (a desktop up to 1920 x 1200) stays past the quiet period, so the first
  // frame of a capture however late faults in no fresh desktop-sized memory.
  static constexpr qint64 kSurfaceStoreRestingBytes = 1920LL * 1200 * 4;
  // A capture is likely soon after a start: the surface's store is made and faulted in this long
  // after the app has started (its own start keeps the cores first), and kept for a quiet period.
  static constexpr int kSurfaceWarmAfterStartMs = 500;
  // Threads side by side that fault a new store's pages in.
  static constexpr int kSurfaceStoreWarmParts = 4;

  HostWindow(platform::EngineProject project, platform::MultiWindowHost* windows,
             std::unique_ptr<InferenceSlot> inference = nullptr);
  ~HostWindow() override;

  void setStartHidden(bool hidden) { startHidden_ = hidden; }
  // Runs on the GUI thread right before the app starts (what the app's children must inherit).
  void setBeforeAppStart(std::function<void()> hook) { beforeAppStart_ = std::move(hook); }
  // Ends the event loop with 0 once the window has been torn down.
  void setQuitOnDestroy(bool quit) { quitOnDestroy_ = quit; }

  // Creates the window hidden at `origin` with `size` (logical units) and runs onCreate; an error
  // when the engine has no view ("noEngineView") or its app does not start (Engine::run's codes).
  common::Expected<void> create(const QString& title, QPoint origin, QSize size);

  // The show-settings message of a later start.
  void showSettingsRequested();

  platform::Engine* engine() const { return engine_.get(); }
  void setVisible(bool visible) override;

 signals:
  // The app, started after the tray icon, did not start (Engine::run's codes in the message).
  void appStartFailed(const QString& message);

 public:

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  common::Expected<void> onCreate();
  void onDestroy();
  platform::EngineView* view() const;

  // Lifecycle channel.
  void handleWindowMethodCall(const platform::MethodCall& call, const platform::MethodReply& reply);
  void sendEvent(const QString& method, const common::Json& argument = nullptr);

  // Tray.
  bool setTrayVisible(bool visible);
  bool addTrayIcon();
  void removeTrayIcon();
  void startTrayRetry();
  void trayHostAppeared();
  void showTrayPopupMenu();

  // Capture surface.
  // An error ("noVirtualDesktop") while the virtual desktop has no size.
  common::Expected<common::Json> displayTopology() const;
  bool restoreFromMinimized();
  void prepareCaptureWindow(const platform::MethodReply& reply);
  void setCaptureWindowBounds(const platform::MethodReply& reply);
  bool refitCaptureWindow();
  bool viewFillsCaptureWindow() const;
  QRect windowRect() const;
  void captureFillStep();
  void cancelCapturePreparation();
  QString describeCaptureBounds() const;
  void restoreCaptureWindowFrame(bool keepVisible);
  void keepHiddenSurfaceStore();
  qint64 surfaceStoreBytes() const;
  void captureLikely();
  void makeSurfaceWindow();
  void warmSurfaceStore();
  void releaseHiddenSurfaceStore();
  void presentCaptureFrame(platform::MethodReply reply, int attemptsLeft);
  void requestPresentFrame();
  void presentRestoredFrame(const platform::MethodReply& reply);
  void showWithoutActivating();
  void keepCaptureBelowPinnedWindows();
  void grabCaptureInput();

  platform::EngineProject project_;
  QPointer<platform::MultiWindowHost> windows_;
  std::unique_ptr<platform::Engine> engine_;
  std::unique_ptr<platform::MethodChannel> windowChannel_;
  std::unique_ptr<InferenceSlot> inference_;
  std::function<void()> beforeAppStart_;
  bool startHidden_ = false;
  bool quitOnDestroy_ = false;
  bool destroyed_ = false;

  std::unique_ptr<TrayIcon> trayIcon_;
  std::unique_ptr<TrayCommands> trayCommands_;
  std::unique_ptr<TrayTheme> trayTheme_;
  bool trayAdded_ = false;
  bool trayWanted_ = true;
  bool trayStartupChecked_ = false;
  bool trayBubbleChecked_ = false;
  QBasicTimer trayRetryTimer_;
  std::unique_ptr<platform::system::TrayHostWatcher> trayHostWatcher_;

  std::unique_ptr<CaptureHotkey> hotkey_;

  bool captureMode_ = false;
  // The native window last made for the surface, not shown with a frame since: kept for the next
  // capture (its backing store is shrunk while hidden).
  bool surfaceWindowKept_ = false;
  // The surface's native window is opaque; the normal window gets its translucent one back
  // when it is next shown.
  bool translucentOutsideCapture_ = false;
  // The hidden window still has the surface's flags; the normal ones come back when it is shown.
  bool surfaceFlagsKept_ = false;
  Qt::WindowFlags savedFlags_;
  QRect savedFrame_;
  QRect captureTarget_;
  std::optional<platform::MethodReply> pendingBoundsReply_;
  int refitBudget_ = 0;
  QSize savedMinimumSize_;
  QSize savedMaximumSize_;
  QBasicTimer captureFillTimer_;
  QBasicTimer surfaceStoreTimer_;  // the quiet period after which the hidden surface's store goes
  std::unique_ptr<platform::system::WindowList> windowList_;
  // The surface is not managed by the window manager: it holds the keyboard and pointer itself
  // from its presentation until the capture ends.
  std::unique_ptr<platform::system::InputGrab> inputGrab_;
};

}  // namespace host
