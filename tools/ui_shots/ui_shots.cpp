// Draws the settings screens and the shared controls into PNG files for a person to look at:
//   tolvane_ui_shots OUTPUT_FOLDER
// Each screen is built as the app builds it, in a window of the main window's sizes, on Qt's
// offscreen platform unless another is asked for.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

#include "app/app/router/pending_page.h"
#include "app/core/foundation/theme/theme_messages.h"
#include "app/core/foundation/theme/theme_registry.h"
#include "app/shared/widgets/tool_window/tool_window_action_registry.h"
#include "app/shared/theme/secondary_theme_builder.h"
#include "app/tool_group_window_page/tool_group_window_page.h"
#include "app/core/tool_windows/coordinator/tool_window_appearance_messages.h"
#include "app/features/settings/appearance_settings_page.h"
#include "app/features/settings/capture_selection_style_dialog.h"
#include "app/features/settings/general_settings_page.h"
#include "app/features/settings/page_test_support.h"
#include "app/features/settings/percentage_input_dialog.h"
#include "app/features/settings/screenshot_bubble_appearance_dialog.h"
#include "app/features/settings/screenshot_bubble_config_dialog.h"
#include "app/features/settings/settings_menu_page.h"
#include "app/features/settings/shortcut_settings_page.h"
#include "app/features/settings/theme_card.h"
#include "app/features/settings/tool_window_appearance_setting.h"
#include "app/features/ocr/ocr_controller.h"
#include "app/features/ocr/ocr_test_gateway.h"
#include "app/features/ocr/ocr_window_page.h"
#include "app/shared/theme/qt_app_theme.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/artwork.h"
#include "app/shared/widgets/settings_page_select.h"
#include "app/shared/widgets/theme_auth_backdrop.h"
#include "app/shell/app_shell.h"
#include "platform/plugins/window_manager/window_manager.h"
#include "tools/ui_shots/account_shots.h"
#include "tools/ui_shots/ai_settings_shots.h"
#include "tools/ui_shots/ai_chat_shots.h"
#include "tools/ui_shots/ai_reply_edit_shots.h"
#include "tools/ui_shots/model_settings_shots.h"
#include "tools/ui_shots/annotation_editor_shots.h"
#include "tools/ui_shots/text_picture.h"
#include "tools/ui_shots/translation_shots.h"

namespace app {
namespace {

using testing::ControllerFixture;
using testing::PageWindow;

class Shots {
 public:
  explicit Shots(QString folder) : folder_(std::move(folder)) { QDir().mkpath(folder_); }

  void save(QWidget* window, const QString& name) {
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    QTest::qWait(350);  // reveals and fades settle
    write(window->grab().toImage(), name);
  }
  void saveArea(QWidget* window, QWidget* part, const QString& name) {
    QApplication::processEvents();
    write(window->grab(QRect(part->mapTo(window, QPoint(0, 0)), part->size())).toImage(), name);
  }
  void write(const QImage& image, const QString& name) {
    const QString file = QDir(folder_).filePath(name);
    if (image.save(file)) std::printf("%s\n", qPrintable(file));
    else std::fprintf(stderr, "tolvane_ui_shots: cannot write %s\n", qPrintable(file));
  }

 private:
  QString folder_;
};

QString look(bool dark) { return dark ? QStringLiteral("dark") : QStringLiteral("light"); }

// The page in a window of the main window's size, in the window's Qt look as the app sets it.
std::unique_ptr<PageWindow> pageWindow(QWidget* page, QSize size, bool dark) {
  auto window = std::make_unique<PageWindow>(page, size, dark);
  applyQtTheme(window->window.get(), window->window.env->theme());
  PageWindow::settle();
  return window;
}

void closeAll(QWidget* window) {
  for (AppModalRoute* route : AppModalRoute::openRoutes(window)) route->close();
  PageWindow::settle();
}

void captureStyleEditor(Shots& shots) {
  for (int width : {480, 560}) {
    for (bool dark : {false, true}) {
      ControllerFixture fixture;
      auto window = pageWindow(new QWidget, {width, 780}, dark);
      auto* editor = new CaptureSelectionStyleDialog(CaptureSelectionStyle().copyWith({.strokeWidth = 2.0}),
                                                     {{}, {}, &fixture.prefs});
      showAppDialog<CaptureSelectionStyle>(window->window.get(), CaptureSelectionStyleDialog::inFrame(editor));
      const QString name = QStringLiteral("capture-style-%1-%2").arg(width).arg(look(dark));
      shots.save(window->window.get(), name + ".png");
      editor->transparencySelect()->openMenu();
      shots.save(window->window.get(), name + "-menu.png");
      closeAll(window->window.get());
    }
  }
}

void placeholderPage(Shots& shots) {
  for (bool dark : {false, true}) {
    auto window = pageWindow(new PendingPage(QStringLiteral("本地模型")), {480, 600}, dark);
    shots.save(window->window.get(), "placeholder-" + look(dark) + ".png");
    const PageUnavailableReason missing{QStringLiteral("模型文件夹不可用"),
                                        QStringLiteral("模型文件夹“/media/usb/models”无法保存模型，本地模型无法下载和运行。"
                                                       "请选择一个用于保存模型的文件夹。"),
                                        QStringLiteral("选择模型文件夹"), [](QWidget*) {}};
    auto reason = pageWindow(new PendingPage(QStringLiteral("本地模型"), missing), {480, 600}, dark);
    shots.save(reason->window.get(), "placeholder-reason-" + look(dark) + ".png");
  }
}

void appearancePage(Shots& shots) {
  for (bool dark : {false, true}) {
    ControllerFixture fixture;
    common::waitForTask(fixture.controller.setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light));
    common::waitForTask(fixture.controller.setToolWindowTransparencyEnabled(true));
    common::waitForTask(fixture.controller.setToolWindowOpacity(0.85));
    auto* page = new AppearanceSettingsPage(fixture.controller, {});
    auto window = pageWindow(page, {480, 780}, dark);
    shots.save(window->window.get(), "appearance-" + look(dark) + ".png");
    shots.saveArea(window->window.get(), page->themeGrid(), "theme-cards-" + look(dark) + ".png");
    showCustomToolWindowOpacityDialog(page, 0.85);
    shots.save(window->window.get(), "percentage-dialog-" + look(dark) + ".png");
    closeAll(window->window.get());
    showCaptureSelectionOpacityDialog(page, 0.3);
    shots.save(window->window.get(), "percentage-dialog-transparency-" + look(dark) + ".png");
    closeAll(window->window.get());
    showAppConfirmDialog(page, "删除", "删除后无法恢复，确定要删除这 3 条截图记录吗？", "删除记录", {.destructive = true});
    shots.save(window->window.get(), "confirm-danger-" + look(dark) + ".png");
    closeAll(window->window.get());
    AppFeedback::of(page).show("已复制到剪贴板", {.tone = AppFeedbackTone::success});
    shots.save(window->window.get(), "notice-" + look(dark) + ".png");
  }
}

void otherPages(Shots& shots) {
  for (bool dark : {false, true}) {
    {
      // The menu in the shell, under the window's own title bar.
      auto* frame = new QWidget;
      auto window = pageWindow(frame, {480, 720}, dark);
      platform::WindowManager manager(window->window.get());
      auto* shell = new AppShell(new SettingsMenuPage(nullptr, [] {}), &manager, frame);
      shell->setGeometry(frame->rect());
      shell->show();
      shots.save(window->window.get(), "menu-" + look(dark) + ".png");
    }
    {
      ControllerFixture fixture;
      auto window = pageWindow(new GeneralSettingsPage(fixture.controller, {}), {480, 600}, dark);
      shots.save(window->window.get(), "general-" + look(dark) + ".png");
    }
    {
      ControllerFixture fixture;
      auto window = pageWindow(new ShortcutSettingsPage(fixture.controller), {480, 780}, dark);
      shots.save(window->window.get(), "shortcuts-" + look(dark) + ".png");
    }
  }
}

void bubbleDialogs(Shots& shots) {
  using A = ScreenshotBubbleAction;
  for (bool dark : {false, true}) {
    auto window = pageWindow(new QWidget, {480, 780}, dark);
    const ScreenshotBubbleConfig config = ScreenshotBubbleConfig().copyWith(
        {.shortcuts = QList<ScreenshotBubbleShortcut>{
             {A::capture, true}, {A::captureOcr, true}, {A::translation, true}, {A::history, false}}});
    auto* editor = new ScreenshotBubbleConfigDialog(config);
    showAppDialog<ScreenshotBubbleConfig>(window->window.get(), ScreenshotBubbleConfigDialog::inFrame(editor));
    shots.save(window->window.get(), "bubble-config-" + look(dark) + ".png");
    closeAll(window->window.get());
    for (const QString& selected : {QStringLiteral("pet:morning_pine"), QStringLiteral("pet:deep_space_blue")}) {
      auto* chooser =
          new ScreenshotBubbleAppearanceDialog(ScreenshotBubbleAppearance().copyWith({.selectedId = selected}), {});
      showAppDialog<BubbleAppearanceChoice>(window->window.get(),
                                            static_cast<AppDialog*>(ScreenshotBubbleAppearanceDialog::inFrame(chooser)));
      shots.save(window->window.get(), "bubble-appearance-" + selected.section(':', 1) + "-" + look(dark) + ".png");
      closeAll(window->window.get());
    }
  }
}

// Every drawing the themes name, on a light and a dark square each.
void artworkSheet(Shots& shots) {
  QStringList assets{QString::fromUtf8(BrandMark::kAsset)};
  for (const ThemeDefinition* theme : ThemeRegistry::themes()) {
    assets << theme->coverAsset;
    for (const QString& path : theme->artwork.bubble.paths)
      if (!assets.contains(path)) assets << path;
    const ThemeAccountArtAssets& account = theme->chrome->accountArt;
    assets << account.guestLight << account.normalLight << account.guestDark << account.normalDark;
    for (const std::optional<QString>& path :
         {theme->chrome->loginArtwork, theme->chrome->loginFoliage, theme->chrome->peekingArtwork})
      if (path && !assets.contains(*path)) assets << *path;
  }
  constexpr int cell = 150, columns = 6;
  QImage sheet(columns * cell, int((assets.size() + columns - 1) / columns) * (cell + 18), QImage::Format_ARGB32);
  sheet.fill(QColor(0xF2, 0xF4, 0xF8));
  QPainter painter(&sheet);
  painter.setFont(QFont(QStringLiteral("Inter"), 7));
  for (int i = 0; i < assets.size(); ++i) {
    const QRect box((i % columns) * cell, (i / columns) * (cell + 18), cell, cell);
    painter.fillRect(box.adjusted(4, 4, -4, -4), i % 2 ? QColor(0x1A, 0x1D, 0x24) : QColor(Qt::white));
    const QImage art = Artwork::renderFitted(assets[i], QSizeF(cell - 16, cell - 16), 1);
    painter.drawImage(box.center() - QPoint(art.width() / 2, art.height() / 2), art);
    painter.setPen(Qt::black);
    painter.drawText(QRect(box.left(), box.bottom(), cell, 18), Qt::AlignCenter,
                     assets[i].section('/', -1));
  }
  painter.end();
  shots.write(sheet, "artwork.png");
}

QCoro::Task<common::Json> noReply();

// A tool-group window of three tabs (one of them pinned) over a grey desktop, as the main window
// launches it: in the theme of `payload`, with `appearance`.
void groupWindow(Shots& shots, const common::Json& payload, const common::Json& appearance, const QString& name) {
  QWidget window;
  window.setAttribute(Qt::WA_TranslucentBackground);
  window.resize(720, 460);
  platform::WindowManager windowManager(&window);
  ToolWindowAppearanceController appearanceState;
  SecondaryThemeUpdates theme;
  ToolSessions sessions;
  const ToolWindowGroup group =
      ToolWindowGroup::single("group-shot", ToolTabRef::primary(DesktopWindowKind::history, true), QRectF(0, 0, 720, 460),
                              "DP-1", true)
          .appendTab(ToolTabRef::primary(DesktopWindowKind::translation))
          .appendTab(ToolTabRef::primary(DesktopWindowKind::ocr));
  ToolGroupWindowPageDependencies d;
  d.windowManager = &windowManager;
  d.invokeMain = [](DesktopWindowKind, MessageName, common::Json) -> QCoro::Task<common::Json> { return noReply(); };
  d.afterNextFrame = [](std::function<void()> done) { QMetaObject::invokeMethod(qApp, std::move(done), Qt::QueuedConnection); };
  d.appearance = &appearanceState;
  d.theme = &theme;
  d.sessions = &sessions;
  auto* page = new ToolGroupWindowPage({"main", group, payload}, std::move(d));
  auto* shell = new SecondaryThemeBuilder(payload, theme, page, &window);
  shell->resize(window.size());
  applyToolWindowAppearanceJson(appearanceState, appearance);
  shell->environment()->setToolWindowOpacity(appearanceState.value().effectiveOpacity());
  ToolWindowActionItem copy;
  copy.id = "copy";
  copy.icon = AppGlyph::copy;
  copy.iconName = "copy";
  copy.label = "复制";
  ToolWindowActionItem refresh = copy;
  refresh.id = "refresh";
  refresh.icon = AppGlyph::refresh;
  refresh.iconName = "refresh";
  page->actionRegistry().publish("ocr:default", {{copy, refresh}});
  window.show();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  QTest::qWait(350);
  QImage desktop(window.size() * window.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
  desktop.setDevicePixelRatio(window.devicePixelRatioF());
  QPainter painter(&desktop);
  QLinearGradient backdrop(0, 0, window.width(), window.height());
  backdrop.setColorAt(0, QColor(0x5A, 0x6B, 0x7C));
  backdrop.setColorAt(1, QColor(0xC8, 0xB4, 0x96));
  painter.fillRect(QRect(QPoint(0, 0), window.size()), backdrop);
  painter.drawPixmap(0, 0, window.grab());
  painter.end();
  shots.write(desktop, name);
}

QCoro::Task<common::Json> noReply() { co_return common::Json(); }

void groupWindows(Shots& shots) {
  const common::Json opaque = {{"transparencyEnabled", false}, {"opacity", 1.0}};
  const auto payload = [](const char* themeId, const char* mode) {
    return common::Json{{"themeId", themeId}, {"themeMode", mode}, {"darkPalette", "blue"}, {"platformBrightness", "light"}};
  };
  groupWindow(shots, payload("deep_space_blue", "light"), opaque, "group-window-light.png");
  groupWindow(shots, payload("deep_space_blue", "dark"), opaque, "group-window-dark.png");
  groupWindow(shots, payload("morning_pine", "light"), opaque, "group-window-morning-pine.png");
  groupWindow(shots, payload("deep_space_blue", "dark"), {{"transparencyEnabled", true}, {"opacity", 0.6}},
              "group-window-transparent.png");
}

// The OCR tab over a scripted main window: a result with its caption, then the model picker with
// a downloading and a failed model and a configured professional cloud service.
void ocrTab(Shots& shots) {
  QTemporaryDir folder;
  const QString path = saveTextPicture(folder, QStringLiteral("Quarterly report"), QStringLiteral("第二行 2026"));
  for (bool dark : {false, true}) {
    testing::ScriptedGateway gateway;
    using common::Json;
    gateway.modelList = {
        Json{{"pipelineId", "ocr/ppocrv6-small"}, {"installed", true}, {"downloadState", "installed"}, {"selected", true}},
        Json{{"pipelineId", "ocr/ppocrv5-server"}, {"installed", false}, {"downloadState", "downloading"}, {"progress", 0.42},
             {"remainingSeconds", 12}},
        Json{{"pipelineId", "ocr/ppocrv6-medium"}, {"installed", false}, {"downloadState", "failed"},
             {"errorMessage", "下载服务拒绝了请求，请切换下载源。"}}};
    OcrControllerDependencies c;
    c.gateway = &gateway;
    OcrController controller(std::move(c));
    OcrWindowPageDependencies d;
    d.controller = &controller;
    d.professionalOcrReadiness = []() -> QCoro::Task<ProfessionalOcrReadiness> {
      co_return ProfessionalOcrReadiness{true, QStringLiteral("我的腾讯云")};
    };
    auto window = pageWindow(new OcrWindowPage(std::move(d)), {820, 440}, dark);
    ToolInput input;
    input.assetId = "picture";
    input.path = path;
    input.revision = 1;
    input.width = 640;
    input.height = 200;
    controller.acceptInput(input);
    testing::settle();
    gateway.answer(0, QStringLiteral("Quarterly report\n第二行 2026"), {{"elapsedMs", 412}});
    shots.save(window->window.get(), "ocr-result-" + look(dark) + ".png");
    auto* page = static_cast<OcrWindowPage*>(window->feedback->findChild<OcrWindowPage*>());
    common::waitForTask(page->openModelPicker());
    shots.save(window->window.get(), "ocr-model-picker-" + look(dark) + ".png");
    closeAll(window->window.get());
  }
}

}  // namespace
}  // namespace app

int main(int argc, char** argv) {
  // An option is never taken for the folder ("--help" once filled a folder of that name).
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: tolvane_ui_shots OUTPUT_FOLDER\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  app::testing::testApp();
  app::Shots shots(QString::fromLocal8Bit(argv[1]));
  app::captureStyleEditor(shots);
  app::placeholderPage(shots);
  app::appearancePage(shots);
  app::otherPages(shots);
  app::aiSettingsShots([&shots](QWidget* window, const QString& name) { shots.save(window, name); });
  app::modelSettingsShots([&shots](QWidget* window, const QString& name) { shots.save(window, name); });
  app::accountShots([&shots](QWidget* window, const QString& name) { shots.save(window, name); });
  app::bubbleDialogs(shots);
  app::artworkSheet(shots);
  app::groupWindows(shots);
  app::annotationEditorShots([&shots](const QImage& image, const QString& name) { shots.write(image, name); });
  app::ocrTab(shots);
  app::aiChatShots([&shots](QWidget* window, const QString& name) { shots.save(window, name); });
  app::aiReplyEditShots([&shots](QWidget* window, const QString& name) { shots.save(window, name); });
  app::translationShots([&shots](QWidget* window, const QString& name) { shots.save(window, name); });
  return 0;
}
