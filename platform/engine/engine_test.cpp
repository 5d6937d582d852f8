#include "platform/engine/engine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QCoroTask>

#include <optional>

#include "platform/engine/method_channel.h"

namespace platform {
namespace {

using common::Json;

QApplication& app() {
  static int argc = 1;
  static char name[] = "engine_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down during static destruction races its own globals.
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

EngineProject testProject(std::vector<std::string> args = {}) {
  EngineProject project;
  project.appModulePath = QString::fromLocal8Bit(qgetenv("ENGINE_TEST_MODULE"));
  project.entryPointArguments = std::move(args);
  return project;
}

std::unique_ptr<Engine> startEngine(Engine::Options options = {}) {
  auto engine = std::make_unique<Engine>(testProject(), std::move(options));
  const common::Expected<void> started = engine->run();
  EXPECT_TRUE(started) << started.error().message.toStdString();
  return engine;
}

template <class Pred>
bool waitFor(Pred done) {
  return QTest::qWaitFor(done, 5000);
}

MethodResult call(MethodChannel& channel, const QString& method, const Json& args = nullptr) {
  std::optional<MethodResult> result;
  channel.invokeMethod(method, args, [&](const MethodResult& r) { result = r; });
  EXPECT_FALSE(result) << "replies must be asynchronous";
  EXPECT_TRUE(waitFor([&] { return result.has_value(); })) << "no reply to " << method.toStdString();
  return result.value_or(MethodResult::error("NO_REPLY"));
}

class EngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { app(); }
};

TEST_F(EngineTest, HostCallsReachEachEnginesAppWithRepliesErrorsAndNotImplemented) {
  auto a = startEngine();
  auto b = startEngine();
  MethodChannel toA(a->messenger(), "test/app");
  MethodChannel toB(b->messenger(), "test/app");

  const Json payload = {{"list", {1, 2.5, "x", nullptr}}, {"bytes", Json::binary({0, 255})}, {"big", 1LL << 40}};
  auto echoed = call(toA, "echo", payload);
  ASSERT_TRUE(echoed.isSuccess());
  EXPECT_EQ(echoed.value(), payload);

  auto failed = call(toB, "fail", {{"why", "test"}});
  ASSERT_TRUE(failed.isError());
  EXPECT_EQ(failed.error().code, "TEST_FAILURE");
  EXPECT_EQ(failed.error().message, "asked to fail");
  EXPECT_EQ(failed.error().details, (Json{{"why", "test"}}));

  EXPECT_TRUE(call(toA, "noSuchMethod").isNotImplemented());
  EXPECT_TRUE(call(toA, "echo").isSuccess());
  MethodChannel unheard(a->messenger(), "test/nobody");
  EXPECT_TRUE(call(unheard, "echo").isNotImplemented());
}

TEST_F(EngineTest, CoroutinesAwaitReplies) {
  auto engine = startEngine();
  MethodChannel channel(engine->messenger(), "test/app");
  std::vector<Json> got;
  auto run = [&]() -> QCoro::Task<> {
    const MethodResult echoed = co_await channel.call("echo", 7);
    got.push_back(echoed.value());
    const MethodResult failed = co_await channel.call("fail");
    got.push_back(failed.error().code.toStdString());
  };
  auto task = run();
  ASSERT_TRUE(waitFor([&] { return got.size() == 2; }));
  EXPECT_EQ(got, (std::vector<Json>{7, "TEST_FAILURE"}));
}

TEST_F(EngineTest, DoubleWhereIntegerIsExpectedIsATypeError) {
  auto engine = startEngine();
  MethodChannel channel(engine->messenger(), "test/app");
  auto ok = call(channel, "sessionId", {{"sessionId", 3}});
  ASSERT_TRUE(ok.isSuccess());
  EXPECT_TRUE(ok.value().is_number_integer());
  EXPECT_EQ(ok.value(), 3);

  auto bad = call(channel, "sessionId", {{"sessionId", 3.0}});
  ASSERT_TRUE(bad.isError());
  EXPECT_EQ(bad.error().code, "INVALID_ARGUMENT");
  EXPECT_EQ(bad.error().details.value("key", ""), "sessionId");
}

TEST_F(EngineTest, EnginesFromOneModuleKeepSeparateState) {
  auto a = startEngine();
  auto b = startEngine();
  MethodChannel toA(a->messenger(), "test/app");
  MethodChannel toB(b->messenger(), "test/app");
  EXPECT_EQ(call(toA, "increment").value(), 1);
  EXPECT_EQ(call(toA, "increment").value(), 2);
  EXPECT_EQ(call(toB, "increment").value(), 1);
}

TEST_F(EngineTest, AppCallsReachTheHostSideOfItsOwnEngineOnly) {
  auto a = startEngine();
  auto b = startEngine();
  MethodChannel hostA(a->messenger(), "test/host");
  hostA.setMethodCallHandler([](const MethodCall& c, MethodReply reply) {
    if (c.method == "double") return reply.success(common::asInt64(c.arguments, "value") * 2);
    if (c.method == "refuse") return reply.error("HOST_REFUSED", "no", {{"n", 1}});
    if (c.method == "drop") return;  // never answered: the caller must not hang
    reply.notImplemented();
  });
  MethodChannel toA(a->messenger(), "test/app");
  MethodChannel toB(b->messenger(), "test/app");

  struct Case {
    const char* method;
    Json expected;
  };
  const Case cases[] = {
      {"double", {{"kind", "success"}, {"value", 42}}},
      {"refuse", {{"kind", "error"}, {"code", "HOST_REFUSED"}, {"message", "no"}, {"details", {{"n", 1}}}}},
      {"drop", {{"kind", "notImplemented"}}},
      {"other", {{"kind", "notImplemented"}}},
  };
  for (const auto& c : cases) {
    auto r = call(toA, "askHost", {{"method", c.method}, {"arguments", 21}});
    ASSERT_TRUE(r.isSuccess()) << c.method;
    EXPECT_EQ(r.value(), c.expected) << c.method;
  }
  // B's host side has no handler: A's never hears B's app.
  auto r = call(toB, "askHost", {{"method", "double"}, {"arguments", 21}});
  EXPECT_EQ(r.value(), (Json{{"kind", "notImplemented"}}));
}

TEST_F(EngineTest, SubWindowEngineReceivesItsLaunchText) {
  auto engine = startEngine({QStringLiteral("{\"windowType\":\"toolGroup\",\"mainWindowId\":\"0\"}"), true});
  EXPECT_TRUE(engine->isSubWindow());
  MethodChannel channel(engine->messenger(), "test/app");
  EXPECT_EQ(call(channel, "launchText").value(), "{\"windowType\":\"toolGroup\",\"mainWindowId\":\"0\"}");
}

TEST_F(EngineTest, RunFailsWithAReasonForAMissingModuleOrARefusedStart) {
  EngineProject missing = testProject();
  missing.appModulePath = "/nonexistent/app.so";
  Engine noModule(missing);
  const common::Expected<void> notLoaded = noModule.run();
  ASSERT_FALSE(notLoaded);
  EXPECT_EQ(notLoaded.error().code, "moduleLoadFailed");
  EXPECT_TRUE(notLoaded.error().message.contains("/nonexistent/app.so")) << notLoaded.error().message.toStdString();

  Engine refused(testProject({"--refuse-start"}));
  const common::Expected<void> notStarted = refused.run();
  ASSERT_FALSE(notStarted);
  EXPECT_EQ(notStarted.error().code, "appNoInstance");
  EXPECT_TRUE(notStarted.error().message.contains("no instance")) << notStarted.error().message.toStdString();
}

TEST_F(EngineTest, NextFrameCallbackFiresOnceForHiddenAndShownViews) {
  auto engine = startEngine({{}, false, QSize(200, 100)});
  int hiddenFrames = 0;
  engine->setNextFrameCallback([&] { ++hiddenFrames; });
  ASSERT_TRUE(waitFor([&] { return hiddenFrames == 1; }));

  QWidget window;
  engine->view()->setParent(&window);
  int shownFrames = 0;
  engine->setNextFrameCallback([&] { ++shownFrames; });
  window.show();
  ASSERT_TRUE(waitFor([&] { return shownFrames == 1; }));
  engine->forceRedraw();
  QCoreApplication::processEvents();
  EXPECT_EQ(shownFrames, 1);
  EXPECT_EQ(hiddenFrames, 1);
  engine.reset();  // the engine deletes its view; the window must not delete it again
}

TEST_F(EngineTest, ViewDeletedByItsWindowLeavesTheEngineSafeToDestroy) {
  auto engine = startEngine();
  {
    QWidget window;
    engine->view()->setParent(&window);
  }
  EXPECT_EQ(engine->view(), nullptr);
  engine->forceRedraw();
}

struct First {
  explicit First(std::vector<std::string>* l) : log(l) {}
  std::vector<std::string>* log;
  ~First() { log->push_back("first"); }
};
struct Second {
  Second(std::vector<std::string>* l, PluginRegistrar* r) : log(l), registrar(r) {}
  std::vector<std::string>* log;
  PluginRegistrar* registrar;
  ~Second() { log->push_back(registrar->get<First>() ? "second (first alive)" : "second (first gone)"); }
};

TEST_F(EngineTest, RegistrarOwnsOnePluginPerTypeAndDestroysInReverseOrder) {
  std::vector<std::string> log;
  {
    Engine engine(testProject());
    auto& registrar = engine.registrar();
    EXPECT_EQ(registrar.view(), engine.view());
    EXPECT_EQ(&registrar.messenger(), &engine.messenger());
    EXPECT_EQ(registrar.get<First>(), nullptr);
    First* first = registrar.add(std::make_unique<First>(&log));
    registrar.add(std::make_unique<Second>(&log, &registrar));
    EXPECT_EQ(registrar.get<First>(), first);
    EXPECT_THROW(registrar.add(std::make_unique<First>(&log)), std::logic_error);
    ASSERT_EQ(log, std::vector<std::string>{"first"});  // the refused duplicate
    log.clear();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"second (first alive)", "first"}));
}

}  // namespace
}  // namespace platform
