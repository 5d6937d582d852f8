// The action bar's widths and overflow and its registry's notices, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/shared/widgets/tool_window/tool_window_action_bar.h"
#include "app/shared/widgets/widget_test_support.h"

namespace app {
namespace {

using app::testing::TestWindow;

ToolWindowActionItem icon(const char* id) {
  ToolWindowActionItem item;
  item.id = id;
  item.icon = AppGlyph::copy;
  item.iconName = "copy";
  item.label = id;
  return item;
}

TEST(ToolWindowActionBarTest, WidthsAndTheLastEntriesStayInView) {
  ToolWindowActionItem separator;
  separator.separator = true;
  separator.id = "sep";
  ToolWindowActionItem text;
  text.text = "12";
  EXPECT_DOUBLE_EQ(ToolWindowActionBar::widthFor({separator, icon("a"), icon("b")}), 77);
  EXPECT_DOUBLE_EQ(ToolWindowActionBar::widthFor({text, separator}), 47);

  TestWindow window({200, 40}, true);
  int pressed = 0;
  ToolWindowActionItem first = icon("first");
  first.onPressed = [&] { ++pressed; };
  ToolWindowActionItem disabled = icon("off");
  disabled.enabled = false;
  disabled.onPressed = [&] { ++pressed; };
  auto* bar = new ToolWindowActionBar({first, icon("mid"), disabled}, window.get());
  bar->setGeometry(0, 0, 68, 32);  // room for two of the three
  bar->show();
  QApplication::processEvents();
  QWidget* last = bar->findChild<QWidget*>("tool-window-action-off");
  EXPECT_EQ(last->mapTo(bar, QPoint(0, 0)).x(), 34);
  EXPECT_LT(bar->findChild<QWidget*>("tool-window-action-first")->mapTo(bar, QPoint(0, 0)).x(), 0);
  EXPECT_EQ(last->accessibleName(), QStringLiteral("off"));
  QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(17, 15));
  EXPECT_EQ(pressed, 0) << "a disabled entry ignores clicks";
}

TEST(ToolWindowActionRegistryTest, OnlyALookChangeNotifies) {
  ToolWindowActionRegistry registry;
  int notices = 0;
  QObject::connect(&registry, &ToolWindowActionRegistry::changed, [&] { ++notices; });
  ToolWindowActionItem item = icon("copy");
  registry.publish("ocr:default", {{item}});
  EXPECT_EQ(notices, 1);
  item.onPressed = [] {};
  registry.publish("ocr:default", {{item}});
  EXPECT_EQ(notices, 1) << "a new action alone";
  EXPECT_TRUE(registry.modelFor("ocr:default")->items[0].onPressed) << "the newest model is kept";
  const auto changes = std::vector<std::function<void(ToolWindowActionItem&)>>{
      [](ToolWindowActionItem& i) { i.tooltip = "tip"; }, [](ToolWindowActionItem& i) { i.color = QColor(Qt::red); },
      [](ToolWindowActionItem& i) { i.selected = true; }, [](ToolWindowActionItem& i) { i.enabled = false; }};
  for (const auto& change : changes) {
    change(item);
    registry.publish("ocr:default", {{item}});
  }
  EXPECT_EQ(notices, 5);
  EXPECT_EQ(item.visualKey(), QStringLiteral("copy:copy:null:copy:tip:%1:true:false:false").arg(QColor(Qt::red).rgba()));
}

}  // namespace
}  // namespace app
