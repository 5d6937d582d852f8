#include "host/on_demand_inference.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <optional>
#include <vector>

#include "platform/engine/method_channel.h"

namespace host {
namespace {

using common::Json;
using platform::MethodResult;

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "on_demand_inference_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* instance = new QCoreApplication(argc, argv);
  return *instance;
}

bool guardInForce() { return true; }

// The slot set up on the platform side of a linked pair, called through "app.inference" from the app side.
class OnDemandInferenceTest : public ::testing::Test {
 protected:
  using Result = std::shared_ptr<std::optional<MethodResult>>;

  explicit OnDemandInferenceTest(const QString& module = qEnvironmentVariable("INFERENCE_MODULE"),
                                 OnDemandInference::Opener open = {})
      : slot_(module, &guardInForce, 4, std::move(open)) {
    app();
    platform::BinaryMessenger::link(platformSide_, appSide_);
    slot_.setUp(platformSide_, nullptr);
  }
  ~OnDemandInferenceTest() override {
    slot_.tearDown();
    waitFor([&] { return slot_.jobsUnderWay() == 0; });
  }

  Result send(const QString& method, const Json& arguments) {
    auto result = std::make_shared<std::optional<MethodResult>>();
    channel_.invokeMethod(method, arguments, [result](const MethodResult& r) { *result = r; });
    return result;
  }
  static void waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  static void expectError(const Result& result, const char* code, const char* message = nullptr) {
    waitFor([&] { return result->has_value(); });
    ASSERT_TRUE(result->has_value());
    ASSERT_TRUE((*result)->isError());
    EXPECT_EQ((*result)->error().code.toStdString(), code);
    if (message) {
      EXPECT_EQ((*result)->error().message.toStdString(), message);
    }
  }

  platform::BinaryMessenger platformSide_;
  platform::BinaryMessenger appSide_;
  OnDemandInference slot_;
  platform::MethodChannel channel_{appSide_, "app.inference"};
};

// Nothing is opened until a call comes; calls sent before the module is in reach its service in
// their order, and later ones go to it directly.
TEST_F(OnDemandInferenceTest, CallsBeforeTheModuleIsOpenedReachItsServiceInOrder) {
  EXPECT_FALSE(slot_.loaded());
  std::vector<int> order;
  std::vector<Result> results;
  for (int i = 0; i < 3; ++i) {
    auto result = std::make_shared<std::optional<MethodResult>>();
    channel_.invokeMethod(i == 1 ? "unloadTranslation" : "unload", Json{{"sessionId", 7 + i}},
                          [result, &order, i](const MethodResult& r) {
                            *result = r;
                            order.push_back(i);
                          });
    results.push_back(result);
  }
  expectError(results[0], "INFERENCE_NO_SESSION", "Unknown sessionId.");
  expectError(results[1], "TRANSLATION_NO_SESSION");
  expectError(results[2], "INFERENCE_NO_SESSION", "Unknown sessionId.");
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(slot_.loaded());
  expectError(send("unload", Json{{"sessionId", 1}}), "INFERENCE_NO_SESSION", "Unknown sessionId.");
}

class MissingModuleTest : public OnDemandInferenceTest {
 protected:
  MissingModuleTest() : OnDemandInferenceTest(QStringLiteral("/nonexistent/inference_host.so")) {}
};

// A module that cannot be opened fails each call with the load failure of its kind, now and later.
TEST_F(MissingModuleTest, EveryCallFailsWithTheLoadFailureOfItsKind) {
  const Result onnx = send("loadModel", Json{{"path", "/x.onnx"}});
  const Result translation = send("loadTranslationModel", Json{{"modelPath", "/x.gguf"}});
  expectError(onnx, "INFERENCE_LOAD_FAILED");
  expectError(translation, "TRANSLATION_LOAD_FAILED");
  EXPECT_NE((*onnx)->error().message.indexOf(QStringLiteral("/nonexistent/inference_host.so")), -1);
  expectError(send("run", Json{{"sessionId", 1}}), "INFERENCE_LOAD_FAILED");
  EXPECT_FALSE(slot_.loaded());
}

// An open that takes until the test lets it end (the real one takes milliseconds, too short to
// tear down in between).
std::atomic<bool> openHeld{false};
std::atomic<int> opens{0};

class SlowOpenTest : public OnDemandInferenceTest {
 protected:
  SlowOpenTest()
      : OnDemandInferenceTest(QStringLiteral("/slow/inference_host.so"), [](const QString&, QString* failure) {
          ++opens;
          while (openHeld) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          *failure = QStringLiteral("released");
          return InferenceServiceFactory(nullptr);
        }) {}
  ~SlowOpenTest() override { openHeld = false; }
};

// Torn down while the module is still being opened: the waiting calls get the shutdown answers.
TEST_F(SlowOpenTest, CallsStillWaitingAtTearDownGetTheShutdownAnswers) {
  openHeld = true;
  opens = 0;
  const Result onnx = send("run", Json{{"sessionId", 1}});
  const Result translation = send("runTranslation", Json{{"sessionId", 1}});
  waitFor([&] { return opens == 1; });
  ASSERT_EQ(opens, 1) << "the first call starts the open";
  slot_.tearDown();
  expectError(onnx, "INFERENCE_SHUTDOWN", "Inference host torn down.");
  expectError(translation, "TRANSLATION_SHUTDOWN", "Translation host torn down.");
  openHeld = false;
}

}  // namespace
}  // namespace host
