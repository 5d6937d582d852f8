#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_line.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_appearance.h"
#include "app/core/tool_windows/groups/tool_window_geometry_store.h"
#include "app/core/tool_windows/groups/tool_window_group_launch_args.h"
#include "app/core/tool_windows/coordinator/tool_window_message.h"
#include "app/shared/widgets/tool_window/tool_window_host_scope.h"
#include "common/json.h"
#include "platform/plugins/screen_info/screen_info.h"

namespace platform {
class MultiWindow;
class WindowManager;
}  // namespace platform

namespace app {

class Prefs;

struct ToolWindowHostDependencies {
  platform::MultiWindow* windows = nullptr;  // this engine's; the main window is reached through it
  platform::WindowManager* windowManager = nullptr;
  Prefs* prefs = nullptr;
  std::function<QList<platform::Display>()> displays;  // the primary first
  ToolWindowAppearanceController* appearance = nullptr;
  std::function<void(const common::Json&)> applyTheme;  // the secondary theme of this engine
  std::chrono::milliseconds persistDelay{250};           // quiet time after a move before saving
};

// What the page hosted in the window hears of the main window.
struct ToolWindowHostCallbacks {
  std::function<void(ToolTransfer)> onTransfer;
  std::function<void(common::Json)> onGlobalColorSample;     // optional
  std::function<void(const ToolWindowMessage&)> onMessage;  // optional: sees every call but the theme
};

// The window of one tool page built outside a group: sets the window up for that tool, keeps its
// frame and pin state, answers the main window's calls and gives the page its actions.
class ToolWindowHost : public QObject, public ToolWindowHostScope, private ToolWindowActions {
  Q_OBJECT
 public:
  ToolWindowHost(ToolWindowHostDependencies dependencies, DesktopWindowLaunchArgs args, ToolWindowHostCallbacks callbacks,
                 QObject* parent = nullptr);
  ~ToolWindowHost() override;

  // Installs the call handler, places and configures the window and tells the main window it is
  // ready. A failure is logged and leaves the phase failed; the page still builds.
  QCoro::Task<void> start();
  // The reply to one call on this window; ChannelError for an envelope it refuses.
  QCoro::Task<common::Json> handle(QString method, common::Json arguments);

  ToolWindowActions& actions() override { return *this; }
  ToolWindowPhase phase() const override { return phase_; }
  bool pinned() const override { return pinned_; }
  const QString& displayId() const { return displayId_; }

 signals:
  void changed();  // the pin state or the phase: the page rebuilds

 private:
  QCoro::Task<void> openTransfer(ToolTransfer transfer) override;
  QCoro::Task<void> capture() override;
  QCoro::Task<void> hide() override;
  QCoro::Task<void> togglePin() override;

  QCoro::Task<void> runStartup();
  void addMessages();
  QCoro::Task<common::Json> sendToMain(ToolWindowMessage message);
  // The typed line over sendToMain, in envelopes of this window's kind.
  MessageLine mainLine();
  void persistDetached();

  ToolWindowHostDependencies d_;
  DesktopWindowLaunchArgs args_;
  ToolWindowHostCallbacks callbacks_;
  ToolWindowMessageCodec codec_;
  // The engine's theme, applied whatever the envelope's version and never seen by the page.
  MessageRegistry themeMessages_{MessageRegistry::replyWith(common::Json())};
  // Every other call, once the page has seen it and its version is known; the rest change nothing.
  MessageRegistry messages_{MessageRegistry::replyWith(common::Json())};
  ToolWindowGeometryStore geometryStore_;
  std::optional<QString> mainWindow_;  // none until start-up reached it
  bool pinned_ = true;
  ToolWindowPhase phase_ = ToolWindowPhase::initializing;
  QTimer persistTimer_;
  QString displayId_;
  bool initialized_ = false;
};

}  // namespace app
