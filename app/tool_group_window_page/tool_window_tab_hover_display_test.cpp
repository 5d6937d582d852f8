// The tab strip's hover under the real pointer of the test display: xdotool jumps it in one move,
// as a person's fast flick or a warp does, so no move lands between start and end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTest>

#include "app/shared/widgets/widget_test_support.h"
#include "app/tool_group_window_page/tool_window_tab_strip.h"

namespace app {
namespace {

using Kind = DesktopWindowKind;

void warpTo(QPoint global) {
  QProcess xdotool;
  xdotool.start("xdotool", {"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
  while (!xdotool.waitForFinished(10)) QCoreApplication::processEvents();
  ASSERT_EQ(xdotool.exitCode(), 0);
}

class TabHoverDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<ToolTabRef> tabs{ToolTabRef::primary(Kind::ocr), ToolTabRef::primary(Kind::translation),
                                       ToolTabRef::primary(Kind::aiChat)};
    const ToolWindowGroup group = ToolWindowGroup::single("group-1", tabs.front(), QRectF(0, 0, 600, 400), "DP-1", false)
                                      .copyWith({.tabs = tabs});
    strip_ = new ToolWindowTabStrip(group, {}, window_.get());
    strip_->setGeometry(20, 6, int(ToolWindowTabStrip::naturalWidthFor(group)) + 60, 40);
    strip_->show();
    window_->move(200, 200);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  QWidget* tab(const QString& id) const { return strip_->tabWidget(id + ":default"); }
  QWidget* bubble() const { return strip_->findChild<QWidget*>(QStringLiteral("tool-group-tab-close-slot-aiChat:default")); }
  // The pointer on the last tab, from outside the window, with its close bubble shown. That tab
  // grows into the free room on its right: the tabs and gaps left of it stay where they are.
  void hoverLastTab() {
    warpTo(window_->mapToGlobal(QPoint(window_->width() + 40, window_->height() + 40)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !strip_->hoveredTabId(); }, 3000));
    warpTo(tab("aiChat")->mapToGlobal(tab("aiChat")->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bubble() && bubble()->isVisible(); }, 3000));
  }

  app::testing::TestWindow window_{{600, 60}};
  ToolWindowTabStrip* strip_ = nullptr;
};

// From the hovered tab in one jump: onto the tab before it, onto the gap between them, onto its
// own close bubble and from there onto the gap. The hover is where the pointer is.
TEST_F(TabHoverDisplayTest, OneJumpMovesTheHoverWhereThePointerLands) {
  hoverLastTab();
  warpTo(tab("translation")->mapToGlobal(tab("translation")->rect().center()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return strip_->hoveredTabId() == QStringLiteral("translation:default"); }, 3000));

  hoverLastTab();
  const QPoint gap = tab("aiChat")->mapToGlobal(QPoint(-4, tab("aiChat")->height() / 2));
  ASSERT_EQ(QApplication::widgetAt(gap), tab("aiChat")->parentWidget()) << "not a gap of the row";
  warpTo(gap);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !strip_->hoveredTabId(); }, 3000))
      << "the pointer on the gap left " << strip_->hoveredTabId().value_or("").toStdString() << " hovered";

  hoverLastTab();
  QWidget* shown = bubble();
  warpTo(shown->mapToGlobal(shown->rect().center()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown->underMouse(); }, 3000));
  EXPECT_EQ(strip_->hoveredTabId(), QStringLiteral("aiChat:default")) << "the bubble's own tab lost the hover";
  EXPECT_EQ(bubble(), shown);
  warpTo(gap);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !strip_->hoveredTabId(); }, 3000)) << "off the bubble the hover stayed";
}

}  // namespace
}  // namespace app
