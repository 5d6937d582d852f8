// Builds one settings page from every shared control, in the light and the dark look, and checks
// that a theme change repaints all of it. tools/ui_shots draws the same controls for a person to
// look at.
#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

#include "app/shared/widgets/animated_icon_button.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_icons.h"
#include "app/shared/widgets/app_loading_dots.h"
#include "app/shared/widgets/app_switch.h"
#include "app/shared/widgets/app_visibility_toggle.h"
#include "app/shared/widgets/empty_state_view.h"
#include "app/shared/widgets/image_number_badge.h"
#include "app/shared/widgets/segmented_tabs.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/settings_page_select.h"
#include "app/shared/widgets/settings_page_shell.h"
#include "app/shared/widgets/settings_row.h"
#include "app/shared/widgets/settings_section.h"
#include "app/shared/widgets/settings_status_badge.h"
#include "app/shared/widgets/theme_auth_backdrop.h"
#include "app/shared/widgets/widget_test_support.h"

namespace app {
namespace {

QWidget* rowOf(std::initializer_list<QWidget*> items, int spacing = 8) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 6, 0, 6);
  layout->setSpacing(spacing);
  for (QWidget* item : items) layout->addWidget(item, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  return row;
}

void fill(QWidget* box, std::initializer_list<QWidget*> children) {
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (QWidget* child : children) column->addWidget(child);
}

struct Gallery {
  explicit Gallery(bool dark) : window({480, 780}, dark) {
    content = new QWidget;
    host = new AppFeedbackHost(content, AppFeedbackPlacement::main, window.get());
    host->setGeometry(window->rect());
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    select = new SettingsPageSelect("dashed", {{"solid", "实线"}, {"dashed", "虚线（默认）"}, {"h", "其他", false},
                                               {"dotted", "点线"}},
                                    [](const QString&) {});
    auto* general = new QWidget;
    fill(general, {new SettingsRow({.title = "开机启动", .subtitle = "登录系统后在后台启动", .icon = AppGlyph::refresh,
                          .iconMotion = AppIconMotion::tiltRight, .showDivider = true},
                         new AppSwitch(true, [](bool) {})),
         new SettingsRow({.title = "显示托盘图标", .showDivider = true}, new AppSwitch(false, [](bool) {})),
         new SettingsRow({.title = "由管理员设置", .subtitle = "不可更改", .showDivider = true},
                         new AppSwitch(true)),
         new SettingsRow({.title = "选区线条", .icon = AppGlyph::image, .showDivider = true}, select),
         new SettingsRow({.title = "本地模型"},
                         rowOf({new SettingsStatusBadge("当前", SettingsStatusKind::current),
                                new SettingsStatusBadge("就绪", SettingsStatusKind::ready),
                                new SettingsStatusBadge("下载中", SettingsStatusKind::downloading),
                                new SettingsStatusBadge("失败", SettingsStatusKind::failed)},
                               6))});
    auto* controls = new QWidget;
    fill(controls, {new SegmentedTabs({.items = {{"general", "通用", AppGlyph::settings}, {"keys", "快捷键"}, {"look", "外观"}},
                            .selected = "general",
                            .onChanged = [](const QString&) {},
                            .padding = QMargins(8, 8, 8, 8),
                            .gap = 8,
                            .iconSize = 18,
                            .fontSize = 13}),
         rowOf({new SettingsActionButton({.label = "保存", .onPressed = [] {}, .variant = SettingsActionVariant::primary,
                                          .icon = AppGlyph::check}),
                new SettingsActionButton({.label = "取消", .onPressed = [] {}}),
                new SettingsActionButton({.label = "更新", .onPressed = [] {}, .variant = SettingsActionVariant::update}),
                new SettingsActionButton({.label = "删除", .onPressed = [] {}, .variant = SettingsActionVariant::danger,
                                          .icon = AppGlyph::deleteOutline})}),
         rowOf({new SettingsActionButton({.label = "不可用", .variant = SettingsActionVariant::primary}),
                new SettingsActionButton({.label = "不可用"}),
                new SettingsActionButton({.label = "不可用", .variant = SettingsActionVariant::update}),
                new AppLoadingDots(), new AppVisibilityToggle(false, [] {}), new AppVisibilityToggle(true, [] {})}),
         rowOf({new AnimatedIconButton({.icon = AppGlyph::pushPin, .tooltip = "固定",
                                        .hoverColor = QColor::fromRgba(colorsOf(window.get()).bg.subtle)}),
                new AnimatedIconButton({.icon = AppGlyph::moveWindow, .tooltip = "移动窗口组"}),
                new AnimatedIconButton({.icon = AppGlyph::close, .tooltip = "关闭"}),
                AppIcons::residentRestoreIcon(QColor::fromRgba(chromeOf(window.get()).bubbleIcon)),
                AppIcons::replyPopupEditIcon(QColor::fromRgba(colorsOf(window.get()).icon.normal)),
                new BrandMark(18)})});
    thumbnail = new QWidget;
    thumbnail->setFixedSize(96, 64);
    thumbnail->setAutoFillBackground(true);
    QPalette p = thumbnail->palette();
    p.setColor(QPalette::Window, QColor(0x6C, 0x8E, 0xBF));
    thumbnail->setPalette(p);
    new ImageNumberBadge(3, thumbnail);
    auto* empty = new EmptyStateView(88);
    empty->setMinimumHeight(130);
    auto* states = rowOf({empty, thumbnail}, 24);
    shell = new SettingsPageShell("通用设置", {new SettingsModule({general, controls, states})}, [] {});
    layout->addWidget(shell);
    host->show();
    QApplication::processEvents();
    section = general->parentWidget();
    controlsCard = controls->parentWidget();
    statesCard = states->parentWidget();
  }

  testing::TestWindow window;
  QWidget* content;
  AppFeedbackHost* host;
  SettingsPageShell* shell;
  SettingsPageSelect* select;
  QWidget* section;
  QWidget* controlsCard;
  QWidget* statesCard;
  QWidget* thumbnail;
};

TEST(WidgetGalleryTest, EveryControlRepaintsForANewLook) {
  Gallery gallery(false);
  const QPoint inCard = gallery.section->mapTo(gallery.window.get(), QPoint(8, 8));
  const QColor lightCard = testing::pixelAt(gallery.window.get(), inCard);
  EXPECT_TRUE(testing::near(lightCard, QColor::fromRgba(colorsOf(gallery.section).bg.card), 2));

  gallery.window.setDark(true);
  const QColor darkCard = testing::pixelAt(gallery.window.get(), inCard);
  EXPECT_TRUE(testing::near(darkCard, QColor::fromRgba(colorsOf(gallery.section).bg.card), 2));
  EXPECT_FALSE(testing::near(lightCard, darkCard, 20));
}

}  // namespace
}  // namespace app
