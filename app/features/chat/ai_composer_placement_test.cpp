#include <gtest/gtest.h>

#include "app/features/chat/ai_composer_placement.h"

namespace app {
namespace {

using namespace composer_placement;

TEST(AiComposerPlacementTest, ModelPanelsFollowTheirProviderAndFlipWhenNarrow) {
  const QRect button(400, 600, 90, 32);
  const int rows = 3;
  const int menuHeight = modelMenuHeight(rows);
  EXPECT_EQ(menuHeight, 114);
  EXPECT_EQ(modelMenuHeight(0), 46) << "the empty panel holds one message row";
  const int left = modelMenuLeft(button, 1000);
  EXPECT_EQ(left, 400 + 45 - 77);
  const int top = modelMenuTop(button, menuHeight, 720);
  EXPECT_EQ(top, 600 - 114 - 8);

  const int submenu = modelMenuHeight(2);
  EXPECT_EQ(modelSubmenuTop(2, submenu, top, 720) - top, 74) << "the third provider's models start 74 lower";
  EXPECT_EQ(modelSubmenuTop(2, submenu, 700, 720), 720 - submenu - 8) << "held above the bottom edge";

  EXPECT_EQ(modelSubmenuLeft(left, 1000), left + 158);
  EXPECT_EQ(modelSubmenuLeft(400, 600), 400 - 158) << "no room on the right: on the left, 4 apart";
  EXPECT_EQ(modelSubmenuLeft(8, 200), 8) << "a window narrower than both stays at the edge";
}

TEST(AiComposerPlacementTest, PopupsStayEightFromEveryEdge) {
  struct Case {
    const char* name;
    QPoint got;
    QPoint expected;
  };
  const QSize overlay(760, 720);
  const std::vector<Case> cases = {
      {"add menu above its button", addMenu(QRect(20, 640, 32, 32), overlay), QPoint(8, 640 - 161)},
      {"add menu in a tiny window", addMenu(QRect(20, 40, 32, 32), QSize(100, 100)), QPoint(8, 8)},
      {"select menu near the top", selectMenu(QRect(300, 20, 80, 32), 106, 150, false, overlay), QPoint(287, 8)},
      {"select menu below its trigger", selectMenu(QRect(300, 20, 80, 32), 106, 150, true, overlay), QPoint(287, 60)},
      {"select menu at the right edge", selectMenu(QRect(720, 600, 40, 32), 106, 150, false, overlay), QPoint(760 - 106 - 8, 442)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
  EXPECT_EQ(selectMenuHeight(3, false, 720), 114);
  EXPECT_EQ(selectMenuHeight(0, true, 720), 322) << "the context summary";
  EXPECT_EQ(selectMenuHeight(0, true, 200), 184);
  EXPECT_EQ(selectMenuHeight(0, false, 10), 42);
}

TEST(AiComposerPlacementTest, ImagesAreNumberedAndTheSendButtonFollowsTheRun) {
  ToolInput image;
  ToolInput text;
  text.kind = ToolInputKind::text;
  EXPECT_EQ(attachmentImageNumbers({image, text, image}), (std::vector<std::optional<int>>{1, std::nullopt, 2}));

  AiChatState state;
  EXPECT_EQ(sendActionTooltip(sendActionFor(state)), QStringLiteral("发送"));
  state.sending = true;
  EXPECT_EQ(sendActionTooltip(sendActionFor(state)), QStringLiteral("停止生成"));
  state.mode = AiChatMode::work;
  state.taskRunStatus = AiTaskRunStatus::running;
  EXPECT_EQ(sendActionTooltip(sendActionFor(state)), QStringLiteral("暂停任务"));
  state.taskRunStatus = AiTaskRunStatus::paused;
  EXPECT_EQ(sendActionTooltip(sendActionFor(state)), QStringLiteral("继续任务"));
}

}  // namespace
}  // namespace app
