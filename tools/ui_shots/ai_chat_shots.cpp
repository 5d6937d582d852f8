#include "tools/ui_shots/ai_chat_shots.h"

#include <QPainter>
#include <QTemporaryDir>

#include "app/core/chat/session/ai_chat_controller_test_support.h"
#include "app/features/chat/ai_chat_fixture_conversation.h"
#include "app/features/chat/ai_chat_window_page.h"
#include "app/features/chat/ai_composer_select_menus.h"
#include "app/features/chat/chat_menu_overlay.h"
#include "app/features/chat/ai_message_list.h"
#include "app/features/chat/ai_composer.h"
#include "app/features/chat/ai_conversation_pane.h"
#include "app/features/chat/ai_image_preview_dialog.h"
#include "app/features/chat/ai_reply_image_return_dialog.h"
#include "app/features/chat/ai_workspace_frame.h"
#include "app/features/annotation/annotation_reply_image_editor.h"
#include "app/features/settings/page_test_support.h"
#include "app/shared/widgets/app_modal_route.h"
#include "common/detached_task.h"

namespace app {

namespace {

// A screenshot-like picture for the attachment cards and the dialogs.
QString samplePicture(const QString& path, QColor band) {
  QImage image(960, 600, QImage::Format_RGB32);
  image.fill(QColor(0xF4, 0xF6, 0xFA));
  QPainter p(&image);
  p.fillRect(0, 0, 960, 64, band);
  p.fillRect(48, 112, 400, 190, Qt::white);
  p.fillRect(512, 112, 400, 190, Qt::white);
  p.fillRect(48, 348, 864, 190, QColor(0xE5, 0xE9, 0xF0));
  p.end();
  image.save(path);
  return path;
}

ToolInput draftInput(const QString& id, ToolInputKind kind, const QString& path) {
  ToolInput input;
  input.assetId = id;
  input.kind = kind;
  input.path = path;
  if (kind == ToolInputKind::text) input.text = QStringLiteral("# 会议纪要\n\n- 发布时间定在周五\n- 截图统一用 PNG");
  return input;
}

void closeRoutes(QWidget* window) {
  for (AppModalRoute* route : AppModalRoute::openRoutes(window)) route->close();
  testing::PageWindow::settle();
}

// The composer with draft attachments and its add menu, the image preview, the approval dialog
// and the reply image return dialog, in one look.
void aiChatComposerShots(bool dark, const QString& folder, const std::function<void(QWidget*, const QString&)>& save) {
  const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
  testing::ChatFixture chat;
  chat.catalog.catalog.providers = {
      testing::chatProvider("local", "http://127.0.0.1:9", {testing::chatModel("vision", 1000000, true, true)})};
  chat.catalog.catalog.activeProviderId = "local";
  AiChatController& controller = chat.start();
  const QString first = samplePicture(folder + "/截图-会议.png", QColor(0x1F, 0x29, 0x37));
  const QString second = samplePicture(folder + "/设计稿.png", QColor(0x25, 0x63, 0xEB));
  controller.addAttachment(draftInput("upload-1", ToolInputKind::screenshot, first));
  controller.addAttachment(draftInput("file-2", ToolInputKind::text, folder + "/会议纪要.md"));
  controller.addAttachment(draftInput("upload-3", ToolInputKind::uploadedImage, second));
  controller.editDraft(QStringLiteral("对比两张截图，按纪要整理改动"));
  AiChatWindowPageDependencies d;
  d.controller = &controller;
  d.approvals = &chat.broker;
  auto* page = new AiChatWindowPage(std::move(d));
  testing::PageWindow window(page, {920, 720}, dark);
  testing::PageWindow::settle();
  QWidget* shown = window.window.get();
  save(shown, QStringLiteral("ai-chat-attachments-%1.png").arg(look));

  AiComposer* composer = page->workspace()->pane()->composer();
  composer->addButton()->showMenu();
  save(shown, QStringLiteral("ai-chat-add-menu-%1.png").arg(look));
  if (composer->addButton()->menu()) composer->addButton()->menu()->closeWith();
  composer->thinkingMenu()->showPopup();
  save(shown, QStringLiteral("ai-chat-thinking-menu-%1.png").arg(look));
  if (ChatMenuOverlay* popup = composer->thinkingMenu()->popup()) popup->closeWith();

  std::vector<ToolInput> images = {controller.state().draftAttachments[0], controller.state().draftAttachments[2]};
  common::runDetached(showImageAttachmentPreview(page, images, 1), "ui-shots", QStringLiteral("preview"));
  save(shown, QStringLiteral("ai-chat-image-preview-%1.png").arg(look));
  closeRoutes(shown);

  common::CancelToken stop;
  AiAgentToolCall call{QStringLiteral("call-1"), QStringLiteral("file.write"),
                       common::Json{{"path", (folder + "/报告.md").toStdString()}, {"overwrite", true}}};
  auto asking = chat.broker.request(call, AiAgentToolDefinition{QStringLiteral("file.write"), QStringLiteral("写入文件")}, stop);
  save(shown, QStringLiteral("ai-chat-approval-%1.png").arg(look));
  stop.cancel(QStringLiteral("shot taken"));
  testing::PageWindow::settle();

  AnnotationEditorPageDependencies shared;
  Prefs prefs = chat.prefs();
  shared.prefs = &prefs;
  shared.invokeMain = [](DesktopWindowKind, MessageName, common::Json) -> QCoro::Task<common::Json> { co_return common::Json(); };
  AnnotationReplyImageEditor editor(draftInput("message-path-r1-0", ToolInputKind::uploadedImage, second), shared);
  auto returning = showAiReplyImageReturnDialog(page, editor.createPage(), [&editor] { return editor.exportEdited(); });
  save(shown, QStringLiteral("ai-chat-image-return-%1.png").arg(look));
  closeRoutes(shown);
  common::waitForTask(controller.flushPreferences());
}

// A work task half done: the progress dock beside the messages, then collapsed over them.
void aiChatTaskDockShots(bool dark, const QString& folder, const std::function<void(QWidget*, const QString&)>& save) {
  testing::ChatFixture chat;
  AiChatController& controller = testing::startOnFixtureConversation(chat, folder + "/shot.png");
  AiTaskProgress progress;
  progress.messageId = controller.state().activeConversation().messages.back().id;
  progress.steps = {{"s1", QStringLiteral("截取当前屏幕"), AiTaskStepStatus::complete, std::nullopt},
                    {"s2", QStringLiteral("识别截图中的文字"), AiTaskStepStatus::complete, std::nullopt},
                    {"s3", QStringLiteral("翻译识别结果"), AiTaskStepStatus::active, QStringLiteral("正在翻译 3 段文字")},
                    {"s4", QStringLiteral("整理成表格"), AiTaskStepStatus::pending, std::nullopt}};
  controller.replaceState(controller.state().copyWith(
      {.mode = AiChatMode::work, .sending = true, .elapsedSeconds = 12, .taskProgress = progress}));
  AiChatWindowPageDependencies d;
  d.controller = &controller;
  auto* page = new AiChatWindowPage(std::move(d));
  testing::PageWindow window(page, {1040, 720}, dark);
  testing::PageWindow::settle();
  const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
  save(window.window.get(), QStringLiteral("ai-chat-task-dock-%1.png").arg(look));
  controller.replaceState(controller.state().copyWith({.sending = false}));
  common::waitForTask(controller.flushPreferences());
}

}  // namespace

void aiChatShots(const std::function<void(QWidget* window, const QString& name)>& save) {
  QTemporaryDir images;
  for (bool dark : {false, true}) {
    for (const auto& [width, form] : {std::pair{920, "wide"}, std::pair{620, "narrow"}}) {
      testing::ChatFixture chat;
      AiChatController& controller = testing::startOnFixtureConversation(chat, images.filePath("shot.png"));
      controller.replaceState(controller.state().copyWith({.sending = true, .elapsedSeconds = 4}));
      AiChatWindowPageDependencies d;
      d.controller = &controller;
      auto* page = new AiChatWindowPage(std::move(d));
      testing::PageWindow window(page, {width, 720}, dark);
      testing::PageWindow::settle();
      const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
      save(window.window.get(), QStringLiteral("ai-chat-%1-%2-top.png").arg(QLatin1String(form), look));
      page->workspace()->pane()->messageList()->scrollToLatest();
      testing::PageWindow::settle();
      save(window.window.get(), QStringLiteral("ai-chat-%1-%2-end.png").arg(QLatin1String(form), look));
      controller.replaceState(controller.state().copyWith({.sending = false}));
    }
    aiChatComposerShots(dark, images.path(), save);
    aiChatTaskDockShots(dark, images.path(), save);
  }
}

}  // namespace app
