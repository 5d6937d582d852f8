#pragma once
// The fixture of the coordinator's tests: a main engine with its coordinator and group windows of
// the module named by TOOL_GROUP_TEST_MODULE (the real group window or the stand-in).

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <optional>

#include "app/core/tool_windows/coordinator/testing/tool_window_test_host.h"
#include "app/core/tool_windows/groups/tool_window_group_store.h"
#include "common/wait_for_task.h"

namespace app::testing {

inline QString modulePath() { return QString::fromLocal8Bit(qgetenv("TOOL_GROUP_TEST_MODULE")); }
inline bool realWindow() { return qEnvironmentVariableIsSet("TOOL_GROUP_TEST_REAL_WINDOW"); }

class ToolWindowCoordinatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qunsetenv("FAKE_TOOL_GROUP_STARTUP");
    host_.emplace(modulePath(), timings(), [this](ToolWindowCoordinator& created) { prepare(created); });
    common::waitForTask(coordinator().initialize());
  }
  void TearDown() override {
    host_.reset();
    // The closed windows' waits end on the loop's next turn; the last test's would otherwise be
    // left to the process's end.
    QCoreApplication::sendPostedEvents();
  }
  virtual ToolWindowCoordinatorTimings timings() const { return {}; }
  // Adds to each new coordinator what the test's main window has (its services' messages).
  virtual void prepare(ToolWindowCoordinator&) {}

  ToolWindowCoordinator& coordinator() { return host_->coordinator(); }
  ToolWindowTestHost& host() { return *host_; }

  const ToolWindowGroup& onlyGroup() {
    const auto ids = coordinator().groupIds();
    EXPECT_EQ(ids.size(), 1u);
    return *coordinator().group(ids.front());
  }
  ToolWindowGroupStoreState stored() {
    return ToolWindowGroupStore::decode(host().preferences().getString(ToolWindowGroupStore::key()).value_or(QString()));
  }

  // An enveloped call from a tool window's engine to the main window, as a group window makes it.
  platform::MethodResult fromWindow(const QString& window, const QString& method, DesktopWindowKind kind,
                                    common::Json payload = common::Json::object(),
                                    common::Json overrides = common::Json::object()) {
    common::Json envelope = {{"protocolVersion", 1}, {"requestId", "1-0"}, {"kind", desktopWindowKindName(kind).toStdString()},
                             {"method", method.toStdString()}, {"payload", std::move(payload)}};
    envelope.update(overrides);
    return fromWindowRaw(window, method, envelope);
  }
  platform::MethodResult fromWindowRaw(const QString& window, const QString& method, const common::Json& arguments) {
    std::optional<platform::MethodResult> result;
    host().host().find(window)->invokeMethod(host().mainWindow().windowId(), method, arguments,
                                             [&](const platform::MethodResult& r) { result = r; });
    ToolWindowTestHost::waitFor([&] { return result.has_value(); });
    return result.value_or(platform::MethodResult::error("NO_REPLY"));
  }

  std::optional<ToolWindowTestHost> host_;
};

}  // namespace app::testing
