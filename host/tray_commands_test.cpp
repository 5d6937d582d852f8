#include "host/tray_commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/tray_menu_model.h"

namespace host {
namespace {

struct Sent {
  QString method;
  std::optional<common::Json> argument;
};

class TrayCommandsTest : public ::testing::Test {
 protected:
  TrayCommands make() {
    TrayCommands::Hooks hooks;
    hooks.send = [this](const QString& method, std::optional<common::Json> argument) {
      sent.push_back({method, std::move(argument)});
      steps.push_back("send");
    };
    hooks.hideMainWindow = [this] { steps.push_back("hide"); };
    hooks.removeTrayIcon = [this] { steps.push_back("remove"); };
    hooks.startupChecked = [this] { return startup; };
    hooks.bubbleChecked = [this] { return bubble; };
    return TrayCommands(std::move(hooks));
  }
  std::vector<Sent> sent;
  std::vector<std::string> steps;
  bool startup = false;
  bool bubble = false;
};

TEST_F(TrayCommandsTest, EachCommandSendsItsEvent) {
  struct Case {
    int id;
    const char* method;
    std::optional<common::Json> argument;
  };
  startup = true;
  const Case cases[] = {{kTrayCommandCapture, "trayCaptureRequested", {}},
                        {kTrayCommandHistory, "trayHistoryRequested", {}},
                        {kTrayCommandSettings, "traySettingsRequested", {}},
                        {kTrayCommandStartup, "trayStartupToggleRequested", common::Json(false)},
                        {kTrayCommandHideTray, "trayHideRequested", {}},
                        {kTrayCommandExit, "trayExitRequested", {}},
                        {kTrayCommandShow, "trayShowRequested", {}},
                        {kTrayCommandBubble, "trayScreenshotBubbleToggleRequested", common::Json(true)},
                        {kTrayCommandTools, "trayToolsRequested", {}}};
  TrayCommands commands = make();
  commands.setChannelAvailable(true);
  commands.markChannelReady();
  for (const Case& c : cases) {
    sent.clear();
    commands.dispatchTrayCommand(c.id);
    ASSERT_EQ(sent.size(), 1u) << c.id;
    EXPECT_EQ(sent[0].method.toStdString(), c.method);
    EXPECT_EQ(sent[0].argument, c.argument) << c.id;
  }
  sent.clear();
  commands.dispatchTrayCommand(0);
  commands.dispatchTrayCommand(57600);
  commands.dispatchTrayCommand(57610);
  EXPECT_TRUE(sent.empty());
}

TEST_F(TrayCommandsTest, HostStepsComeBeforeTheEvent) {
  TrayCommands commands = make();
  commands.setChannelAvailable(true);
  commands.markChannelReady();
  commands.dispatchTrayCommand(kTrayCommandCapture);
  commands.dispatchTrayCommand(kTrayCommandExit);
  EXPECT_EQ(steps, (std::vector<std::string>{"hide", "send", "remove", "send"}));
}

TEST_F(TrayCommandsTest, HoldsOnlyTheLatestCommandUntilReady) {
  TrayCommands commands = make();
  commands.setChannelAvailable(true);
  commands.dispatchTrayCommand(kTrayCommandSettings);
  commands.dispatchTrayCommand(kTrayCommandHistory);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(commands.pendingTrayCommand(), kTrayCommandHistory);
  commands.markChannelReady();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, QStringLiteral("trayHistoryRequested"));
  EXPECT_EQ(commands.pendingTrayCommand(), 0);
}

TEST_F(TrayCommandsTest, WithoutAChannelCommandsAreHeld) {
  TrayCommands commands = make();
  commands.markChannelReady();
  commands.setChannelAvailable(false);
  commands.dispatchTrayCommand(kTrayCommandShow);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(commands.pendingTrayCommand(), kTrayCommandShow);
}

}  // namespace
}  // namespace host
