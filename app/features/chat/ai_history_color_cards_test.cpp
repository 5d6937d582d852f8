#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "app/features/chat/ai_history_color_cards.h"
#include "app/shared/color_value_card/color_value_card.h"
#include "app/shared/widgets/app_feedback.h"

namespace app {
namespace {

void settleCards() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

QStringList labels(const QWidget& widget) {
  QStringList texts;
  for (const QLabel* label : widget.findChildren<QLabel*>()) texts << label->text();
  return texts;
}

std::vector<QToolButton*> openButtons(const QWidget& widget) {
  std::vector<QToolButton*> buttons;
  for (QToolButton* button : widget.findChildren<QToolButton*>())
    if (button->text() == QStringLiteral("查看历史")) buttons.push_back(button);
  return buttons;
}

TEST(AiHistoryColorCardsTest, OneColourHasNoPagerOrBadgeAndNoPresenterDisablesTheButton) {
  AiHistoryColorCards cards({AiHistoryColor{"r1", "品牌蓝", 0xff336699}}, {});
  EXPECT_EQ(AiHistoryColorCards::cardId({"r1", "品牌蓝", 0xff336699}), "ai-r1-4281558681");
  EXPECT_FALSE(labels(cards).contains("1 张色卡"));
  auto* card = cards.findChild<ColorValueCard*>();
  ASSERT_TRUE(card);
  EXPECT_FALSE(card->params().displayNumber);
  EXPECT_EQ(card->params().id, "ai-r1-4281558681");
  ASSERT_EQ(openButtons(cards).size(), 1u);
  EXPECT_FALSE(openButtons(cards).front()->isEnabled());
}

TEST(AiHistoryColorCardsTest, SeveralColoursPageAndAFailingPresenterSaysSo) {
  std::vector<AiHistoryColor> colors;
  for (int i = 0; i < 6; ++i) colors.push_back({QString("r%1").arg(i), "色卡", 0xff000000u + i});
  int presented = 0;
  auto* cards = new AiHistoryColorCards(colors, [&](AiHistoryColor) -> QCoro::Task<void> {
    ++presented;
    throw std::runtime_error("history answered with a list");
    co_return;
  });
  AppFeedbackHost host(cards, AppFeedbackPlacement::toolWindow);
  host.resize(400, 300);
  host.show();
  settleCards();
  EXPECT_TRUE(labels(*cards).contains("6 张色卡"));
  const auto badges = cards->findChildren<ColorValueCard*>();
  ASSERT_EQ(badges.size(), 6);
  EXPECT_EQ(badges.front()->params().displayNumber, 1);

  cards->move(-1);
  EXPECT_EQ(cards->scrollOffset(), 0) << "back at the start stays";
  cards->move(1);
  QTest::qWaitFor([&] { return cards->scrollOffset() == 162; }, 3000);
  EXPECT_EQ(cards->scrollOffset(), 162);

  openButtons(*cards).front()->click();
  settleCards();
  EXPECT_EQ(presented, 1);
  ASSERT_TRUE(host.current());
  EXPECT_EQ(host.current()->message, "历史记录打开失败，请重试");
}

}  // namespace
}  // namespace app
