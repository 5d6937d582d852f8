// The host side of "app.window/lifecycle": argument rules, replies and error texts.
#include <chrono>
#include <cstdint>
#include <system_error>
#include <thread>
#include <unistd.h>

#include <QTimer>

#include "common/json_fields.h"
#include "host/capture_hotkey.h"
#include "host/host_window.h"
#include "host/native_trace.h"
#include "host/start_at_login.h"
#include "host/tray_commands.h"
#include "host/tray_theme.h"

namespace host {
namespace {

using common::Json;

const QString kTrayIconFailed = QStringLiteral("TRAY_ICON_FAILED");
const QString kTrayIconFailedMessage = QStringLiteral("Unable to add the system tray icon.");

// A bool argument, or `fallback` for anything else.
bool boolOr(const Json& value, bool fallback) { return value.is_boolean() ? value.get<bool>() : fallback; }

[[noreturn]] void terminateWith(int code) { ::_exit(code); }

void exitDiagnosticProcess(const Json& arguments) {
  std::int64_t code = 1;
  if (arguments.is_number_integer()) {
    code = arguments.is_number_unsigned() ? static_cast<std::int64_t>(arguments.get<std::uint64_t>())
                                          : arguments.get<std::int64_t>();
  }
  const int exitCode = static_cast<int>(static_cast<std::uint32_t>(code));
  try {
    std::thread([exitCode] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      terminateWith(exitCode);
    }).detach();
  } catch (const std::system_error&) {
    // No thread: the loop ends the process after the same delay instead.
    QTimer::singleShot(100, [exitCode] { terminateWith(exitCode); });
  }
}

}  // namespace

void HostWindow::handleWindowMethodCall(const platform::MethodCall& call, const platform::MethodReply& reply) {
  const QByteArray name = call.method.toUtf8();
  const std::string line = "method=" + name.toStdString();
  writeNativeTrace(line);
  writeNativeTrace(line);
  const Json& args = call.arguments;
  const QString& m = call.method;

  if (m == QLatin1String("initializeTray")) {
    const bool shown = setTrayVisible(boolOr(args, true));
    trayStartupChecked_ = isStartupEnabled();
    trayCommands_->markChannelReady();
    return shown ? reply.success() : reply.error(kTrayIconFailed, kTrayIconFailedMessage);
  }
  if (m == QLatin1String("minimizeToTray")) {
    if (trayWanted_) {
      if (!trayAdded_ && !addTrayIcon()) {
        return reply.error(kTrayIconFailed, kTrayIconFailedMessage);
      }
      trayAdded_ = true;
      trayWanted_ = true;
    }
    hide();
    return reply.success();
  }
  if (m == QLatin1String("hideTray")) {
    setTrayVisible(false);
    return reply.success();
  }
  if (m == QLatin1String("setTrayIconVisible")) {
    if (!args.is_boolean()) {
      return reply.error(QStringLiteral("INVALID_TRAY_VISIBILITY"), QStringLiteral("Expected a boolean."));
    }
    if (args.get<bool>()) {
      if (!trayAdded_ && !addTrayIcon()) {
        return reply.error(kTrayIconFailed, kTrayIconFailedMessage);
      }
      trayWanted_ = true;
      trayAdded_ = true;
    } else {
      setTrayVisible(false);
    }
    return reply.success();
  }
  if (m == QLatin1String("exitApp")) {
    if (trayAdded_) {
      removeTrayIcon();
      trayAdded_ = false;
    }
    return reply.success();
  }
  if (m == QLatin1String("exitDiagnosticProcess")) {
    reply.success();
    exitDiagnosticProcess(args);
    return;
  }
  if (m == QLatin1String("setTrayTheme")) {
    if (!readTrayTheme(args, *trayTheme_)) {
      return reply.error(QStringLiteral("INVALID_TRAY_THEME"),
                         QStringLiteral("All tray colors must be valid ARGB integers"));
    }
    return reply.success();
  }
  if (m == QLatin1String("setTrayStartupChecked")) {
    trayStartupChecked_ = common::isTrue(args, "enabled");
    return reply.success();
  }
  if (m == QLatin1String("setTrayScreenshotBubbleChecked")) {
    trayBubbleChecked_ = common::isTrue(args, "enabled");
    return reply.success();
  }
  if (m == QLatin1String("registerGlobalHotkey")) {
    const Json* text = nullptr;
    if (args.is_object()) {
      if (const auto found = args.find("hotkey"); found != args.end() && found->is_string()) text = &*found;
    }
    if (text == nullptr || text->get_ref<const std::string&>().empty() ||
        !hotkey_->registerCaptureHotkey(QString::fromStdString(text->get<std::string>()))) {
      return reply.error(QStringLiteral("GLOBAL_HOTKEY_CONFLICT"),
                         QStringLiteral("Unable to register the requested global hotkey."));
    }
    return reply.success();
  }
  if (m == QLatin1String("unregisterGlobalHotkey")) {
    hotkey_->unregisterCaptureHotkey();
    return reply.success();
  }
  if (m == QLatin1String("getCaptureDisplayTopology")) {
    common::Expected<Json> topology = displayTopology();
    if (!topology) {
      return reply.error(QStringLiteral("CAPTURE_MONITOR_FAILED"),
                         QStringLiteral("Unable to get the virtual desktop bounds."));
    }
    return reply.success(*topology);
  }
  if (m == QLatin1String("isStorePackage")) {
    return reply.success(isStorePackage());
  }
  if (m == QLatin1String("isStartupEnabled")) {
    return reply.success(isStartupEnabled());
  }
  if (m == QLatin1String("setStartupEnabled")) {
    const bool enable = common::isTrue(args, "enabled");
    if (!setStartupEnabled(enable)) {
      return reply.error(QStringLiteral("STARTUP_FAILED"), QStringLiteral("Unable to update login startup setting."));
    }
    trayStartupChecked_ = enable;
    return reply.success(true);
  }
  if (m == QLatin1String("setCaptureWindowTransitionsDisabled")) {
    // X11 window managers animate nothing we could switch off per window.
    return reply.success();
  }
  if (m == QLatin1String("prepareCaptureWindow")) {
    return prepareCaptureWindow(reply);
  }
  if (m == QLatin1String("setCaptureWindowBounds")) {
    return setCaptureWindowBounds(reply);
  }
  if (m == QLatin1String("restoreCaptureWindowFrame") || m == QLatin1String("restoreCaptureWindowFrameVisible")) {
    restoreCaptureWindowFrame(m == QLatin1String("restoreCaptureWindowFrameVisible"));
    return reply.success();
  }
  if (m == QLatin1String("activateCaptureSurface")) {
    showWithoutActivating();
    return reply.success();
  }
  if (m == QLatin1String("presentCaptureFrame")) {
    return presentCaptureFrame(reply, kPresentAttempts);
  }
  if (m == QLatin1String("presentRestoredFrame")) {
    return presentRestoredFrame(reply);
  }
  reply.notImplemented();
}

}  // namespace host
