// App module used by the multi-window tests: answers calls on its own window id and relays calls
// to other windows on request.
#include "common/json_fields.h"
#include "platform/engine/app_module.h"
#include "platform/engine/engine.h"
#include "platform/plugins/multi_window/multi_window.h"

namespace {

using common::Json;
using platform::MethodCall;
using platform::MethodReply;
using platform::MethodResult;

Json describe(const MethodResult& result) {
  if (result.isSuccess()) return {{"kind", "success"}, {"value", result.value()}};
  if (result.isError()) return {{"kind", "error"}, {"code", result.error().code.toStdString()}, {"details", result.error().details}};
  return {{"kind", "notImplemented"}};
}

class WindowApp : public platform::AppInstance {
 public:
  WindowApp(platform::Engine& engine, const platform::AppEntryArguments& args) : launchText_(args.launchText) {
    windows_ = engine.registrar().get<platform::MultiWindow>();
    if (!windows_) return;
    windows_->setMethodHandler([this](const MethodCall& call, MethodReply reply) { handle(call, reply); });
  }
  // A last call while the window is being destroyed, as a closing chat window sends its saves.
  ~WindowApp() override {
    if (windows_ && !farewellTarget_.isEmpty()) windows_->invokeMethod(farewellTarget_, "count");
  }

 private:
  void handle(const MethodCall& call, const MethodReply& reply) {
    if (call.method == "launchText") return reply.success(launchText_.toStdString());
    if (call.method == "windowId") return reply.success(windows_->windowId().toStdString());
    if (call.method == "echo") return reply.success(call.arguments);
    if (call.method == "fail") return reply.error("HISTORY_REVISION_CONFLICT", "stale revision", call.arguments);
    if (call.method == "count") return reply.success(++counter_);
    if (call.method == "destroySelf") {
      reply.success(windows_->destroy(windows_->windowId()).hasValue());
      return;
    }
    if (call.method == "callWhenGone") {
      farewellTarget_ = QString::fromStdString(common::readString(call.arguments, "target"));
      reply.success(windows_->destroy(windows_->windowId()).hasValue());
      return;
    }
    if (call.method == "relay") {
      windows_->invokeMethod(QString::fromStdString(common::readString(call.arguments, "target")),
                             QString::fromStdString(common::readString(call.arguments, "method")),
                             call.arguments.value("arguments", Json()),
                             [reply](const MethodResult& r) { reply.success(describe(r)); });
      return;
    }
    reply.notImplemented();
  }

  QString launchText_;
  platform::MultiWindow* windows_ = nullptr;
  int counter_ = 0;
  QString farewellTarget_;
};

}  // namespace

extern "C" platform::AppInstance* tolvane_app_create(platform::Engine* engine, const platform::AppEntryArguments* args) {
  if (args->launchText == "refuse") return nullptr;
  return new WindowApp(*engine, *args);
}
