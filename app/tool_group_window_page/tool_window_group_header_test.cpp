// The group header's row widths, looks and tooltips and the tab strip's order, scrolling, bubble and
// reorder, offscreen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/tool_window/tool_window_action_bar.h"
#include "app/shared/widgets/tool_window/tool_window_palette.h"
#include "app/tool_group_window_page/tool_window_group_header.h"
#include "app/shared/widgets/widget_test_support.h"

namespace app {
namespace {

using Kind = DesktopWindowKind;
using app::testing::TestWindow;

ToolWindowGroup groupOf(std::vector<ToolTabRef> tabs, QString active = {}) {
  ToolWindowGroup group = ToolWindowGroup::single("group-1", tabs.front(), QRectF(0, 0, 600, 400), "DP-1", false);
  return group.copyWith({.tabs = std::move(tabs), .activeTabId = active.isEmpty() ? std::nullopt : std::optional(active)});
}

TEST(ToolWindowGroupHeaderLayoutTest, RowWidthsFollowTheHeaderWidth) {
  // 300 px, three tabs needing 260, only the pin entry: the tabs take everything, the pin is hidden.
  const auto narrow = ToolWindowGroupHeaderLayout::compute(300, 260, 34);
  EXPECT_DOUBLE_EQ(narrow.inner, 158);
  EXPECT_DOUBLE_EQ(narrow.dynamicActions, 0);
  EXPECT_DOUBLE_EQ(narrow.tabStrip, 158);
  EXPECT_DOUBLE_EQ(narrow.dragRegion, 0);

  const auto wide = ToolWindowGroupHeaderLayout::compute(800, 260, 102);
  EXPECT_DOUBLE_EQ(wide.inner, 785 - 127);
  EXPECT_DOUBLE_EQ(wide.dynamicActions, 102);
  EXPECT_DOUBLE_EQ(wide.tabStrip, 260);
  EXPECT_DOUBLE_EQ(wide.dragRegion, 658 - 260 - 102);

  const auto unbounded = ToolWindowGroupHeaderLayout::compute(std::nullopt, 260, 34);
  EXPECT_DOUBLE_EQ(unbounded.tabStrip, 260);
  EXPECT_DOUBLE_EQ(unbounded.dynamicActions, 34);
  EXPECT_DOUBLE_EQ(ToolWindowGroupHeaderLayout::compute(10, 260, 34).tabStrip, 0);
}

TEST(ToolWindowGroupHeaderTest, ANarrowHeaderGivesTheTabsTheRoomAndHidesThePin) {
  TestWindow window({300, 44}, true);
  const ToolWindowGroup group = groupOf({ToolTabRef::primary(Kind::ocr), ToolTabRef::primary(Kind::translation),
                                         ToolTabRef::primary(Kind::history)});
  auto* header = new ToolWindowGroupHeader(group, {}, window.get());
  header->setGeometry(0, 0, 300, 44);
  header->show();
  QApplication::processEvents();
  const double natural = ToolWindowTabStrip::naturalWidthFor(group);
  EXPECT_GT(natural, 158);
  EXPECT_EQ(header->tabStrip()->width(), 158);
  EXPECT_EQ(header->findChild<QWidget*>("tool-group-dynamic-actions")->width(), 0);
  EXPECT_FALSE(header->findChild<QWidget*>("tool-group-empty-drag-region")->isVisible());
  EXPECT_EQ(header->findChild<QWidget*>("tool-group-fixed-actions")->width(), 77);
}

TEST(ToolWindowTabStripTest, NaturalWidthAddsTitlesPaddingAndBlockGaps) {
  const ToolWindowGroup one = groupOf({ToolTabRef::primary(Kind::ocr)});
  const ToolWindowGroup samePinned = groupOf({ToolTabRef::primary(Kind::ocr), ToolTabRef::primary(Kind::history)});
  const ToolWindowGroup mixed = groupOf({ToolTabRef::primary(Kind::ocr), ToolTabRef::primary(Kind::history, true)});
  EXPECT_DOUBLE_EQ(ToolWindowTabStrip::naturalWidthFor(mixed) - ToolWindowTabStrip::naturalWidthFor(samePinned), 9);
  const double ocr = ToolWindowTabStrip::naturalWidthFor(one);
  EXPECT_GT(ocr, 32);
}

class TabStripFixture : public ::testing::Test {
 protected:
  // Stored unpinned OCR, pinned history, unpinned translation.
  void SetUp() override {
    group_ = groupOf({ToolTabRef::primary(Kind::ocr), ToolTabRef::primary(Kind::history, true),
                      ToolTabRef::primary(Kind::translation)});
    ToolWindowTabCallbacks callbacks;
    callbacks.onReorderTabs = [this](const std::vector<QString>& ids) { reordered_.push_back(ids); };
    callbacks.onTabDragEnd = [this](QPointF at) { dragEnds_.push_back(at); };
    callbacks.onActivateTab = [this](const QString& id) { activated_.push_back(id); };
    strip_ = new ToolWindowTabStrip(group_, callbacks, window_.get());
    strip_->setGeometry(20, 6, 400, 33);
    strip_->show();
    QApplication::processEvents();
  }
  QPointF centreOf(const QString& id) const {
    const QWidget* tab = strip_->tabWidget(id);
    return tab->mapTo(window_.get(), QPointF(tab->width() / 2.0, tab->height() / 2.0));
  }
  void drag(const QString& id, QPointF to) {
    strip_->tabDragStarted(id);
    strip_->tabDragMoved(to);
    strip_->finishDrag(id);
  }

  TestWindow window_{{500, 60}, true};
  ToolWindowGroup group_ = groupOf({ToolTabRef::primary(Kind::ocr)});
  ToolWindowTabStrip* strip_ = nullptr;
  std::vector<std::vector<QString>> reordered_;
  std::vector<QPointF> dragEnds_;
  std::vector<QString> activated_;
};

TEST_F(TabStripFixture, PinnedTabsComeFirstWithASeparatorBeforeTheOthers) {
  const auto ordered = ToolWindowTabStrip::orderedTabs(group_);
  ASSERT_EQ(ordered.size(), 3u);
  EXPECT_EQ(ordered[0].kind, Kind::history);
  EXPECT_EQ(ordered[1].kind, Kind::ocr);
  EXPECT_EQ(ordered[2].kind, Kind::translation);
  const QWidget* separator = strip_->findChild<QWidget*>("tool-group-tab-separator-ocr:default");
  ASSERT_NE(separator, nullptr);
  EXPECT_EQ(separator->width(), 17);
  EXPECT_EQ(strip_->findChild<QWidget*>("tool-group-tab-separator-translation:default"), nullptr);
  const QWidget* ocr = strip_->tabWidget("ocr:default");
  const QWidget* translation = strip_->tabWidget("translation:default");
  EXPECT_EQ(translation->x() - (ocr->x() + ocr->width()), 8);
  EXPECT_EQ(strip_->tabWidget("history:default")->accessibleName(), QStringLiteral("历史记录，已锁定"));
}

TEST_F(TabStripFixture, ReorderStaysInsideTheDraggedTabsBlock) {
  const QPointF leftOfOcrCentre = centreOf("ocr:default") - QPointF(1, 0);
  drag("translation:default", leftOfOcrCentre);
  ASSERT_EQ(reordered_.size(), 1u);
  EXPECT_EQ(reordered_[0], (std::vector<QString>{"history:default", "translation:default", "ocr:default"}));

  // Over the pinned block: the front of the unpinned block, never among the pinned tabs.
  drag("translation:default", centreOf("history:default") - QPointF(5, 0));
  ASSERT_EQ(reordered_.size(), 2u);
  EXPECT_EQ(reordered_[1], (std::vector<QString>{"history:default", "translation:default", "ocr:default"}));

  // Exactly on a centre does not go before that tab.
  drag("translation:default", centreOf("ocr:default"));
  ASSERT_EQ(reordered_.size(), 3u);
  EXPECT_EQ(reordered_[2], (std::vector<QString>{"history:default", "ocr:default", "translation:default"}));
}

TEST_F(TabStripFixture, AReleaseOutsideTheStripKeepsTheOrderButEndsTheDrag) {
  const QPointF below = centreOf("ocr:default") + QPointF(0, 40);
  drag("translation:default", below);
  EXPECT_TRUE(reordered_.empty());
  ASSERT_EQ(dragEnds_.size(), 1u);
  EXPECT_EQ(dragEnds_[0], below);
  // A drag that never moved reorders nothing; a tap activates without a drag end.
  strip_->tabDragStarted("ocr:default");
  strip_->finishDrag("ocr:default");
  EXPECT_TRUE(reordered_.empty());
  EXPECT_EQ(dragEnds_.size(), 2u);
  QTest::mouseClick(strip_->tabWidget("ocr:default"), Qt::LeftButton);
  EXPECT_EQ(activated_, (std::vector<QString>{"ocr:default"}));
  EXPECT_EQ(dragEnds_.size(), 2u);
}

TEST_F(TabStripFixture, OnlyUnpinnedTabsGetACloseBubbleInsideTheStrip) {
  strip_->setHoveredTab("history:default");
  QApplication::processEvents();
  EXPECT_EQ(strip_->hoveredTabId(), QString("history:default"));
  EXPECT_FALSE(strip_->closeBubbleOffset().has_value());

  strip_->resize(120, 33);  // narrower than the tabs
  strip_->setHoveredTab("translation:default");
  QApplication::processEvents();
  ASSERT_TRUE(strip_->closeBubbleOffset().has_value());
  EXPECT_LE(strip_->closeBubbleOffset()->x(), 120 - 16);
  EXPECT_GE(strip_->closeBubbleOffset()->x(), 0);
  const QWidget* bubble = strip_->findChild<QWidget*>("tool-group-tab-close-slot-translation:default");
  ASSERT_NE(bubble, nullptr);
  EXPECT_EQ(bubble->accessibleName(), QStringLiteral("关闭 翻译 标签"));

  // The hovered tab leaves the group: hover and bubble go.
  strip_->setGroup(groupOf({ToolTabRef::primary(Kind::ocr), ToolTabRef::primary(Kind::history, true)}));
  EXPECT_FALSE(strip_->hoveredTabId().has_value());
  EXPECT_FALSE(strip_->closeBubbleOffset().has_value());
}

TEST_F(TabStripFixture, TheActiveTabStaysInViewOfANarrowStrip) {
  const auto inView = [this](const QString& id) {
    const QWidget* tab = strip_->tabWidget(id);
    const int left = tab->mapTo(strip_, QPoint(0, 0)).x();
    return left >= 0 && left + tab->width() <= strip_->width();
  };
  strip_->resize(90, 33);  // about one tab wide
  strip_->setGroup(group_.copyWith({.activeTabId = QString("translation:default")}));
  QApplication::processEvents();
  EXPECT_TRUE(inView("translation:default")) << "the last tab, made active, is scrolled into view";
  strip_->setGroup(group_.copyWith({.activeTabId = QString("history:default")}));
  EXPECT_TRUE(inView("history:default")) << "and the first one, back again";
  strip_->setGroup(group_.copyWith({.activeTabId = QString("translation:default")}));
  strip_->resize(60, 33);
  EXPECT_TRUE(inView("translation:default")) << "a narrower strip keeps it in view";
}

TEST_F(TabStripFixture, TheCloseBubbleLiesInsideItsTab) {
  strip_->setHoveredTab("translation:default");
  QApplication::processEvents();
  const QWidget* bubble = strip_->findChild<QWidget*>("tool-group-tab-close-slot-translation:default");
  ASSERT_NE(bubble, nullptr);
  const QWidget* tab = strip_->tabWidget("translation:default");
  const QRect tabBox(tab->mapTo(strip_, QPoint(0, 0)), tab->size());
  EXPECT_TRUE(tabBox.contains(bubble->geometry())) << "over the tab's corner or beside it";
  EXPECT_EQ(bubble->geometry().center().y(), tabBox.center().y());
}

// A short title ("翻译") keeps its room beside the close bubble: the hovered tab grows by the
// bubble and is back to its width when another tab is hovered.
TEST_F(TabStripFixture, TheHoveredTabGrowsByItsCloseBubbleSoItsTitleStaysWhole) {
  const QWidget* tab = strip_->tabWidget("translation:default");
  const int rest = tab->width();
  strip_->setHoveredTab("translation:default");
  QApplication::processEvents();
  EXPECT_EQ(tab->width(), rest + 16);
  const QWidget* bubble = strip_->findChild<QWidget*>("tool-group-tab-close-slot-translation:default");
  ASSERT_NE(bubble, nullptr);
  EXPECT_GE(bubble->geometry().left() - tab->mapTo(strip_, QPoint(0, 0)).x(), rest - 8) << "the bubble covers the title";
  strip_->setHoveredTab("history:default");
  EXPECT_EQ(tab->width(), rest);
}

// Four shrunk tabs: the hovered "翻译" still shows its whole title beside its bubble, taking the
// room from its neighbours where they have it to give, else lengthening the row, which scrolls so
// that the tab is in view. Its ends never move inwards, so the pointer over it stays on it.
TEST_F(TabStripFixture, AHoveredTabInAShrunkRowKeepsItsWholeTitle) {
  const ToolWindowGroup four = groupOf({ToolTabRef::primary(Kind::annotationEditor), ToolTabRef::primary(Kind::ocr),
                                        ToolTabRef::primary(Kind::translation), ToolTabRef::primary(Kind::aiChat)});
  strip_->setGroup(four);
  const QString id = QStringLiteral("translation:default");
  const double title = QFontMetricsF(appFont(12, 600)).horizontalAdvance(QStringLiteral("翻译"));
  for (const int width : {int(ToolWindowTabStrip::naturalWidthFor(four)) - 40, 150}) {
    SCOPED_TRACE(width);
    strip_->setHoveredTab("ocr:default");
    strip_->resize(width, 33);
    QApplication::processEvents();
    const QWidget* tab = strip_->tabWidget(id);
    const QRect before(tab->mapTo(strip_, QPoint(0, 0)), tab->size());
    strip_->setHoveredTab(id);
    QApplication::processEvents();
    const QRect hovered(tab->mapTo(strip_, QPoint(0, 0)), tab->size());
    EXPECT_GE(hovered.width(), title + 16 + 16) << "the title is elided beside the bubble";
    EXPECT_LE(hovered.left(), before.left());
    EXPECT_GE(hovered.right(), std::min(before.right(), strip_->width() - 1));
    EXPECT_TRUE(hovered.left() >= 0 && hovered.right() < strip_->width()) << hovered.left() << ".." << hovered.right();
    const QWidget* bubble = strip_->findChild<QWidget*>("tool-group-tab-close-slot-" + id);
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(hovered.contains(bubble->geometry()));
    EXPECT_GE(bubble->geometry().left() - hovered.left(), int(title) + 8) << "the bubble covers the title";
  }
  // Where the neighbours have the room to give, nothing scrolls.
  strip_->resize(int(ToolWindowTabStrip::naturalWidthFor(four)) - 20, 33);
  QApplication::processEvents();
  EXPECT_EQ(strip_->tabWidget("annotationEditor:default")->mapTo(strip_, QPoint(0, 0)).x(), 0);
  const QWidget* last = strip_->tabWidget("aiChat:default");
  EXPECT_LT(last->mapTo(strip_, QPoint(last->width(), 0)).x(), strip_->width() + 1);
}

// A strip narrower than the tabs shrinks them alike, so every tab shows whole and a click at a
// tab's middle reaches that tab.
TEST_F(TabStripFixture, ANarrowStripShrinksTheTabsAndEachClickHitsItsOwn) {
  const double natural = ToolWindowTabStrip::naturalWidthFor(group_);
  strip_->resize(int(natural) - 28, 33);  // narrower than the tabs, wider than their least widths
  QApplication::processEvents();
  for (const QString& id : {QStringLiteral("history:default"), QStringLiteral("ocr:default"), QStringLiteral("translation:default")}) {
    const QWidget* tab = strip_->tabWidget(id);
    ASSERT_NE(tab, nullptr);
    const QRect box(tab->mapTo(strip_, QPoint(0, 0)), tab->size());
    EXPECT_TRUE(box.left() >= 0 && box.right() < strip_->width())
        << id.toStdString() << " is cut: " << box.left() << ".." << box.right() << " of " << strip_->width();
    QWidget* hit = strip_->childAt(box.center());
    ASSERT_NE(hit, nullptr);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(strip_, box.center()));
  }
  EXPECT_EQ(activated_, (std::vector<QString>{"history:default", "ocr:default", "translation:default"}));
}

TEST(ToolWindowGroupHeaderTest, TheTabTitleFollowsALiveChangeOfLook) {
  TestWindow window({500, 44}, false);
  const ToolWindowGroup group = groupOf({ToolTabRef::primary(Kind::ocr), ToolTabRef::primary(Kind::history)});
  auto* header = new ToolWindowGroupHeader(group, {}, window.get());
  header->setGeometry(0, 0, 500, 44);
  header->show();
  QApplication::processEvents();
  QWidget* inactive = header->tabStrip()->tabWidget("history:default");
  for (bool dark : {false, true, false}) {
    window.setDark(dark);
    QApplication::processEvents();
    const ToolWindowPalette palette = ToolWindowPalette::of(window.env->theme());
    EXPECT_TRUE(testing::near(testing::pixelAt(inactive, QPoint(3, 15)), QColor::fromRgba(palette.tab)))
        << "the tab's fill is the " << (dark ? "dark" : "light") << " look's";
    // The title's strokes are the only pixels of the tab far from its fill.
    const QImage shot = inactive->grab().toImage();
    double farthest = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        farthest = std::max<double>(farthest, std::abs(shot.pixelColor(x, y).lightnessF() - QColor::fromRgba(palette.tab).lightnessF()));
    EXPECT_GT(farthest, 0.5) << "the title stands out in the " << (dark ? "dark" : "light") << " look";
  }
}

TEST(ToolWindowGroupHeaderTest, EveryButtonShowsItsLabelAsTooltip) {
  TestWindow window({600, 44}, true);
  ToolWindowActionRegistry registry;
  ToolWindowActionRegistryScope::attach(window.get(), &registry);
  ToolWindowActionItem copy;
  copy.id = "copy";
  copy.icon = AppGlyph::copy;
  copy.label = QStringLiteral("复制结果");
  registry.publish("ocr:default", {{copy}});
  auto* header = new ToolWindowGroupHeader(groupOf({ToolTabRef::primary(Kind::ocr)}), {}, window.get());
  header->setGeometry(0, 0, 600, 44);
  header->show();
  QApplication::processEvents();
  const std::vector<std::pair<const char*, QString>> buttons{{"tool-group-move", "移动窗口组"},
                                                             {"tool-window-action-window-pin", "固定工具窗口"},
                                                             {"tool-window-action-copy", "复制结果"},
                                                             {"tool-window-action-minimize", "最小化窗口组"},
                                                             {"tool-window-action-close", "关闭总窗口"}};
  for (const auto& [name, label] : buttons) {
    QWidget* button = header->findChild<QWidget*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->toolTip(), label) << name;
    QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), button->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(button, &help);
    EXPECT_TRUE(QToolTip::isVisible()) << name;
    EXPECT_EQ(QToolTip::text(), label) << name;
    QToolTip::hideText();
  }
}

}  // namespace
}  // namespace app
