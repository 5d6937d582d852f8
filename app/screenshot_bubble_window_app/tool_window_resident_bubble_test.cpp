#include "app/screenshot_bubble_window_app/tool_window_resident_bubble.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <vector>

#include "platform/system/compositing.h"

namespace app {
namespace {

using Pet = ScreenshotBubblePetState;
using std::chrono::milliseconds;

ScreenshotBubbleConfig configWith(const QString& selectedId, const QString& themeId = QStringLiteral("deep_space_blue")) {
  return ScreenshotBubbleConfig().copyWith(
      {.appearance = ScreenshotBubbleAppearance().copyWith({.selectedId = selectedId}), .themeId = themeId});
}

struct BubbleFixture : ::testing::Test {
  common::ManualClock clock;
  common::ManualDelayScheduler scheduler{clock};
  std::vector<bool> expansions;
  std::vector<ScreenshotBubbleAction> actions;

  std::unique_ptr<ToolWindowResidentBubble> make(const ScreenshotBubbleConfig& config) {
    ToolWindowResidentBubble::Callbacks callbacks;
    callbacks.onAction = [this](ScreenshotBubbleAction a) { actions.push_back(a); };
    callbacks.onExpandedChanged = [this](bool e) { expansions.push_back(e); };
    auto bubble = std::make_unique<ToolWindowResidentBubble>(QStringLiteral("截图气泡"), config, callbacks, &scheduler);
    bubble->resize(214, 52);
    bubble->setCollapsed(false);
    return bubble;
  }
  void advance(int ms) { scheduler.advance(milliseconds(ms)); }
};

TEST_F(BubbleFixture, HoverWidensOnlyAfter160Milliseconds) {
  auto bubble = make(ScreenshotBubbleConfig());
  bubble->pointerEntered();
  advance(159);
  bubble->pointerLeft();
  advance(500);
  EXPECT_TRUE(expansions.empty());
  bubble->pointerEntered();
  advance(160);
  EXPECT_TRUE(bubble->hovered());
  EXPECT_TRUE(bubble->panelShown());
  EXPECT_EQ(expansions, std::vector<bool>{true});
  // Two default shortcuts, restore and close: four buttons, 152 px, 12 px left of the image.
  EXPECT_EQ(bubble->panelRect(), QRectF(bubble->imageRect().left() - 12 - 152, 7, 152, 38));
  EXPECT_EQ(bubble->panelButtons().size(), 4);
  EXPECT_EQ(bubble->panelButtons().front()->objectName(), QStringLiteral("tool-resident-action-capture"));
  EXPECT_EQ(bubble->panelButtons()[1]->objectName(), QStringLiteral("tool-resident-action-upload"));
  EXPECT_EQ(bubble->panelButtons().back()->accessibleName(), QStringLiteral("关闭截图气泡"));
}

// Without a compositor a see-through corner is drawn black: the window keeps only the picture
// and, while hovered, the panel.
TEST_F(BubbleFixture, WithoutACompositorTheWindowIsCutToThePictureAndThePanel) {
  if (platform::system::compositingManagerRunning()) GTEST_SKIP() << "a compositor blends the corners";
  QWidget window;
  window.resize(214, 52);
  auto bubble = make(ScreenshotBubbleConfig());
  bubble->setParent(&window);
  window.show();
  QApplication::processEvents();
  const QRectF image = bubble->imageRect();
  EXPECT_TRUE(window.mask().contains(image.center().toPoint()));
  EXPECT_FALSE(window.mask().contains(image.topLeft().toPoint())) << "the picture's corner is cut away";
  const QPoint panel = bubble->panelRect().center().toPoint();
  EXPECT_FALSE(window.mask().contains(panel));
  bubble->pointerEntered();
  advance(160);
  ASSERT_TRUE(bubble->panelShown());
  EXPECT_TRUE(window.mask().contains(panel)) << "the shown panel stays on screen";
}

TEST_F(BubbleFixture, MorningPineStoryOnHover) {
  auto bubble = make(configWith(QStringLiteral("pet:morning_pine")));
  bubble->pointerEntered();
  advance(160);
  EXPECT_EQ(bubble->petState(), Pet::awake);
  const std::vector<std::pair<int, Pet>> steps = {
      {849, Pet::awake}, {1, Pet::waking}, {700, Pet::eating}, {2200, Pet::satisfied}, {850, Pet::stepping},
      {260, Pet::steppingAlt}, {260, Pet::stepping}, {260, Pet::steppingAlt}, {1020, Pet::awake}};
  for (const auto& [ms, state] : steps) {
    advance(ms);
    EXPECT_EQ(bubble->petState(), state) << "after " << ms << " ms";
  }
  advance(5000);
  EXPECT_EQ(bubble->petState(), Pet::awake);  // no replay while hovered
  bubble->pointerLeft();
  EXPECT_EQ(bubble->petState(), Pet::sleeping);
  advance(29999);
  EXPECT_EQ(bubble->petState(), Pet::sleeping);
  advance(1);
  EXPECT_EQ(bubble->petState(), Pet::waking);  // the idle story
}

TEST_F(BubbleFixture, LogoPetChargesOnCaptureAndReplaysWhileHovered) {
  auto bubble = make(ScreenshotBubbleConfig());  // "logo" of deep_space_blue
  bubble->tap();
  EXPECT_EQ(actions, std::vector<ScreenshotBubbleAction>{ScreenshotBubbleAction::capture});
  const std::vector<std::pair<int, Pet>> story = {
      {0, Pet::charging}, {420, Pet::stepping}, {760, Pet::satisfied}, {760, Pet::landing}, {620, Pet::sleeping}};
  for (const auto& [ms, state] : story) {
    advance(ms);
    EXPECT_EQ(bubble->petState(), state) << "after " << ms << " ms";
  }
  bubble->pointerEntered();
  advance(160 + 850);
  EXPECT_EQ(bubble->petState(), Pet::charging);
  advance(420 + 760 + 760 + 620);
  EXPECT_EQ(bubble->petState(), Pet::awake);
  advance(900);
  EXPECT_EQ(bubble->petState(), Pet::charging);  // replayed 900 ms after the end
}

TEST_F(BubbleFixture, DragCollapsesAndStopsTheStory) {
  auto bubble = make(ScreenshotBubbleConfig());
  bubble->pointerEntered();
  advance(160 + 850 + 420);
  ASSERT_EQ(bubble->petState(), Pet::stepping);
  bubble->beginDrag();
  EXPECT_FALSE(bubble->panelShown());
  EXPECT_EQ(bubble->imageOpacity(), 0.5);
  EXPECT_EQ(expansions.back(), false);
  advance(10000);
  EXPECT_EQ(bubble->petState(), Pet::stepping);  // kept, not advanced
}

TEST_F(BubbleFixture, ThemeBubblesNeverMove) {
  auto bubble = make(configWith(QStringLiteral("bubble:deep_space_blue")));
  bubble->tap();
  bubble->pointerEntered();
  advance(60000);
  EXPECT_EQ(bubble->petState(), Pet::sleeping);
  EXPECT_EQ(bubble->motionOffset(), QPointF(0, 0));
}

TEST_F(BubbleFixture, AConfigKeepingTheLookKeepsTheStory) {
  auto bubble = make(configWith(QStringLiteral("pet:morning_pine")));
  bubble->pointerEntered();
  advance(160 + 850);
  ASSERT_EQ(bubble->petState(), Pet::waking);
  bubble->setConfig(configWith(QStringLiteral("pet:morning_pine")).copyWith({.primaryAction = ScreenshotBubbleAction::history}));
  advance(700);
  EXPECT_EQ(bubble->petState(), Pet::eating);
  bubble->setConfig(configWith(QStringLiteral("logo"), QStringLiteral("morning_pine")));
  EXPECT_EQ(bubble->petState(), Pet::sleeping);
}

}  // namespace
}  // namespace app
