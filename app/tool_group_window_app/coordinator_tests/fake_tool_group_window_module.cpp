// App module that plays a tool-group window for the coordinator's tests: it reports ready (or a
// failed stage, or nothing) once started from a group launch text, answers the coordinator's
// commands as a group window does, and logs every enveloped call it receives. The main engine of a
// test runs the same module with an empty launch text and does nothing.
//
// Test controls, bare calls: "fake.configure" {startup: "ready" | "silent" | "failStage",
// presentVisible, destroyHidden, hang (envelopes get no answer), applyRefused ({"applied": false}),
// snapshotsMissing (no module states), hideFails ({"hidden": false} to a hide), failing (a method
// whose envelopes fail with "FAKE_REFUSED")}, "test.log" (the received envelopes), "test.launch" (the launch
// arguments as a map). The start-up behaviour is read from FAKE_TOOL_GROUP_STARTUP when the
// window starts, as nothing can reach a window before it exists.
#include <QTimer>
#include <QWidget>

#include "app/core/tool_windows/groups/tool_window_group_launch_args.h"
#include "app/core/tool_windows/coordinator/tool_window_message.h"
#include "app/core/tool_windows/groups/tool_window_group_messages.h"
#include "platform/engine/app_module.h"
#include "platform/engine/engine.h"
#include "platform/plugins/multi_window/multi_window.h"

namespace {

using app::ToolWindowGroup;
using app::ToolWindowGroupLaunchArgs;
using app::ToolWindowMessage;
using app::ToolWindowMessageCodec;
using app::toolWindowGroupFromJson;
using common::Json;
using platform::MethodCall;
using platform::MethodReply;

class FakeToolGroupWindow : public platform::AppInstance {
 public:
  FakeToolGroupWindow(platform::Engine& engine, ToolWindowGroupLaunchArgs args)
      : windows_(engine.registrar().get<platform::MultiWindow>()), args_(std::move(args)), group_(args_.group) {
    startup_ = QString::fromLocal8Bit(qgetenv("FAKE_TOOL_GROUP_STARTUP"));
    if (const auto it = args_.payload.find("snapshots"); it != args_.payload.end() && it->is_object()) states_ = *it;
    windows_->setMethodHandler([this](const MethodCall& call, MethodReply reply) { handle(call, reply); });
    // The stages run after the entry returns, as the real window's first frame does.
    QTimer::singleShot(0, &lifetime_, [this] { reportStart(); });
  }

 private:
  void reportStart() {
    if (startup_ == QLatin1String("silent")) return;
    const bool failed = startup_ == QLatin1String("failStage");
    Json payload = failed ? Json{{"groupId", group_.id().toStdString()}, {"stage", "firstFrame"}}
                          : Json{{"group", toJson(group_)}, {"firstFrameRendered", true}};
    const ToolWindowMessage message = codec_.message(group_.activeTab().kind,
                                                     failed ? app::MessageName{"toolWindow.groupInitFailed"}
                                                            : app::MessageName{"toolWindow.groupReady"},
                                                     std::move(payload));
    windows_->invokeMethod(args_.mainWindowId, message.method, ToolWindowMessageCodec::encode(message));
  }

  QWidget* window() const { return windows_->window(); }

  void handle(const MethodCall& call, const MethodReply& reply) {
    const QString& m = call.method;
    if (m == QLatin1String("fake.configure")) {
      startup_ = QString::fromStdString(call.arguments.value("startup", startup_.toStdString()));
      presentVisible_ = call.arguments.value("presentVisible", presentVisible_);
      destroyHidden_ = call.arguments.value("destroyHidden", destroyHidden_);
      hang_ = call.arguments.value("hang", hang_);
      applyRefused_ = call.arguments.value("applyRefused", applyRefused_);
      snapshotsMissing_ = call.arguments.value("snapshotsMissing", snapshotsMissing_);
      hideFails_ = call.arguments.value("hideFails", hideFails_);
      failing_ = QString::fromStdString(call.arguments.value("failing", failing_.toStdString()));
      return reply.success();
    }
    if (m == QLatin1String("test.log")) return reply.success(log_);
    if (m == QLatin1String("test.launch")) return reply.success(common::parseJson(args_.encode().toStdString()).value_or(Json()));

    ToolWindowMessage message;
    try {
      message = ToolWindowMessageCodec::decode(m, call.arguments);
    } catch (const std::exception&) {
      return reply.error(QStringLiteral("INVALID_TOOL_WINDOW_MESSAGE"));
    }
    log_.push_back({{"method", message.method.toStdString()},
                    {"kind", app::desktopWindowKindName(message.kind).toStdString()},
                    {"payload", message.payload}});
    if (hang_) {
      held_.push_back(reply);  // answered never, while the window lives
      return;
    }
    const Json& p = message.payload;
    if (!failing_.isEmpty() && m == failing_) return reply.error(QStringLiteral("FAKE_REFUSED"), QStringLiteral("refused by the test"));
    if (m == QLatin1String("toolWindow.groupPresent")) {
      if (presentVisible_) (void)windows_->show(windows_->windowId());
      return reply.success(Json{{"visible", presentVisible_ && window() && window()->isVisible()}});
    }
    if (m == QLatin1String("toolWindow.groupHide")) {
      if (hideFails_) return reply.success(Json{{"hidden", false}});
      (void)windows_->hide(windows_->windowId());
      return reply.success(Json{{"hidden", true}});
    }
    if (m == QLatin1String("toolWindow.groupVisibilityRequested"))
      return reply.success(Json{{"visible", window() && window()->isVisible()}});
    if (m == QLatin1String("toolWindow.groupEnsurePinned"))
      return reply.success(Json{{"visible", window() && window()->isVisible()}, {"alwaysOnTop", group_.pinned()}});
    if (m == QLatin1String("toolWindow.groupDestroy")) {
      if (!destroyHidden_) return reply.success(Json{{"hidden", false}});
      reply.success(Json{{"hidden", true}});
      (void)windows_->destroy(windows_->windowId());
      return;
    }
    if (m == QLatin1String("toolWindow.groupApplyState")) {
      if (applyRefused_) return reply.success(Json{{"applied", false}});
      if (auto applied = toolWindowGroupFromJson(p.value("group", Json()))) group_ = std::move(*applied);
      if (const auto it = p.find("snapshots"); it != p.end() && it->is_object()) states_.update(*it);
      return reply.success(Json{{"applied", true}, {"revision", group_.revision()}});
    }
    if (m == QLatin1String("toolWindow.groupSnapshotRequested")) {
      Json snapshots = Json::object();
      if (snapshotsMissing_) return reply.success(Json{{"snapshots", std::move(snapshots)}});
      for (const Json& id : p.value("tabIds", Json::array())) {
        const std::string tabId = id.is_string() ? id.get<std::string>() : std::string();
        snapshots[tabId] = states_.value(tabId, Json{{"fakeStateOf", tabId}});
      }
      return reply.success(Json{{"snapshots", std::move(snapshots)}});
    }
    // Transfers, cancellation notices and broadcasts are only logged.
    reply.success();
  }

  platform::MultiWindow* windows_;
  ToolWindowGroupLaunchArgs args_;
  ToolWindowGroup group_;
  ToolWindowMessageCodec codec_;
  QString startup_;
  bool presentVisible_ = true;
  bool destroyHidden_ = true;
  bool hang_ = false;
  bool applyRefused_ = false;
  bool snapshotsMissing_ = false;
  bool hideFails_ = false;
  QString failing_;
  std::vector<MethodReply> held_;
  Json states_ = Json::object();
  Json log_ = Json::array();
  QObject lifetime_;
};

// The main engine of a test: its coordinator is built by the test itself.
class IdleMainWindow : public platform::AppInstance {};

}  // namespace

extern "C" platform::AppInstance* tolvane_app_create(platform::Engine* engine, const platform::AppEntryArguments* args) {
  if (args->launchText.isEmpty()) return new IdleMainWindow();
  auto launch = ToolWindowGroupLaunchArgs::tryParse(args->launchText);
  if (!launch || !engine->registrar().get<platform::MultiWindow>()) return nullptr;
  return new FakeToolGroupWindow(*engine, std::move(*launch));
}
