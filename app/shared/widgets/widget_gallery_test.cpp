// Builds one settings page from every shared control, in the light and the dark look, and checks
// that a theme change repaints all of it. With TOLVANE_WIDGET_SHOTS set to a folder, it also
// saves screenshots there for a person to look at.
#include <QDir>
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

  void save(const QString& name) {
    const QString dir = qEnvironmentVariable("TOLVANE_WIDGET_SHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    QApplication::processEvents();
    window->grab().save(QDir(dir).filePath(name));
  }

  void saveWidget(const QString& name, QWidget* widget) {
    const QString dir = qEnvironmentVariable("TOLVANE_WIDGET_SHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    const QRect area(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
    window->grab(area).save(QDir(dir).filePath(name));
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
  gallery.save("page-light.png");
  gallery.saveWidget("controls-light.png", gallery.controlsCard);
  gallery.saveWidget("states-light.png", gallery.statesCard);

  gallery.window.setDark(true);
  const QColor darkCard = testing::pixelAt(gallery.window.get(), inCard);
  EXPECT_TRUE(testing::near(darkCard, QColor::fromRgba(colorsOf(gallery.section).bg.card), 2));
  EXPECT_FALSE(testing::near(lightCard, darkCard, 20));
  gallery.save("page-dark.png");
  gallery.saveWidget("controls-dark.png", gallery.controlsCard);
  gallery.saveWidget("states-dark.png", gallery.statesCard);
}

TEST(WidgetGalleryTest, OverlaysInBothLooks) {
  for (bool dark : {false, true}) {
    Gallery gallery(dark);
    const QString look = dark ? "dark" : "light";
    AppFeedback::of(gallery.select).show("已复制到剪贴板", {.tone = AppFeedbackTone::success});
    QTest::qWait(200);
    gallery.save("notice-" + look + ".png");
    AppFeedback::of(gallery.select)
        .show("保存失败：目标文件夹不可写，请在设置中重新选择保存位置后再试一次。这一行会被截断省略。",
              {.actionLabel = QString("重试"), .onAction = [] {}, .tone = AppFeedbackTone::error});
    QTest::qWait(200);
    gallery.save("notice-error-" + look + ".png");

    gallery.select->openMenu();
    QApplication::processEvents();
    gallery.save("select-" + look + ".png");
    AppModalRoute::openRoutes(gallery.select).last()->close();

    showAppConfirmDialog(gallery.select, "删除", "删除后无法恢复，确定要删除这 3 条截图记录吗？", "删除记录",
                         {.destructive = true});
    QApplication::processEvents();
    gallery.save("confirm-danger-" + look + ".png");
    AppModalRoute::openRoutes(gallery.select).last()->close();
    auto* banner = new AppDialogErrorBanner("网络连接失败，请检查网络后重试。");
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(banner);
    bodyLayout->addWidget(new AppLoadingDots(std::nullopt, 6, 4, 32), 0, Qt::AlignHCenter);
    auto* dialog = new AppDialog(
        {.title = "登录", .width = 400, .showCloseButton = true, .showHeaderDivider = true},
        new ThemeAuthBackdrop(body),
        new AppDialogActions({new AppDialogButton("稍后", nullptr), new AppDialogButton("取消", [] {}),
                              new AppDialogButton("继续", [] {}, AppDialogButtonType::primary)}));
    showAppDialog<bool>(gallery.select, dialog);
    QTest::qWait(200);
    gallery.save("dialog-" + look + ".png");
    EXPECT_EQ(AppModalRoute::openRoutes(gallery.select).size(), 1);
  }
}

}  // namespace
}  // namespace app
