#include "host/host_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QTimerEvent>

#include "host/capture_hotkey.h"
#include "host/host_plugins.h"
#include "host/inference_slot.h"
#include "host/native_trace.h"
#include "host/start_at_login.h"
#include "host/tray_commands.h"
#include "host/tray_icon.h"
#include "host/tray_popup.h"
#include "host/tray_theme.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_view.h"
#include "platform/plugins/multi_window/multi_window_host.h"
#include "platform/system/input_grab.h"
#include "platform/system/tray_host_watcher.h"
#include "platform/system/window_list.h"

namespace host {

HostWindow::HostWindow(platform::EngineProject project, platform::MultiWindowHost* windows,
                       std::unique_ptr<InferenceSlot> inference)
    : QWidget(nullptr),
      project_(std::move(project)),
      windows_(windows),
      inference_(std::move(inference)),
      trayTheme_(std::make_unique<TrayTheme>()) {
  TrayCommands::Hooks hooks;
  hooks.send = [this](const QString& method, std::optional<common::Json> argument) {
    sendEvent(method, argument.value_or(nullptr));
  };
  hooks.hideMainWindow = [this] { hide(); };
  hooks.removeTrayIcon = [this] {
    if (trayAdded_) {
      removeTrayIcon();
      trayAdded_ = false;
    }
  };
  hooks.startupChecked = [this] { return trayStartupChecked_; };
  hooks.bubbleChecked = [this] { return trayBubbleChecked_; };
  trayCommands_ = std::make_unique<TrayCommands>(std::move(hooks));
}

HostWindow::~HostWindow() {
  if (!destroyed_) {
    onDestroy();
  }
  // An unanswered bounds reply is dropped without an answer.
  pendingBoundsReply_.reset();
}

common::Expected<void> HostWindow::create(const QString& title, QPoint origin, QSize size) {
  // Qt scales logical units by the monitor's device pixel ratio itself.
  setWindowTitle(title);
  setGeometry(QRect(origin, size));
  setAttribute(Qt::WA_DontShowOnScreen, false);
  return onCreate();
}

platform::EngineView* HostWindow::view() const { return engine_ ? engine_->view() : nullptr; }

common::Expected<void> HostWindow::onCreate() {
  platform::Engine::Options options;
  options.initialSize = size();
  engine_ = std::make_unique<platform::Engine>(project_, options);
  platform::EngineView* engineView = engine_->view();
  if (engineView == nullptr) {
    return common::Error{QStringLiteral("noEngineView"), QStringLiteral("the engine has no view"), nullptr};
  }
  engineView->setParent(this);
  engineView->setGeometry(rect());
  engineView->setFocus();
  // Plug-ins bind to the view's top-level window when they are made, so they come once the view
  // sits in this window.
  if (windows_) {
    windows_->attach(*engine_);
  }
  registerHostPlugins(*engine_);
  engine_->setNextFrameCallback([this] {
    if (!startHidden_) {
      show();
    }
  });
  engine_->forceRedraw();
  // A tray host that starts later (or again) takes no icon over from the one before it.
  trayHostWatcher_ = std::make_unique<platform::system::TrayHostWatcher>();
  connect(trayHostWatcher_.get(), &platform::system::TrayHostWatcher::trayHostAppeared, this,
          &HostWindow::trayHostAppeared);
  if (inference_) {
    inference_->setUp(engine_->messenger(), this);
  }
  windowChannel_ = std::make_unique<platform::MethodChannel>(engine_->messenger(),
                                                             QStringLiteral("app.window/lifecycle"));
  windowChannel_->setMethodCallHandler(
      [this](const platform::MethodCall& call, platform::MethodReply reply) { handleWindowMethodCall(call, reply); });
  trayCommands_->setChannelAvailable(true);

  trayIcon_ = std::make_unique<TrayIcon>(this);
  connect(trayIcon_.get(), &TrayIcon::clicked, this, [this] { trayCommands_->dispatchTrayCommand(57607); });
  // The menu's command may remove the icon, which does not belong inside the icon's mouse handler
  // that reports the click.
  connect(trayIcon_.get(), &TrayIcon::menuRequested, this, &HostWindow::showTrayPopupMenu, Qt::QueuedConnection);
  trayAdded_ = addTrayIcon();
  if (!trayAdded_) {
    writeNativeTrace("tray icon creation failed during native startup");
    startTrayRetry();
  }
  hotkey_ = std::make_unique<CaptureHotkey>();
  connect(hotkey_.get(), &CaptureHotkey::pressed, this, [this] {
    sendEvent(QStringLiteral("globalHotkeyPressed"));
    captureLikely();
  });

  // The app starts last, so that every host channel already answers its first calls, and once the
  // tray icon is on the screen: its module loads meanwhile, and its start does not hold the icon back.
  if (!trayAdded_) {
    if (beforeAppStart_) beforeAppStart_();
    return engine_->run();
  }
  trayIcon_->afterFirstPaint(kAppStartWaitMs, [this] {
    if (destroyed_) return;
    if (beforeAppStart_) beforeAppStart_();
    if (const common::Expected<void> started = engine_->run(); !started) {
      emit appStartFailed(started.error().message);
      return;
    }
    QTimer::singleShot(kSurfaceWarmAfterStartMs, this, [this] {
      if (!destroyed_) captureLikely();
    });
  });
  return {};
}

void HostWindow::onDestroy() {
  destroyed_ = true;
  trayRetryTimer_.stop();
  trayHostWatcher_.reset();
  cancelCapturePreparation();
  if (hotkey_) {
    hotkey_->unregisterCaptureHotkey();
  }
  if (trayAdded_) {
    removeTrayIcon();
    trayAdded_ = false;
  }
  if (inference_) {
    inference_->tearDown();
  }
  trayCommands_->setChannelAvailable(false);
  windowChannel_.reset();
  engine_.reset();
  trayIcon_.reset();
}

void HostWindow::closeEvent(QCloseEvent* event) {
  // The window manager plug-in sees the close first and ignores it while the app prevents it.
  QWidget::closeEvent(event);
  if (!event->isAccepted() || destroyed_) {
    return;
  }
  onDestroy();
  if (quitOnDestroy_) {
    QCoreApplication::exit(0);
  }
}

bool HostWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) {
    // The keys go to the view, unless a widget of the app in it has already asked for them (a
    // page shown while the window was inactive): Qt gives that one the focus after this event.
    platform::EngineView* engineView = view();
    const QWidget* focused = focusWidget();
    if (engineView != nullptr &&
        !(focused && focused->isVisible() && (focused == engineView || engineView->isAncestorOf(focused)))) {
      engineView->setFocus();
    }
    // The manager raised the surface on activation; pinned palettes go back above it.
    keepCaptureBelowPinnedWindows();
  }
  return QWidget::event(event);
}

void HostWindow::changeEvent(QEvent* event) {
  if ((event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) && engine_) {
    engine_->reloadSystemFonts();
  }
  QWidget::changeEvent(event);
}

void HostWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (platform::EngineView* engineView = view()) {
    engineView->setGeometry(rect());
  }
}

void HostWindow::timerEvent(QTimerEvent* event) {
  if (event->timerId() == captureFillTimer_.timerId()) {
    captureFillStep();
    return;
  }
  if (event->timerId() == surfaceStoreTimer_.timerId()) {
    releaseHiddenSurfaceStore();
    return;
  }
  if (event->timerId() == trayRetryTimer_.timerId()) {
    if (trayWanted_ && !trayAdded_) {
      if (!addTrayIcon()) {
        return;
      }
      trayAdded_ = true;
    }
    trayRetryTimer_.stop();
    return;
  }
  QWidget::timerEvent(event);
}

void HostWindow::showSettingsRequested() { trayCommands_->dispatchTrayCommand(57603); }

void HostWindow::sendEvent(const QString& method, const common::Json& argument) {
  if (windowChannel_) {
    windowChannel_->invokeMethod(method, argument);
  }
}

bool HostWindow::addTrayIcon() { return trayIcon_ && trayIcon_->addTrayIcon(); }

void HostWindow::removeTrayIcon() {
  if (trayIcon_) {
    trayIcon_->removeTrayIcon();
  }
}

void HostWindow::trayHostAppeared() {
  if (!trayWanted_) {
    return;
  }
  trayAdded_ = addTrayIcon();
  if (!trayAdded_) {
    startTrayRetry();
  }
}

void HostWindow::startTrayRetry() {
  if (!trayRetryTimer_.isActive()) {
    trayRetryTimer_.start(kTrayRetryIntervalMs, this);
  }
}

bool HostWindow::setTrayVisible(bool visible) {
  if (visible) {
    if (!trayAdded_ && !addTrayIcon()) {
      return false;
    }
    trayAdded_ = true;
    trayWanted_ = true;
    return true;
  }
  trayWanted_ = false;
  trayRetryTimer_.stop();
  if (trayAdded_) {
    removeTrayIcon();
  }
  trayAdded_ = false;
  return true;
}

void HostWindow::showTrayPopupMenu() {
  if (TrayPopup::isOpen()) {
    return;
  }
  const QRect icon = trayIcon_ ? trayIcon_->geometry() : QRect();
  if (icon.isEmpty()) {
    writeNativeTrace("tray menu skipped: notification icon position unavailable");
    trayCommands_->dispatchTrayCommand(0);
    return;
  }
  trayStartupChecked_ = isStartupEnabled();
  TrayMenuLook look;
  look.theme = *trayTheme_;
  look.startupChecked = trayStartupChecked_;
  look.bubbleChecked = trayBubbleChecked_;
  if (hotkey_) look.captureHotkey = trayHotkeyLabel(hotkey_->text());
  TrayPopup::showTrayPopupMenu(QPoint(icon.center().x(), icon.top()), look, this,
                               [this](int chosen) { trayCommands_->dispatchTrayCommand(chosen); });
}

}  // namespace host
