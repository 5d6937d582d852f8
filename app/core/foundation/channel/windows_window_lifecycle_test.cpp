#include "app/core/foundation/channel/windows_window_lifecycle.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include "app/core/foundation/channel/channel_error.h"
#include "common/wait_for_task.h"
#include "platform/engine/binary_messenger.h"
#include "platform/engine/method_channel.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

// The host side of the channel, answering from a table and recording every call.
class FakeHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::BinaryMessenger::link(hostSide, appSide);
    host.setMethodCallHandler([this](const platform::MethodCall& call, platform::MethodReply reply) {
      calls.push_back({call.method.toStdString(), call.arguments});
      if (const auto it = errors.find(call.method.toStdString()); it != errors.end()) {
        reply.error(QString::fromStdString(it->second), "refused");
      } else if (const auto r = replies.find(call.method.toStdString()); r != replies.end()) {
        reply.success(r->second);
      } else {
        reply.success();
      }
    });
  }
  // Sends a host event and returns the app's reply.
  platform::MethodResult sendEvent(const QString& method, const Json& args = nullptr) {
    return waitForTask([](platform::MethodChannel& ch, QString m, Json a) -> QCoro::Task<platform::MethodResult> {
      co_return co_await ch.call(m, a);
    }(host, method, args));
  }
  QString errorCode(QCoro::Task<void> task) {
    try {
      waitForTask(std::move(task));
    } catch (const ChannelError& e) {
      return e.code();
    }
    return {};
  }

  platform::BinaryMessenger hostSide, appSide;
  platform::MethodChannel host{hostSide, "app.window/lifecycle"};
  WindowsWindowLifecycle lifecycle{appSide};
  std::vector<std::pair<std::string, Json>> calls;
  std::map<std::string, Json> replies;
  std::map<std::string, std::string> errors;
};

TEST_F(FakeHostTest, CallsCarryTheirArguments) {
  waitForTask(lifecycle.setTrayIconVisible(false));
  waitForTask(lifecycle.setTrayScreenshotBubbleChecked(true));
  waitForTask(lifecycle.setStartupEnabled(true));
  waitForTask(lifecycle.registerGlobalHotkey("CTRL+0"));
  waitForTask(lifecycle.unregisterGlobalHotkey());
  waitForTask(lifecycle.restoreCaptureWindowFrame(true));
  waitForTask(lifecycle.restoreCaptureWindowFrame(false));
  waitForTask(lifecycle.setCaptureWindowTransitionsDisabled(true));
  const std::vector<std::pair<std::string, Json>> expected = {
      {"setTrayIconVisible", false},
      {"setTrayScreenshotBubbleChecked", {{"enabled", true}}},
      {"setStartupEnabled", {{"enabled", true}}},
      {"registerGlobalHotkey", {{"hotkey", "CTRL+0"}}},
      {"unregisterGlobalHotkey", nullptr},
      {"restoreCaptureWindowFrameVisible", nullptr},
      {"restoreCaptureWindowFrame", nullptr},
      {"setCaptureWindowTransitionsDisabled", {{"disabled", true}}},
  };
  EXPECT_EQ(calls, expected);
}

TEST_F(FakeHostTest, RepliesAndErrors) {
  EXPECT_FALSE(waitForTask(lifecycle.isStartupEnabled()));  // null reply
  replies["isStartupEnabled"] = true;
  EXPECT_TRUE(waitForTask(lifecycle.isStartupEnabled()));
  replies["getCaptureDisplayTopology"] = {{"monitors", Json::array()}};
  EXPECT_EQ(waitForTask(lifecycle.getCaptureDisplayTopology()), replies["getCaptureDisplayTopology"]);
  errors["registerGlobalHotkey"] = "GLOBAL_HOTKEY_CONFLICT";
  EXPECT_EQ(errorCode(lifecycle.registerGlobalHotkey("CTRL+0")), "GLOBAL_HOTKEY_CONFLICT");
  EXPECT_FALSE(waitForTask(lifecycle.isStorePackage()));
  replies["isStorePackage"] = true;
  EXPECT_TRUE(waitForTask(lifecycle.isStorePackage()));

  // Without a host handler: the store question reads false, other calls fail.
  host.setMethodCallHandler(nullptr);
  EXPECT_FALSE(waitForTask(lifecycle.isStorePackage()));
  EXPECT_FALSE(errorCode(lifecycle.exitApp()).isEmpty());
}

TEST_F(FakeHostTest, InitializeOnceAndEvents) {
  std::vector<std::string> seen;
  const auto record = [&](const char* name) {
    return [&seen, name]() -> QCoro::Task<void> {
      seen.push_back(name);
      co_return;
    };
  };
  WindowLifecycleCallbacks callbacks;
  callbacks.showCloseDialog = record("close");
  callbacks.globalHotkeyPressed = [&seen]() -> QCoro::Task<void> {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(5);
    co_await timer;  // the reply waits for the callback
    seen.push_back("hotkey");
  };
  callbacks.setStartupEnabled = [&seen](bool on) -> QCoro::Task<void> {
    seen.push_back(on ? "startup:on" : "startup:off");
    co_return;
  };
  callbacks.exitApplication = []() -> QCoro::Task<void> {
    throw std::runtime_error("exit failed");
    co_return;
  };
  waitForTask(lifecycle.initialize(callbacks, true));
  WindowLifecycleCallbacks other;
  other.showCloseDialog = record("other");
  waitForTask(lifecycle.initialize(other, false));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (std::pair<std::string, Json>{"initializeTray", true}));

  EXPECT_TRUE(sendEvent("closeRequested").isSuccess());
  EXPECT_TRUE(sendEvent("globalHotkeyPressed").isSuccess());
  EXPECT_TRUE(sendEvent("trayStartupToggleRequested", true).isSuccess());
  EXPECT_TRUE(sendEvent("trayStartupToggleRequested", nullptr).isSuccess());
  EXPECT_TRUE(sendEvent("trayStartupToggleRequested", "yes").isSuccess());
  const platform::MethodResult unknown = sendEvent("somethingElse", 5);
  EXPECT_TRUE(unknown.isSuccess());
  EXPECT_TRUE(unknown.value().is_null());
  const platform::MethodResult failed = sendEvent("trayExitRequested");
  ASSERT_TRUE(failed.isError());
  EXPECT_EQ(failed.error().message, "exit failed");
  EXPECT_EQ(seen, (std::vector<std::string>{"close", "hotkey", "startup:on", "startup:off", "startup:off"}));

  lifecycle.dispose();
  EXPECT_TRUE(sendEvent("closeRequested").isNotImplemented());
  EXPECT_EQ(seen.size(), 5u);
  waitForTask(lifecycle.initialize(other, false));
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_TRUE(sendEvent("closeRequested").isSuccess());
  EXPECT_EQ(seen.back(), "other");
}

TEST_F(FakeHostTest, FailedInitializeKeepsTheHandler) {
  errors["initializeTray"] = "TRAY_FAILED";
  EXPECT_EQ(errorCode(lifecycle.initialize({}, true)), "TRAY_FAILED");
  EXPECT_TRUE(lifecycle.isInitialized());
  EXPECT_TRUE(sendEvent("closeRequested").isSuccess());
  EXPECT_EQ(errorCode(lifecycle.initialize({}, true)), "");
  EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
}  // namespace app
