// App module used by the multi-window tests: answers calls on its own window id and relays calls
// to other windows on request.
#include <qcoro/qcorotask.h>

#include <vector>

#include "common/json_fields.h"
#include "common/lifetime.h"
#include "platform/engine/app_module.h"
#include "platform/engine/engine.h"
#include "platform/plugins/multi_window/multi_window.h"

namespace {

using common::Json;
using platform::MethodCall;
using platform::MethodReply;
using platform::MethodResult;

// Shared by every window of the process (one module): the awaiting coroutines still alive, how
// each of them ended, and the replies the "hold" method keeps unanswered.
int liveAwaits = 0;
Json awaitEndings = Json::array();
std::vector<MethodReply> heldReplies;

struct LiveAwait {
  LiveAwait() { ++liveAwaits; }
  ~LiveAwait() { --liveAwaits; }
  LiveAwait(const LiveAwait&) = delete;
  LiveAwait& operator=(const LiveAwait&) = delete;
};

Json describe(const MethodResult& result) {
  if (result.isSuccess()) return {{"kind", "success"}, {"value", result.value()}};
  if (result.isError()) return {{"kind", "error"}, {"code", result.error().code.toStdString()}, {"details", result.error().details}};
  return {{"kind", "notImplemented"}};
}

class WindowApp : public platform::AppInstance {
 public:
  WindowApp(platform::Engine& engine, const platform::AppEntryArguments& args)
      : launchText_(args.launchText), messenger_(&engine.appMessenger()) {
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
    if (call.method == "hold") {
      heldReplies.push_back(reply);
      return;
    }
    if (call.method == "releaseHeld") {
      const bool answer = call.arguments.get<bool>();
      for (const MethodReply& held : std::exchange(heldReplies, {}))
        if (answer) held.success(1);
      return reply.success(nullptr);
    }
    if (call.method == "resetAwaits") {
      awaitEndings = Json::array();
      return reply.success(nullptr);
    }
    if (call.method == "awaits") return reply.success({{"live", liveAwaits}, {"endings", awaitEndings}});
    if (call.method == "awaitHeld") {
      // Coroutines nested as the app's are, each waiting on a call that the target holds.
      const QString target = QString::fromStdString(common::readString(call.arguments, "target"));
      for (int i = 0; i < common::readInt32(call.arguments, "count"); ++i) outer(target);
      return reply.success(nullptr);
    }
    if (call.method == "awaitChannel") {
      outerOnChannel(QString::fromStdString(common::readString(call.arguments, "channel")));
      return reply.success(nullptr);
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

  QCoro::Task<MethodResult> inner(QString target) {
    const LiveAwait live;
    co_return co_await windows_->call(target, "hold");
  }
  QCoro::Task<void> outer(QString target) {
    const LiveAwait live;
    const common::Lifetime::Guard alive = lifetime_.guard();
    const MethodResult result = co_await inner(target);
    awaitEndings.push_back(describe(result));
    if (!alive.alive()) co_return;
    ++counter_;  // the window's own state, reached only while it lives
  }
  QCoro::Task<void> outerOnChannel(QString name) {
    const LiveAwait live;
    const common::Lifetime::Guard alive = lifetime_.guard();
    // The channel goes with the window; the coroutine keeps only what it needs.
    auto channel = std::make_shared<platform::MethodChannel>(*messenger_, name);
    const MethodResult result = co_await channel->call("hold");
    awaitEndings.push_back(describe(result));
    if (!alive.alive()) co_return;
    ++counter_;
  }

  QString launchText_;
  platform::MultiWindow* windows_ = nullptr;
  platform::BinaryMessenger* messenger_ = nullptr;
  int counter_ = 0;
  QString farewellTarget_;
  common::Lifetime lifetime_;
};

}  // namespace

extern "C" platform::AppInstance* tolvane_app_create(platform::Engine* engine, const platform::AppEntryArguments* args) {
  if (args->launchText == "refuse") return nullptr;
  return new WindowApp(*engine, *args);
}
