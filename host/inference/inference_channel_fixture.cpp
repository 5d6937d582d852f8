#include "host/inference/inference_channel_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace host {

namespace {

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "inference_channel_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* instance = new QCoreApplication(argc, argv);
  return *instance;
}

}  // namespace

InferenceChannelTest::InferenceChannelTest() {
  app();
  platform::BinaryMessenger::link(platformSide_, appSide_);
  host_.setUp(platformSide_, nullptr);
}

InferenceChannelTest::~InferenceChannelTest() {
  host_.tearDown();
  waitFor([&] { return host_.jobsUnderWay() == 0; });
}

InferenceChannelTest::Result InferenceChannelTest::send(const QString& method, const common::Json& arguments) {
  auto result = std::make_shared<std::optional<platform::MethodResult>>();
  channel_.invokeMethod(method, arguments, [result](const platform::MethodResult& r) { *result = r; });
  return result;
}

platform::MethodResult InferenceChannelTest::call(const QString& method, const common::Json& arguments) {
  return wait(send(method, arguments));
}

platform::MethodResult InferenceChannelTest::wait(const Result& result) {
  waitFor([&] { return result->has_value(); });
  return result->value_or(platform::MethodResult::error("TEST_TIMEOUT"));
}

void InferenceChannelTest::waitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::int64_t InferenceChannelTest::loadSession(const QString& method, const common::Json& arguments) {
  const platform::MethodResult result = call(method, arguments);
  if (!result.isSuccess()) {
    ADD_FAILURE() << method.toStdString() << " failed: " << result.error().message.toStdString();
    return 0;
  }
  return result.value()["sessionId"].get<std::int64_t>();
}

}  // namespace host
