#include "app/core/foundation/channel/windows_window_lifecycle.h"

#include "app/core/foundation/channel/channel_error.h"
#include "platform/engine/method_channel.h"

#include <vector>

namespace app {
namespace {

// Runs one event callback and answers the host with an empty success or the callback's error.
QCoro::Task<void> answer(std::function<QCoro::Task<void>()> run, platform::MethodReply reply) {
  QString failure;
  try {
    if (run) co_await run();
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (failure.isNull()) {
    reply.success();
  } else {
    reply.error(QStringLiteral("CALLBACK_FAILED"), failure);
  }
}

}  // namespace

WindowsWindowLifecycle::WindowsWindowLifecycle(platform::BinaryMessenger& appMessenger)
    : channel_(std::make_unique<platform::MethodChannel>(appMessenger, channelName())) {}

WindowsWindowLifecycle::~WindowsWindowLifecycle() = default;

QCoro::Task<common::Json> WindowsWindowLifecycle::call(QString method, common::Json arguments) {
  const platform::MethodResult result = co_await channel_->call(method, arguments);
  if (result.isNotImplemented()) throw ChannelError::missingHandler(channelName(), method);
  if (result.isError()) throw ChannelError(result.error().code, result.error().message, result.error().details);
  co_return result.value();
}

void WindowsWindowLifecycle::installHandler(WindowLifecycleCallbacks callbacks) {
  channel_->setMethodCallHandler([callbacks = std::move(callbacks)](const platform::MethodCall& call,
                                                                     platform::MethodReply reply) {
    const QString& m = call.method;
    // The switch's new state: true exactly when the argument is the bool true.
    const bool on = call.arguments.is_boolean() && call.arguments.get<bool>();
    std::function<QCoro::Task<void>()> run;
    const std::vector<std::pair<const char*, WindowLifecycleCallbacks::Callback>> plain = {
        {"closeRequested", callbacks.showCloseDialog},
        {"trayCaptureRequested", callbacks.captureFromTray},
        {"trayToolsRequested", callbacks.openToolsFromTray},
        {"trayHistoryRequested", callbacks.openHistoryFromTray},
        {"traySettingsRequested", callbacks.openSettingsFromTray},
        {"trayShowRequested", callbacks.showMainWindowFromTray},
        {"trayHideRequested", callbacks.hideTray},
        {"trayExitRequested", callbacks.exitApplication},
        {"globalHotkeyPressed", callbacks.globalHotkeyPressed},
    };
    for (const auto& [name, callback] : plain) {
      if (m == QLatin1String(name)) run = callback;
    }
    if (m == u"trayStartupToggleRequested" && callbacks.setStartupEnabled) {
      run = [toggle = callbacks.setStartupEnabled, on] { return toggle(on); };
    } else if (m == u"trayScreenshotBubbleToggleRequested" && callbacks.setScreenshotBubbleEnabled) {
      run = [toggle = callbacks.setScreenshotBubbleEnabled, on] { return toggle(on); };
    }
    // Unknown methods get an empty success as well.
    answer(std::move(run), std::move(reply));
  });
}

QCoro::Task<void> WindowsWindowLifecycle::initialize(WindowLifecycleCallbacks callbacks, bool trayVisible) {
  if (initialized_) co_return;
  initialized_ = true;
  installHandler(std::move(callbacks));
  co_await call("initializeTray", trayVisible);
}

void WindowsWindowLifecycle::dispose() {
  channel_->setMethodCallHandler(nullptr);
  initialized_ = false;
}

QCoro::Task<void> WindowsWindowLifecycle::setTrayTheme(common::Json colors) { co_await call("setTrayTheme", colors); }
QCoro::Task<void> WindowsWindowLifecycle::setTrayIconVisible(bool visible) { co_await call("setTrayIconVisible", visible); }
QCoro::Task<void> WindowsWindowLifecycle::setTrayScreenshotBubbleChecked(bool enabled) {
  const common::Json arguments = common::Json{{"enabled", enabled}};
  co_await call("setTrayScreenshotBubbleChecked", arguments);
}
QCoro::Task<bool> WindowsWindowLifecycle::isStartupEnabled() {
  const common::Json reply = co_await call("isStartupEnabled");
  co_return reply.is_boolean() && reply.get<bool>();
}
QCoro::Task<void> WindowsWindowLifecycle::setStartupEnabled(bool enabled) {
  const common::Json arguments = common::Json{{"enabled", enabled}};
  co_await call("setStartupEnabled", arguments);
}
QCoro::Task<void> WindowsWindowLifecycle::registerGlobalHotkey(QString hotkey) {
  const common::Json arguments = common::Json{{"hotkey", hotkey.toStdString()}};
  co_await call("registerGlobalHotkey", arguments);
}
QCoro::Task<void> WindowsWindowLifecycle::unregisterGlobalHotkey() { co_await call("unregisterGlobalHotkey"); }
QCoro::Task<void> WindowsWindowLifecycle::minimizeToTray() { co_await call("minimizeToTray"); }
QCoro::Task<void> WindowsWindowLifecycle::exitApp() { co_await call("exitApp"); }
QCoro::Task<common::Json> WindowsWindowLifecycle::getCaptureDisplayTopology() {
  co_return co_await call("getCaptureDisplayTopology");
}
QCoro::Task<void> WindowsWindowLifecycle::prepareCaptureWindow() { co_await call("prepareCaptureWindow"); }
QCoro::Task<void> WindowsWindowLifecycle::setCaptureWindowBounds() { co_await call("setCaptureWindowBounds"); }
QCoro::Task<void> WindowsWindowLifecycle::activateCaptureSurface() { co_await call("activateCaptureSurface"); }
QCoro::Task<void> WindowsWindowLifecycle::presentCaptureFrame() { co_await call("presentCaptureFrame"); }
QCoro::Task<void> WindowsWindowLifecycle::restoreCaptureWindowFrame(bool visible) {
  co_await call(visible ? QStringLiteral("restoreCaptureWindowFrameVisible") : QStringLiteral("restoreCaptureWindowFrame"));
}
QCoro::Task<void> WindowsWindowLifecycle::presentRestoredFrame() { co_await call("presentRestoredFrame"); }
QCoro::Task<void> WindowsWindowLifecycle::setCaptureWindowTransitionsDisabled(bool disabled) {
  const common::Json arguments = common::Json{{"disabled", disabled}};
  co_await call("setCaptureWindowTransitionsDisabled", arguments);
}

QCoro::Task<bool> WindowsWindowLifecycle::isStorePackage() {
  const platform::MethodResult result = co_await channel_->call("isStorePackage");
  if (result.isNotImplemented()) co_return false;
  if (result.isError()) throw ChannelError(result.error().code, result.error().message, result.error().details);
  co_return result.value().is_boolean() && result.value().get<bool>();
}

}  // namespace app
