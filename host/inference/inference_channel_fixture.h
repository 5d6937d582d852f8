#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "common/json.h"
#include "host/inference/inference_host.h"
#include "platform/engine/binary_messenger.h"
#include "platform/engine/method_channel.h"

namespace host {

// An InferenceHost set up on one side of a linked messenger pair, called through "app.inference"
// on the other side, with the CPU guard in force until a test clears `guard_`.
class InferenceChannelTest : public ::testing::Test {
 protected:
  using Result = std::shared_ptr<std::optional<platform::MethodResult>>;

  InferenceChannelTest();
  // Lets the jobs of the test end: none may outlive ONNX Runtime's or llama.cpp's shutdown.
  ~InferenceChannelTest() override;

  // Sends a call; its result lands in the returned slot.
  Result send(const QString& method, const common::Json& arguments = nullptr);
  platform::MethodResult call(const QString& method, const common::Json& arguments = nullptr);
  static platform::MethodResult wait(const Result& result);
  // Runs the event loop until `done` or a minute has passed.
  static void waitFor(const std::function<bool()>& done);
  // The session id that a load by `method` answers, or 0 after recording the failure.
  std::int64_t loadSession(const QString& method, const common::Json& arguments);

  std::atomic<bool> guard_{true};
  platform::BinaryMessenger platformSide_;
  platform::BinaryMessenger appSide_;
  InferenceHost host_{[this] { return guard_.load(); }, 8};
  platform::MethodChannel channel_{appSide_, "app.inference"};
};

}  // namespace host
