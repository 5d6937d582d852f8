#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/core/chat/session/ai_chat_controller_test_support.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/features/chat/ai_chat_window_page.h"
#include "app/features/chat/ai_composer.h"
#include "app/features/chat/ai_composer_select_menus.h"
#include "app/features/chat/ai_conversation_pane.h"
#include "app/features/chat/ai_draft_attachment_strip.h"
#include "app/features/chat/ai_image_preview_dialog.h"
#include "app/features/chat/ai_message_actions.h"
#include "app/features/chat/ai_model_menu.h"
#include "app/features/chat/ai_workspace_frame.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/features/chat/chat_menu_overlay.h"
#include "app/shared/widgets/tool_window/tool_window_palette.h"
#include "app/shared/widgets/widget_test_support.h"

// The composer's add menu, drop target, select menus and model menu on the chat page, over the
// real controller with a catalog held in memory.
namespace app {
namespace {

ConfiguredAiModel disabledModel(const QString& id) {
  ConfiguredAiModel model = testing::chatModel(id);
  model.enabled = false;
  return model;
}

ToolInput input(const QString& id, ToolInputKind kind, const QString& path) {
  ToolInput value;
  value.assetId = id;
  value.kind = kind;
  value.path = path;
  return value;
}

class AiComposerMenusTest : public ::testing::Test, public testing::ChatFixture {
 protected:
  void SetUp() override {
    picture = files.filePath(QStringLiteral("picked.png"));
    QImage pixels(64, 48, QImage::Format_RGB32);
    pixels.fill(Qt::darkGreen);
    ASSERT_TRUE(pixels.save(picture));
    ConfiguredAiProvider off = testing::chatProvider("off", "http://127.0.0.1:9", {testing::chatModel("x")});
    off.enabled = false;
    ConfiguredAiProvider locked = testing::chatProvider("locked", "http://127.0.0.1:9", {testing::chatModel("y")});
    locked.credentialReady = false;
    catalog.catalog.providers = {
        testing::chatProvider("one", "http://127.0.0.1:9", {testing::chatModel("vision", 1000000, true, true)}), off,
        testing::chatProvider("two", "http://127.0.0.1:9", {testing::chatModel("m2")}), locked,
        testing::chatProvider("three", "http://127.0.0.1:9", {disabledModel("m3x"), testing::chatModel("m3a"), testing::chatModel("m3b")})};
    catalog.catalog.activeProviderId = "one";
    start();
    AiChatWindowPageDependencies d;
    d.controller = controller.get();
    d.chooseFiles = [this](platform::FileDialogRequest) -> QCoro::Task<QStringList> {
      QStringList chosen{pick};
      co_return chosen;
    };
    page = new AiChatWindowPage(std::move(d));
    feedback = new AppFeedbackHost(page, AppFeedbackPlacement::toolWindow, &window);
    window.resize(900, 640);
    feedback->resize(window.size());
    window.show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // Preference writes still queued would run after this fixture's store is gone.
    common::waitForTask(controller->flushPreferences());
  }
  AiComposer* composer() const { return page->workspace()->pane()->composer(); }
  template <class T = QWidget>
  T* find(const QString& name) const { return window.findChild<T*>(name); }
  QWidget* row(QWidget* surface, const QString& label) const {
    for (QWidget* child : surface->findChildren<QWidget*>())
      if (child->accessibleName() == label) return child;
    return nullptr;
  }
  // Waits until the closed pop-up has gone.
  bool gone(const QString& name) const {
    return QTest::qWaitFor([&] { return find(name) == nullptr; }, 2'000);
  }
  QRect inWindow(const QWidget* widget) const { return {widget->mapTo(&window, QPoint(0, 0)), widget->size()}; }

  QTemporaryDir files;
  QString picture;
  QString pick;
  QWidget window;
  AiChatWindowPage* page = nullptr;
  AppFeedbackHost* feedback = nullptr;
};

TEST_F(AiComposerMenusTest, TheAddMenuPicksAnImageOrOpensTheCapabilities) {
  AiComposerAddButton* add = composer()->addButton();
  ASSERT_TRUE(add->isVisible());  // the active model takes images
  EXPECT_EQ(add->size(), QSize(32, 32));
  pick = picture;
  QTest::mouseClick(add, Qt::LeftButton);
  QWidget* menu = find(QStringLiteral("ai-composer-add-menu"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->size(), QSize(152, 153));
  EXPECT_EQ(inWindow(menu).topLeft(), composer_placement::addMenu(inWindow(add), window.size()));
  QStringList labels;
  for (const char* label : {"截图", "传图片", "上传文件", "能力与提示词"}) EXPECT_NE(row(menu, QString::fromUtf8(label)), nullptr) << label;
  QTest::mouseClick(row(menu, QStringLiteral("传图片")), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !controller->state().draftAttachments.empty(); }, 5'000));
  const ToolInput added = controller->state().draftAttachments.front();
  EXPECT_TRUE(added.assetId.startsWith(QStringLiteral("upload-")));
  EXPECT_EQ(added.path, picture);
  EXPECT_EQ(added.width, 64);
  ASSERT_TRUE(gone(QStringLiteral("ai-composer-add-menu")));

  // A picked file that is no image says so and adds nothing.
  pick = files.filePath(QStringLiteral("fake.png"));
  QFile fake(pick);
  ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
  fake.write("<html>");
  fake.close();
  QTest::mouseClick(add, Qt::LeftButton);
  QTest::mouseClick(row(find(QStringLiteral("ai-composer-add-menu")), QStringLiteral("传图片")), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([this] { return feedback->current().has_value(); }, 5'000));
  EXPECT_EQ(feedback->current()->message, QStringLiteral("图片无法读取，请选择其他图片"));
  EXPECT_EQ(controller->state().draftAttachments.size(), 1u);
  ASSERT_TRUE(gone(QStringLiteral("ai-composer-add-menu")));

  // A press outside closes the menu without a choice.
  QTest::mouseClick(add, Qt::LeftButton);
  QTest::mouseClick(find(QStringLiteral("ai-menu-overlay")), Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(gone(QStringLiteral("ai-composer-add-menu")));
  EXPECT_FALSE(page->capabilityDockOpen());

  QTest::mouseClick(add, Qt::LeftButton);
  QTest::mouseClick(row(find(QStringLiteral("ai-composer-add-menu")), QStringLiteral("能力与提示词")), Qt::LeftButton);
  EXPECT_TRUE(page->capabilityDockOpen());

  // A model without image input has no add button.
  controller->setModel("two", "m2");
  QCoreApplication::processEvents();
  EXPECT_FALSE(add->isVisible());
}

QMimeData* dragged(const ToolInput& value) {
  auto* data = new QMimeData;
  data->setData(AiMessageAttachmentStrip::kToolInputMimeType, QByteArray::fromStdString(toJson(value).dump()));
  return data;
}

TEST_F(AiComposerMenusTest, ADroppedImageBecomesADraftAttachmentAndTextIsRefused) {
  AiComposer* target = composer();
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  std::unique_ptr<QMimeData> text(dragged(input("notes", ToolInputKind::text, files.filePath("notes.txt"))));
  QDragEnterEvent refused(at.toPoint(), Qt::CopyAction, text.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &refused);
  EXPECT_FALSE(refused.isAccepted());
  EXPECT_FALSE(target->dropHighlighted());
  QDropEvent textDrop(at, Qt::CopyAction, text.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &textDrop);
  EXPECT_TRUE(controller->state().draftAttachments.empty());

  std::unique_ptr<QMimeData> image(dragged(input("message-image", ToolInputKind::screenshot, picture)));
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, image.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_TRUE(target->dropHighlighted());
  QDropEvent drop(at, Qt::CopyAction, image.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  EXPECT_FALSE(target->dropHighlighted());
  ASSERT_EQ(controller->state().draftAttachments.size(), 1u);
  EXPECT_EQ(controller->state().draftAttachments[0].assetId, QStringLiteral("message-image"));
  EXPECT_EQ(controller->state().draftAttachments[0].path, picture);
  QCoreApplication::processEvents();
  EXPECT_EQ(target->attachmentStrip()->cards().size(), 1u);
}

TEST_F(AiComposerMenusTest, SelectMenusChooseThroughTheController) {
  AiPermissionMenu* permission = composer()->permissionMenu();
  AiAttachmentModeMenu* sendMode = page->workspace()->pane()->attachmentModeMenu();
  EXPECT_FALSE(permission->isVisible());  // question mode
  EXPECT_FALSE(sendMode->isVisible());
  controller->setMode(AiChatMode::work);
  QCoreApplication::processEvents();
  ASSERT_TRUE(permission->isVisible());
  EXPECT_EQ(permission->label(), QStringLiteral("智能授权"));
  EXPECT_EQ(permission->toolTip(), QStringLiteral("授权范围"));

  QTest::mouseClick(permission, Qt::LeftButton);
  QWidget* popup = find(QStringLiteral("ai-permission-menu-popup"));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->size(), QSize(106, 3 * 34 + 12));
  EXPECT_EQ(inWindow(popup).bottom() + 1, inWindow(permission).top() - 8);  // above its trigger
  auto* smart = popup->findChild<ChatMenuItem*>(QStringLiteral("ai-select-option-smart"));
  auto* ask = popup->findChild<ChatMenuItem*>(QStringLiteral("ai-select-option-ask"));
  ASSERT_NE(smart, nullptr);
  EXPECT_TRUE(smart->row()->selected());
  EXPECT_FALSE(ask->row()->selected());
  QTest::mouseClick(popup->findChild<ChatMenuItem*>(QStringLiteral("ai-select-option-always")), Qt::LeftButton);
  EXPECT_EQ(controller->state().permissionMode, PermissionMode::always);
  QCoreApplication::processEvents();
  EXPECT_EQ(permission->label(), QStringLiteral("完全访问"));
  ASSERT_TRUE(gone(QStringLiteral("ai-permission-menu-popup")));

  QTest::mouseClick(composer()->thinkingMenu(), Qt::LeftButton);
  QTest::mouseClick(find<ChatMenuItem>(QStringLiteral("ai-select-option-deep")), Qt::LeftButton);
  EXPECT_EQ(controller->state().thinkingLevel, ThinkingLevel::deep);
  QCoreApplication::processEvents();
  EXPECT_EQ(composer()->thinkingMenu()->label(), QStringLiteral("深思"));
  ASSERT_TRUE(gone(QStringLiteral("ai-thinking-menu-popup")));

  // The send mode opens below the conversation header; Escape closes it without a change.
  ASSERT_TRUE(sendMode->isVisible());
  EXPECT_EQ(sendMode->label(), QStringLiteral("截图：自动"));
  QTest::mouseClick(sendMode, Qt::LeftButton);
  popup = find(QStringLiteral("ai-attachment-mode-menu-popup"));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(inWindow(popup).top(), inWindow(sendMode).bottom() + 1 + 8);
  QTest::keyClick(find(QStringLiteral("ai-menu-overlay")), Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("ai-attachment-mode-menu-popup")));
  EXPECT_EQ(controller->state().attachmentMode, AiAttachmentSendMode::automatic);
  QTest::mouseClick(sendMode, Qt::LeftButton);
  QTest::mouseClick(find<ChatMenuItem>(QStringLiteral("ai-select-option-ocrText")), Qt::LeftButton);
  EXPECT_EQ(controller->state().attachmentMode, AiAttachmentSendMode::ocrText);
  QCoreApplication::processEvents();
  EXPECT_EQ(sendMode->label(), QStringLiteral("截图：OCR 文本"));
}

TEST_F(AiComposerMenusTest, TheModelMenuOffersReadyProvidersAndChoosesAModel) {
  AiModelMenu* menu = composer()->modelMenu();
  EXPECT_EQ(menu->label(), QStringLiteral("vision"));
  const int loadsBefore = catalog.loads;
  QTest::mouseClick(menu, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isOpen(); }, 5'000));
  EXPECT_EQ(catalog.loads, loadsBefore + 1);  // the configuration is read again first
  QWidget* providers = find(QStringLiteral("ai-model-provider-menu"));
  ASSERT_NE(providers, nullptr);
  EXPECT_EQ(providers->size(), QSize(154, 3 * 34 + 12));
  EXPECT_NE(row(providers, QStringLiteral("one 服务")), nullptr);
  EXPECT_EQ(row(providers, QStringLiteral("off 服务")), nullptr);
  EXPECT_EQ(row(providers, QStringLiteral("locked 服务")), nullptr);
  QWidget* third = row(providers, QStringLiteral("three 服务"));
  ASSERT_NE(third, nullptr);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), third->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(third, &enter);
  QWidget* models = find(QStringLiteral("ai-model-submenu"));
  ASSERT_NE(models, nullptr);
  EXPECT_EQ(models->size(), QSize(154, 2 * 34 + 12));
  EXPECT_EQ(find(QStringLiteral("ai-model-option-m3x")), nullptr);  // disabled
  // The model button sits at the window's right: the models open on the left, 4 apart.
  EXPECT_EQ(inWindow(models).right() + 1 + 4, inWindow(providers).left());
  EXPECT_EQ(inWindow(models).top(), std::min(inWindow(providers).top() + 74, window.height() - models->height() - 8));

  // Leaving both panels for 180 ms closes the menu; coming back in time keeps it.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(models, &leave);
  QTest::qWait(60);  // away for less than the close delay
  QEnterEvent back(QPointF(5, 5), QPointF(5, 5), providers->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(providers, &back);
  QTest::qWait(AiModelMenu::kCloseDelayMs + 60);  // past the close delay: it must stay open
  ASSERT_TRUE(menu->isOpen());

  QTest::mouseClick(find(QStringLiteral("ai-model-option-m3b")), Qt::LeftButton);
  EXPECT_EQ(controller->state().providerId, QStringLiteral("three"));
  EXPECT_EQ(controller->state().modelId, QStringLiteral("m3b"));
  EXPECT_FALSE(menu->isOpen());
  QCoreApplication::processEvents();
  EXPECT_EQ(menu->label(), QStringLiteral("m3b"));
  ASSERT_TRUE(gone(QStringLiteral("ai-model-provider-menu")));

  QTest::mouseClick(menu, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isOpen(); }, 5'000));
  QApplication::sendEvent(find(QStringLiteral("ai-model-provider-menu")), &leave);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isOpen(); }, AiModelMenu::kCloseDelayMs + 500));

  // No ready provider: one muted row in a 46 high panel.
  for (ConfiguredAiProvider& provider : catalog.catalog.providers) provider.credentialReady = false;
  ASSERT_TRUE(gone(QStringLiteral("ai-model-provider-menu")));
  QTest::mouseClick(menu, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isOpen(); }, 5'000));
  EXPECT_EQ(find(QStringLiteral("ai-model-provider-menu"))->height(), 46);
  ASSERT_NE(find<QLabel>(QStringLiteral("ai-model-menu-message")), nullptr);
  EXPECT_EQ(find<QLabel>(QStringLiteral("ai-model-menu-message"))->text(), QStringLiteral("没有已启用模型"));
  menu->close();
}

// Below its content's width the controls row scrolls sideways and the send button stays reachable.
TEST_F(AiComposerMenusTest, ANarrowControlsRowScrollsToTheSendButton) {
  controller->setMode(AiChatMode::work);
  AiComposer narrow(*controller, new AiDraftField, &window);  // the composer takes the field
  narrow.setState(controller->state(), 56);
  narrow.setGeometry(0, 0, 260, 200);
  narrow.show();
  QCoreApplication::processEvents();
  auto* row = narrow.findChild<QScrollArea*>(QStringLiteral("ai-composer-controls"));
  ASSERT_NE(row, nullptr);
  EXPECT_GT(row->horizontalScrollBar()->maximum(), 0);
  auto* send = narrow.findChild<QToolButton*>(QStringLiteral("ai-composer-send"));
  row->ensureWidgetVisible(send);
  EXPECT_TRUE(row->viewport()->rect().contains(QRect(send->mapTo(row->viewport(), QPoint(0, 0)), send->size())));
  QWheelEvent wheel(QPointF(10, 10), row->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(row->viewport(), &wheel);
  EXPECT_LT(row->horizontalScrollBar()->value(), row->horizontalScrollBar()->maximum());
}

TEST_F(AiComposerMenusTest, TappingCardsPreviewsTheFileTextOrTheDraftImages) {
  ToolInput notes = input("notes", ToolInputKind::text, files.filePath(QStringLiteral("notes.txt")));
  notes.text = QStringLiteral("第一行\n第二行");
  controller->addAttachment(input("a", ToolInputKind::screenshot, picture));
  controller->addAttachment(notes);
  controller->addAttachment(input("b", ToolInputKind::uploadedImage, picture));
  QCoreApplication::processEvents();
  AiDraftAttachmentStrip* strip = composer()->attachmentStrip();
  ASSERT_EQ(strip->cards().size(), 3u);
  QTest::mouseClick(strip->cards()[1], Qt::LeftButton, {}, QPoint(10, 10));
  AppDialog* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = find<AppDialog>(QStringLiteral("ai-text-attachment-preview-dialog"))); }, 2'000));
  EXPECT_EQ(dialog->params().title, QStringLiteral("notes.txt"));
  EXPECT_EQ(dialog->params().width, 640);
  EXPECT_EQ(dialog->findChild<QPlainTextEdit*>()->toPlainText(), QStringLiteral("第一行\n第二行"));
  AppModalRoute::closeWith(dialog);
  ASSERT_TRUE(gone(QStringLiteral("ai-text-attachment-preview-dialog")));

  // The second image card opens the draft's two images at the second.
  QTest::mouseClick(strip->cards()[2], Qt::LeftButton, {}, QPoint(10, 10));
  AiImageAttachmentPreview* preview = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (preview = window.findChild<AiImageAttachmentPreview*>()); }, 2'000));
  EXPECT_EQ(preview->index(), 1);
  EXPECT_EQ(preview->pager()->pages().size(), 2u);
}

// Menus fixed in dark colours were black boxes in the light chat window: they follow the look,
// and the dark look keeps their own colours.
TEST(ChatMenuLook, SurfaceAndEntriesFollowTheLook) {
  for (bool dark : {false, true}) {
    testing::TestWindow window({300, 200}, dark);
    auto* surface = new ChatMenuSurface(1.0, window.get());
    surface->setGeometry(10, 10, 160, 120);
    auto* entry = new ChatSelectRow(QStringLiteral("高"), false, true, surface);
    auto* disabled = new ChatSelectRow(QStringLiteral("低"), false, false, surface);
    surface->show();
    QApplication::processEvents();
    const QColor fill = testing::pixelAt(surface, QPoint(80, 100));
    const ToolWindowPalette palette = ToolWindowPalette::of(window.env->theme());
    EXPECT_TRUE(testing::near(fill, QColor::fromRgba(palette.menuFill), 3)) << dark;
    EXPECT_EQ(fill.lightnessF() < 0.5, dark) << dark;
    EXPECT_GT(std::abs(entry->textColor().lightnessF() - fill.lightnessF()), 0.5) << dark;
    EXPECT_GT(std::abs(disabled->textColor().lightnessF() - fill.lightnessF()), 0.25) << dark;
    if (dark) EXPECT_EQ(palette.menuFill, 0xFF25282Eu);
  }
}

}  // namespace
}  // namespace app
