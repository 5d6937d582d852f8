#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include "app/core/chat/session/ai_chat_controller_test_support.h"
#include "app/core/chat/reply/ai_reply_edit_test_reply.h"
#include "app/features/chat/ai_chat_test_typing.h"
#include "app/features/chat/ai_chat_window_page.h"
#include "app/features/chat/ai_inline_reply_editor.h"
#include "app/features/chat/ai_reply_edit_dialog.h"
#include "app/features/chat/ai_reply_image_return_dialog.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/theme_primary_button.h"
#include "tests/support/http/loopback_http_server.h"

// A reply edited on the chat page, from its pop-up edit button to the merged new reply: the real
// controller and gateway against a loopback provider, real files, the real dialogs. Only the
// image editor is a stand-in here (the annotation editor's reply editing is tested with it).
namespace app {
using tolvane::test::HttpReply;
using tolvane::test::LoopbackHttpServer;
namespace {

using common::Json;

using testing::chatCompletionAnswer;
using testing::replyEditGolden;
using testing::textOfContent;

void settlePage() {
  for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

// Counts its editors, and exports a fixed edited file.
struct StandInEditing : AiReplyImageEditing {
  StandInEditing(ToolInput image, QString exported, int& alive) : image(std::move(image)), exported(std::move(exported)), alive(alive) {
    ++alive;
  }
  ~StandInEditing() override { --alive; }
  QWidget* createEditor(QWidget* parent) override { return new QWidget(parent); }
  QCoro::Task<ToolInput> exportEdited() override {
    ToolInput edited = image;
    edited.path = exported;
    edited.revision = image.revision + 1;
    co_return edited;
  }
  ToolInput image;
  QString exported;
  int& alive;
};

class AiReplyEditFlowTest : public ::testing::Test, public testing::ChatFixture {
 protected:
  AiReplyEditFlowTest() : reply(dir.filePath(QStringLiteral("apple.png"))) {}

  void SetUp() override {
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("apple.png"))));
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("edited.png"))));
    catalog.catalog.providers = {testing::chatProvider("local", server.baseUrl(), {testing::chatModel("tiny")})};
    catalog.catalog.activeProviderId = "local";
    start();
    AiChatWindowPageDependencies d;
    d.controller = controller.get();
    d.replyImageEditor = [this](const ToolInput& image) {
      return std::make_unique<StandInEditing>(image, dir.filePath(QStringLiteral("edited.png")), editorsAlive);
    };
    page = new AiChatWindowPage(std::move(d), &window);
    window.resize(1000, 760);
    page->resize(1000, 760);
    window.show();
    settlePage();

    server.enqueue(HttpReply::json(200, chatCompletionAnswer(reply.replyText())));
    type(QStringLiteral("列一张水果表"));
    send();
    settlePage();
  }
  void TearDown() override {
    for (AppModalRoute* route : AppModalRoute::openRoutes(&window)) route->close();
    settlePage();
    common::waitForTask(controller->flushPreferences());
  }

  AiReplyEditDialog* openEditOnTheReply() {
    QToolButton* popup = nullptr;
    for (QToolButton* button : page->findChildren<QToolButton*>())
      if (button->toolTip() == QStringLiteral("弹窗编辑回答")) popup = button;
    EXPECT_NE(popup, nullptr);
    if (!popup) return nullptr;
    popup->click();
    settlePage();
    const auto routes = AppModalRoute::openRoutes(&window);
    return routes.isEmpty() ? nullptr : qobject_cast<AiReplyEditDialog*>(routes.back()->content());
  }
  static void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, 6));
    settlePage();
  }

  testing::ReplyEditFixture reply;
  LoopbackHttpServer server;
  QWidget window;
  AiChatWindowPage* page = nullptr;
  int editorsAlive = 0;
};

TEST_F(AiReplyEditFlowTest, AReplyEditedOnThePageReachesTheModelAsTheGoldenRequestAndIsMerged) {
  const ChatMessage source = lastMessage();
  ASSERT_EQ(source.content, reply.replyText());
  const QString version = AiReplyEditRequest::fingerprint(source.content, source.attachments);
  AiReplyEditDialog* dialog = openEditOnTheReply();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->document().images().size(), 1u) << "the local image the reply names";

  // The cell "3" becomes "5", with a note on it; the image is ticked; an instruction.
  auto* cell = dialog->findChild<AiInlineReplyEditor*>(QStringLiteral("reply-cell-1-1-1"));
  ASSERT_NE(cell, nullptr);
  click(cell);
  ASSERT_TRUE(cell->editing());
  cell->field()->selectAll();
  testing::typeText(cell->field(), QStringLiteral("5"));
  click(dialog->findChild<QToolButton*>(QStringLiteral("reply-cell-note-1-1-1")));
  QTest::qWaitFor([&] {  // the scroll to the note, then its focus
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("reply-note-1"));
    return field && field->hasFocus();
  }, 5000);
  QLineEdit* note = dialog->findChild<QLineEdit*>(QStringLiteral("reply-note-1"));
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->hasFocus());
  testing::typeText(note, QStringLiteral("改成五个"));
  dialog->findChild<QCheckBox*>(QStringLiteral("reply-image-check-0"))->click();
  testing::typeText(dialog->instructionField(), QStringLiteral("  数量核对一下 "));
  settlePage();
  EXPECT_EQ(dialog->summary(), QStringLiteral("本次发送：1 块、1 张图片"));

  server.enqueue(HttpReply::json(200, chatCompletionAnswer(reply.cannedAnswer(version))));
  QTest::mouseClick(dialog->sendButton()->findChild<ThemePrimaryButton*>(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([this] { return server.requests().size() == 2u && !controller->state().sending; }, 10'000));
  settlePage();
  EXPECT_TRUE(AppModalRoute::openRoutes(&window).isEmpty());

  const Json body = Json::parse(server.requests()[1].body.toStdString());
  ASSERT_EQ(body["messages"].size(), 2u) << "no earlier turns";
  EXPECT_TRUE(textOfContent(body["messages"][0]["content"]).endsWith(QStringLiteral("\n\n") + reply.filled(replyEditGolden("edit_request_protocol.golden"), version)));
  EXPECT_EQ(textOfContent(body["messages"][1]["content"]), reply.filled(replyEditGolden("edit_request_text.golden"), version));
  EXPECT_EQ(lastMessage().content, reply.filled(replyEditGolden("edit_merged_reply.golden"), version));
  EXPECT_FALSE(controller->state().composerError);
}

TEST_F(AiReplyEditFlowTest, CancellingChangesNothingAndASwitchedConversationIsRefusedInTheDialog) {
  const size_t messages = active().messages.size();
  AiReplyEditDialog* dialog = openEditOnTheReply();
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QToolButton*>(QStringLiteral("reply-block-remove-0"))->click();
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  settlePage();
  EXPECT_TRUE(AppModalRoute::openRoutes(&window).isEmpty());
  EXPECT_EQ(active().messages.size(), messages);

  dialog = openEditOnTheReply();
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QToolButton*>(QStringLiteral("reply-block-remove-0"))->click();
  controller->newConversation();
  settlePage();
  QTest::mouseClick(dialog->sendButton()->findChild<ThemePrimaryButton*>(), Qt::LeftButton);
  settlePage();
  ASSERT_FALSE(AppModalRoute::openRoutes(&window).isEmpty());
  EXPECT_EQ(dialog->error(), QStringLiteral("当前会话已切换，请回到原会话再发送"));
}

TEST_F(AiReplyEditFlowTest, AReplyImageEditedInTheImageEditorComesBackIntoTheDialog) {
  AiReplyEditDialog* dialog = openEditOnTheReply();
  ASSERT_NE(dialog, nullptr);
  const qint64 before = dialog->document().images()[0].revision;
  dialog->findChild<QToolButton*>(QStringLiteral("reply-image-edit-0"))->click();
  settlePage();
  AiReplyImageReturnDialog* editing = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto routes = AppModalRoute::openRoutes(&window);
    editing = routes.isEmpty() ? nullptr : qobject_cast<AiReplyImageReturnDialog*>(routes.back()->content());
    return editing != nullptr;
  }, 5'000));
  EXPECT_EQ(editorsAlive, 1);
  EXPECT_TRUE(dialog->busy());
  QTest::mouseClick(editing->exportButton()->findChild<ThemePrimaryButton*>(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->busy(); }, 5'000));
  settlePage();
  const QString exported = dir.filePath(QStringLiteral("edited.png"));
  EXPECT_EQ(dialog->document().images()[0].path, exported);
  EXPECT_EQ(dialog->document().images()[0].revision, before + 1);
  EXPECT_EQ(dialog->document().selectedImages, std::set<int>{0});
  EXPECT_TRUE(dialog->document().blocks()[2].markdown.contains(exported));
  QTest::qWaitFor([&] { return editorsAlive == 0; }, 2000);
  EXPECT_EQ(editorsAlive, 0) << "the editor is gone with its dialog";

  // Cancelled in the editor: nothing changes. A file that has gone: its message in the dialog.
  dialog->findChild<QToolButton*>(QStringLiteral("reply-image-edit-0"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return AppModalRoute::openRoutes(&window).size() == 2; }, 5'000));
  editing = qobject_cast<AiReplyImageReturnDialog*>(AppModalRoute::openRoutes(&window).back()->content());
  ASSERT_NE(editing, nullptr);
  QTest::mouseClick(editing->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->busy(); }, 5'000));
  EXPECT_EQ(dialog->document().images()[0].path, exported);
  EXPECT_TRUE(dialog->error().isEmpty());
  QTest::qWaitFor([&] { return editorsAlive == 0; }, 2000);
  EXPECT_EQ(editorsAlive, 0);

  ASSERT_TRUE(QFile::remove(exported));
  dialog->findChild<QToolButton*>(QStringLiteral("reply-image-edit-0"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->busy(); }, 5'000));
  EXPECT_EQ(dialog->error(), QStringLiteral("图片文件已不存在：") + exported);
  EXPECT_EQ(AppModalRoute::openRoutes(&window).size(), 1) << "no editor for a missing file";
}

}  // namespace
}  // namespace app
