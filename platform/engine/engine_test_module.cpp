// App module used by the engine tests. Every piece of state lives in the instance, so two engines
// in one process must each see only their own counter.
#include <algorithm>
#include <memory>

#include "common/json_fields.h"
#include "platform/engine/app_module.h"
#include "platform/engine/engine.h"
#include "platform/engine/method_channel.h"

namespace {

using common::Json;
using platform::MethodCall;
using platform::MethodReply;
using platform::MethodResult;

Json describe(const MethodResult& result) {
  if (result.isSuccess()) return {{"kind", "success"}, {"value", result.value()}};
  if (result.isError())
    return {{"kind", "error"},
            {"code", result.error().code.toStdString()},
            {"message", result.error().message.toStdString()},
            {"details", result.error().details}};
  return {{"kind", "notImplemented"}};
}

class TestApp : public platform::AppInstance {
 public:
  TestApp(platform::Engine& engine, const platform::AppEntryArguments& args)
      : launchText_(args.launchText), channel_(engine.appMessenger(), "test/app"), host_(engine.appMessenger(), "test/host") {
    engine.view()->setContent(new QWidget);
    channel_.setMethodCallHandler([this](const MethodCall& call, MethodReply reply) { handle(call, reply); });
  }

 private:
  void handle(const MethodCall& call, const MethodReply& reply) {
    if (call.method == "echo") return reply.success(call.arguments);
    if (call.method == "fail") return reply.error("TEST_FAILURE", "asked to fail", call.arguments);
    if (call.method == "sessionId") return reply.success(common::readInt64(call.arguments, "sessionId"));
    if (call.method == "launchText") return reply.success(launchText_.toStdString());
    if (call.method == "increment") return reply.success(++counter_);
    if (call.method == "askHost") {
      const QString method = QString::fromStdString(common::readString(call.arguments, "method"));
      host_.invokeMethod(method, call.arguments.value("arguments", Json()),
                         [reply](const MethodResult& result) { reply.success(describe(result)); });
      return;
    }
    reply.notImplemented();
  }

  QString launchText_;
  platform::MethodChannel channel_;
  platform::MethodChannel host_;
  int counter_ = 0;
};

}  // namespace

extern "C" platform::AppInstance* tolvane_app_create(platform::Engine* engine, const platform::AppEntryArguments* args) {
  const auto& argv = args->arguments;
  if (std::find(argv.begin(), argv.end(), "--refuse-start") != argv.end()) return nullptr;
  return new TestApp(*engine, *args);
}
