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

#include <functional>
#include <utility>

#include "app/core/foundation/messaging/immediate_messages.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_call_channel.h"
#include "app/core/tool_windows/coordinator/tool_window_message.h"
#include "app/core/tool_windows/groups/tool_window_group_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_message_context.h"
#include "app/core/tool_windows/groups/tool_window_group_launch_args.h"
#include "app/core/tool_windows/tool_windows_message_names.h"
#include "platform/engine/app_module.h"
#include "platform/engine/engine.h"
#include "platform/plugins/multi_window/multi_window.h"

namespace {

using app::answerCall;
using app::immediateHandler;
using app::MessageContext;
using app::MessageName;
using app::MessageRegistry;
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
    addControls();
    addGroupMessages();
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
                                                     failed ? app::kToolWindowGroupInitFailed
                                                            : app::kToolWindowGroupReady,
                                                     std::move(payload));
    windows_->invokeMethod(args_.mainWindowId, message.method, ToolWindowMessageCodec::encode(message));
  }

  QWidget* window() const { return windows_->window(); }

  // The test controls arrive as bare calls; everything else is an enveloped group message.
  void handle(const MethodCall& call, const MethodReply& reply) {
    MessageContext bare;
    bare.method = call.method;
    bare.payload = call.arguments;
    if (controls_.answers(bare)) return answerCall(controls_.dispatch(std::move(bare)), reply);

    ToolWindowMessage message;
    try {
      message = ToolWindowMessageCodec::decode(call.method, call.arguments);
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
    if (!failing_.isEmpty() && message.method == failing_)
      return reply.error(QStringLiteral("FAKE_REFUSED"), QStringLiteral("refused by the test"));
    // The handlers answer at once, so the reply has gone out when answerCall returns.
    answerCall(groupMessages_.dispatch(app::messageContextOf(std::move(message))), reply);
    if (afterReply_) std::exchange(afterReply_, {})();
  }

  void addControls() {
    controls_.add(MessageName{"fake.configure"}, immediateHandler([this](const Json& p) {
                    startup_ = QString::fromStdString(p.value("startup", startup_.toStdString()));
                    presentVisible_ = p.value("presentVisible", presentVisible_);
                    destroyHidden_ = p.value("destroyHidden", destroyHidden_);
                    hang_ = p.value("hang", hang_);
                    applyRefused_ = p.value("applyRefused", applyRefused_);
                    snapshotsMissing_ = p.value("snapshotsMissing", snapshotsMissing_);
                    hideFails_ = p.value("hideFails", hideFails_);
                    failing_ = QString::fromStdString(p.value("failing", failing_.toStdString()));
                    return Json();
                  }));
    controls_.add(MessageName{"test.log"}, immediateHandler([this](const Json&) { return log_; }));
    controls_.add(MessageName{"test.launch"}, immediateHandler([this](const Json&) {
                    return common::parseJson(args_.encode().toStdString()).value_or(Json());
                  }));
  }

  void addGroupMessages() {
    MessageRegistry& r = groupMessages_;
    r.add(app::kToolWindowGroupPresent, immediateHandler([this](const Json&) {
            if (presentVisible_) (void)windows_->show(windows_->windowId());
            return Json{{"visible", presentVisible_ && window() && window()->isVisible()}};
          }));
    r.add(app::kToolWindowGroupHide, immediateHandler([this](const Json&) {
            if (hideFails_) return Json{{"hidden", false}};
            (void)windows_->hide(windows_->windowId());
            return Json{{"hidden", true}};
          }));
    r.add(app::kToolWindowGroupVisibilityRequested,
          immediateHandler([this](const Json&) { return Json{{"visible", window() && window()->isVisible()}}; }));
    r.add(app::kToolWindowGroupEnsurePinned, immediateHandler([this](const Json&) {
            return Json{{"visible", window() && window()->isVisible()}, {"alwaysOnTop", group_.pinned()}};
          }));
    r.add(app::kToolWindowGroupDestroy, immediateHandler([this](const Json&) {
            if (!destroyHidden_) return Json{{"hidden", false}};
            // The window goes once its answer is out.
            afterReply_ = [this] { (void)windows_->destroy(windows_->windowId()); };
            return Json{{"hidden", true}};
          }));
    r.add(app::kToolWindowGroupApplyState, immediateHandler([this](const Json& p) {
            if (applyRefused_) return Json{{"applied", false}};
            if (auto applied = toolWindowGroupFromJson(p.value("group", Json()))) group_ = std::move(*applied);
            if (const auto it = p.find("snapshots"); it != p.end() && it->is_object()) states_.update(*it);
            return Json{{"applied", true}, {"revision", group_.revision()}};
          }));
    r.add(app::kToolWindowGroupSnapshotRequested, immediateHandler([this](const Json& p) {
            Json snapshots = Json::object();
            if (snapshotsMissing_) return Json{{"snapshots", std::move(snapshots)}};
            for (const Json& id : p.value("tabIds", Json::array())) {
              const std::string tabId = id.is_string() ? id.get<std::string>() : std::string();
              snapshots[tabId] = states_.value(tabId, Json{{"fakeStateOf", tabId}});
            }
            return Json{{"snapshots", std::move(snapshots)}};
          }));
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
  // Transfers, cancellation notices and broadcasts are only logged: any other name answers null.
  MessageRegistry groupMessages_{MessageRegistry::replyWith(Json())};
  MessageRegistry controls_{MessageRegistry::replyWith(Json())};
  std::function<void()> afterReply_;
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
