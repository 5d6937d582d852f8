#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/shared/widgets/app_check_box.h"
#include "app/shared/widgets/app_switch.h"
#include "app/shared/widgets/app_visibility_toggle.h"
#include "app/shared/widgets/back_bar.h"
#include "app/shared/widgets/segmented_tabs.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/settings_page_shell.h"
#include "app/shared/widgets/settings_row.h"
#include "app/shared/widgets/settings_section.h"
#include "app/shared/widgets/wrap_layout.h"
#include "app/shared/widgets/settings_status_badge.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/theme_primary_button.h"
#include "app/shared/widgets/widget_test_support.h"

namespace app {
namespace {

class SettingsControlsTest : public ::testing::Test {
 protected:
  SettingsControlsTest() : panel(new QWidget(window.get())) {
    panel->setGeometry(100, 100, 600, 400);
    panel->show();
  }
  QColor pixel(QWidget* w, QPoint at) { return testing::pixelAt(w, at); }

  testing::TestWindow window;
  QWidget* panel;
};

TEST_F(SettingsControlsTest, SwitchAsksForTheOppositeValueAndShowsWhatItIsGiven) {
  QList<bool> asked;
  auto* on = new AppSwitch(true, [&](bool v) { asked << v; }, panel);
  on->show();
  QTest::mouseClick(on, Qt::LeftButton);
  EXPECT_EQ(asked, QList<bool>{false});
  EXPECT_TRUE(on->value());  // the owner decides
  const ThemeControls controls = controlsOf(on);
  EXPECT_TRUE(testing::near(pixel(on, {6, 12}), QColor::fromRgba(controls.accent), 4));
  EXPECT_TRUE(testing::near(pixel(on, {32, 12}), QColor::fromRgba(controls.knob), 4));  // knob at the right

  on->setValue(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return on->position() == 0; }, 1000));
  EXPECT_TRUE(testing::near(pixel(on, {38, 12}), QColor::fromRgba(controls.off), 4));
  EXPECT_TRUE(testing::near(pixel(on, {12, 12}), QColor::fromRgba(controls.knob), 4));
}

// The check box is drawn in the look: the card colour inside when off, the brand colour with a
// white tick when on, in the light and the dark look; a click anywhere on it toggles it.
TEST_F(SettingsControlsTest, CheckBoxShowsItsStateInTheLooksColours) {
  auto* box = new AppCheckBox(panel);
  box->show();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    window.setDark(dark);
    const AppColorsScheme& c = colorsOf(box);
    box->setChecked(false);
    const QPoint centre(10, box->height() / 2);
    EXPECT_TRUE(testing::near(pixel(box, centre), QColor::fromRgba(c.bg.card), 4)) << pixel(box, centre).name().toStdString();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 1, box->height() / 2));
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(testing::near(pixel(box, QPoint(5, box->height() / 2 - 4)), QColor::fromRgba(c.brand.primary), 4));
  }
}

TEST_F(SettingsControlsTest, ASwitchWithoutCallbackIsFadedAndStays) {
  auto* fixed = new AppSwitch(true, {}, panel);
  fixed->show();
  QTest::mouseClick(fixed, Qt::LeftButton);
  EXPECT_TRUE(fixed->value());
  EXPECT_FALSE(fixed->isEnabledSwitch());
  const ThemeControls controls = controlsOf(fixed);
  EXPECT_EQ(fixed->trackColor(), QColor::fromRgba(withAlpha(controls.off, 0.5)));
}

TEST_F(SettingsControlsTest, SegmentsReportEveryClickAndHighlightTheSelected) {
  QStringList changes;
  auto* tabs = new SegmentedTabs({.items = {{"a", "通用"}, {"b", "快捷键", AppGlyph::settings}, {"c", "外观"}},
                                  .selected = "b",
                                  .onChanged = [&](const QString& v) { changes << v; },
                                  .padding = QMargins(8, 8, 8, 8),
                                  .gap = 8,
                                  .iconSize = 18,
                                  .fontSize = 13},
                                 panel);
  tabs->resize(tabs->sizeHint());
  tabs->show();
  const QList<QRectF> rects = tabs->tabRects();
  ASSERT_EQ(rects.size(), 3);
  EXPECT_DOUBLE_EQ(rects[1].left() - rects[0].right(), 8);
  EXPECT_DOUBLE_EQ(rects[0].left(), 8);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, rects[1].center().toPoint());  // already selected
  QTest::mouseClick(tabs, Qt::LeftButton, {}, rects[2].center().toPoint());
  EXPECT_EQ(changes, (QStringList{"b", "c"}));
  const AppColorsScheme& colors = colorsOf(tabs);
  EXPECT_EQ(tabs->labelColor(1), QColor::fromRgba(colors.brand.primary));
  EXPECT_EQ(tabs->labelColor(0), QColor::fromRgba(colors.text.secondary));
}

TEST_F(SettingsControlsTest, ExpandedSegmentsShareTheWidth) {
  auto* tabs = new SegmentedTabs(
      {.items = {{"a", "一"}, {"b", "二二二二二"}}, .selected = "a", .onChanged = [](const QString&) {}, .expand = true},
      panel);
  tabs->setGeometry(0, 0, 300, tabs->sizeHint().height());
  const QList<QRectF> rects = tabs->tabRects();
  EXPECT_DOUBLE_EQ(rects[0].width(), 150);
  EXPECT_DOUBLE_EQ(rects[1].width(), 150);
}

struct ActionCase {
  const char* name;
  SettingsActionVariant variant;
  bool hasCallback;
  std::optional<bool> enabled;
  bool runs;
  double opacity;
};

TEST_F(SettingsControlsTest, ActionButtonEnablingAndOpacity) {
  const ActionCase cases[] = {
      {"callback only", SettingsActionVariant::secondary, true, std::nullopt, true, 1.0},
      {"callback but disabled", SettingsActionVariant::secondary, true, false, false, 0.55},
      {"enabled without callback", SettingsActionVariant::secondary, false, true, false, 1.0},
      {"nothing", SettingsActionVariant::danger, false, std::nullopt, false, 0.55},
      {"disabled update", SettingsActionVariant::update, true, false, false, 0.55},
  };
  for (const ActionCase& c : cases) {
    int runs = 0;
    auto* button = new SettingsActionButton(
        {.label = "检查更新", .onPressed = c.hasCallback ? std::function<void()>([&] { ++runs; }) : nullptr,
         .variant = c.variant, .enabled = c.enabled},
        panel);
    button->show();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs > 0, c.runs) << c.name;
    EXPECT_DOUBLE_EQ(button->contentOpacity(), c.opacity) << c.name;
    EXPECT_GE(button->width(), 76) << c.name;
    EXPECT_EQ(button->height(), 36) << c.name;
    delete button;
  }
}

TEST_F(SettingsControlsTest, DisabledDangerKeepsItsRedAndDisabledUpdateLooksSecondary) {
  const AppColorsScheme& colors = colorsOf(panel);
  auto* danger = new SettingsActionButton({.label = "删除", .variant = SettingsActionVariant::danger}, panel);
  auto* update = new SettingsActionButton({.label = "更新", .variant = SettingsActionVariant::update}, panel);
  danger->move(0, 0);
  update->move(0, 50);
  danger->show();
  update->show();
  // 55 % of the red over the page: still clearly red.
  const QColor red = pixel(danger, {danger->width() - 4, 30});
  EXPECT_GT(red.red(), red.green() + 60);
  const QColor muted = pixel(window.get(), update->mapTo(window.get(), QPoint(4, 18)));
  const QColor expected = QColor::fromRgba(compositeOver(withAlpha(colors.bg.muted, 0.55), colors.bg.page));
  EXPECT_TRUE(testing::near(muted, expected, 6));
}

TEST_F(SettingsControlsTest, PrimaryActionUsesTheGradientButton) {
  int runs = 0;
  auto* button = new SettingsActionButton(
      {.label = "保存", .onPressed = [&] { ++runs; }, .variant = SettingsActionVariant::primary, .height = 44}, panel);
  button->show();
  ASSERT_NE(button->primaryButton(), nullptr);
  EXPECT_EQ(button->primaryButton()->params().borderRadius, 8);
  EXPECT_EQ(button->height(), 44);
  QTest::mouseClick(button->primaryButton(), Qt::LeftButton);
  EXPECT_EQ(runs, 1);
}

TEST_F(SettingsControlsTest, StatusBadgeColoursByKind) {
  const AppColorsScheme& c = colorsOf(panel);
  const std::pair<SettingsStatusKind, std::pair<QRgb, QRgb>> cases[] = {
      {SettingsStatusKind::current, {c.nav.selectedBackground, c.brand.primary}},
      {SettingsStatusKind::ready, {c.brand.successSoft, c.brand.successText}},
      {SettingsStatusKind::downloading, {c.brand.infoSoft, c.brand.infoText}},
      {SettingsStatusKind::failed, {c.brand.dangerSoft, c.brand.danger}},
      {SettingsStatusKind::neutral, {c.bg.muted, c.text.secondary}}};
  for (const auto& [kind, expected] : cases) {
    SettingsStatusBadge badge("当前", kind, std::nullopt, panel);
    EXPECT_EQ(badge.colors().first, QColor::fromRgba(expected.first));
    EXPECT_EQ(badge.colors().second, QColor::fromRgba(expected.second));
  }
  SettingsStatusBadge wide("就绪", SettingsStatusKind::ready, 80, panel);
  EXPECT_EQ(wide.sizeHint().width(), 80);
}

TEST_F(SettingsControlsTest, RowWithoutSubtitleCentresTheTitleAgainstTheControl) {
  auto* trailing = new AppSwitch(false, [](bool) {});
  auto* row = new SettingsRow({.title = "开机启动", .showDivider = true}, trailing, panel);
  row->setGeometry(0, 0, 400, row->sizeHint().height());
  row->show();
  QApplication::processEvents();
  EXPECT_FALSE(row->subtitleText()->isVisible());
  EXPECT_NEAR(row->titleText()->geometry().center().y(), trailing->geometry().center().y(), 1);
  EXPECT_EQ(trailing->geometry().right(), 399);
  EXPECT_EQ(row->height(), 12 + 24 + 12 + 1);
  EXPECT_TRUE(testing::near(pixel(row, {200, row->height() - 1}), QColor::fromRgba(colorsOf(row).bg.muted), 3));

  auto* withIcon = new SettingsRow({.title = "截图", .subtitle = "保存位置", .icon = AppGlyph::image}, nullptr, panel);
  withIcon->setGeometry(0, 60, 400, withIcon->sizeHint().height());
  withIcon->show();
  QApplication::processEvents();
  EXPECT_TRUE(withIcon->subtitleText()->isVisible());
  ASSERT_NE(withIcon->iconTile(), nullptr);
  EXPECT_EQ(withIcon->titleText()->x(), 36 + 12);
  EXPECT_EQ(withIcon->subtitleText()->y() - withIcon->titleText()->geometry().bottom() - 1, 2);
}

TEST_F(SettingsControlsTest, ModuleWrapsEachItemInACardSixteenApart) {
  auto* module = new SettingsModule({new QLabel("a"), new QLabel("b"), new QLabel("c")}, panel);
  module->setGeometry(0, 0, 400, module->sizeHint().height());
  module->show();
  QApplication::processEvents();
  const QList<SettingsSection*> sections = module->sections();
  ASSERT_EQ(sections.size(), 3);
  EXPECT_EQ(sections[1]->y() - sections[0]->geometry().bottom() - 1, 16);
  EXPECT_EQ(sections[2]->y() - sections[1]->geometry().bottom() - 1, 16);
  EXPECT_EQ(sections[2]->geometry().bottom(), module->height() - 1);
  const AppColorsScheme& colors = colorsOf(module);
  EXPECT_TRUE(testing::near(pixel(sections[0], {0, 20}), QColor::fromRgba(colors.divider.normal), 40));
  EXPECT_TRUE(testing::near(pixel(sections[0], {8, 20}), QColor::fromRgba(colors.bg.card), 2));
}

TEST_F(SettingsControlsTest, BackBarWithoutCallbackGoesHome) {
  QStringList routes;
  window.env->setNavigator([&](const QString& path) { routes << path; });
  auto* bar = new BackBar("外观", {}, nullptr, panel);
  bar->setGeometry(0, 0, 400, 44);
  bar->show();
  QTest::mouseClick(bar->backButton(), Qt::LeftButton);
  EXPECT_EQ(routes, QStringList{"/"});

  int backs = 0;
  auto* own = new BackBar("外观", [&] { ++backs; }, nullptr, panel);
  own->show();
  QTest::mouseClick(own->backButton(), Qt::LeftButton);
  EXPECT_EQ(backs, 1);
  EXPECT_EQ(routes.size(), 1);
}

TEST_F(SettingsControlsTest, PageShellPadsItsHeaderAndList) {
  auto* section = new SettingsSection({new QLabel("x")});
  auto* shell = new SettingsPageShell("通用", {section}, [] {}, nullptr, panel);
  shell->setGeometry(0, 0, 480, 400);
  shell->show();
  QApplication::processEvents();
  EXPECT_EQ(shell->backBar()->mapTo(shell, QPoint(0, 0)), QPoint(16, 16));
  EXPECT_EQ(shell->backBar()->width(), 480 - 32);
  EXPECT_EQ(section->mapTo(shell, QPoint(0, 0)), QPoint(16, 16 + 44 + 8));
  EXPECT_EQ(section->width(), 480 - 32);
}

TEST_F(SettingsControlsTest, VisibilityToggleShowsItsStateAndAsksToFlip) {
  int toggles = 0;
  auto* toggle = new AppVisibilityToggle(false, [&] { ++toggles; }, panel);
  toggle->show();
  const AppColorsScheme& colors = colorsOf(toggle);
  EXPECT_EQ(toggle->iconColor(), QColor::fromRgba(colors.text.hint));
  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_EQ(toggles, 1);
  EXPECT_FALSE(toggle->revealed());
  toggle->setRevealed(true);
  EXPECT_EQ(toggle->iconColor(), QColor::fromRgba(colors.border.focus));
}

TEST(WrapLayoutTest, StartsANewLineWhereTheNextItemWouldPassTheEdge) {
  testing::testApp();
  QWidget box;
  auto* flow = new WrapLayout(2, 4, &box);
  QList<QWidget*> items;
  for (int i = 0; i < 7; ++i) {
    auto* item = new QWidget;
    item->setFixedSize(32, 32);
    flow->addWidget(item);
    items << item;
  }
  struct Case {
    int width, perLine, height;
  };
  for (const Case& c : {Case{100, 3, 3 * 32 + 2 * 4}, Case{99, 2, 4 * 32 + 3 * 4}, Case{500, 7, 32}, Case{10, 1, 7 * 32 + 6 * 4}}) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(flow->heightForWidth(c.width), c.height);
    flow->setGeometry(QRect(0, 0, c.width, c.height));
    for (int i = 0; i < items.size(); ++i)
      EXPECT_EQ(items[i]->geometry().topLeft(), QPoint((i % c.perLine) * 34, (i / c.perLine) * 36));
  }
  EXPECT_EQ(flow->minimumSize(), QSize(32, 32));
  EXPECT_EQ(flow->sizeHint(), QSize(7 * 32 + 6 * 2, 32));
}

}  // namespace
}  // namespace app
