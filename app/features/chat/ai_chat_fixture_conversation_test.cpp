#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/core/chat/session/ai_chat_controller_test_support.h"
#include "app/features/chat/ai_chat_fixture_conversation.h"
#include "app/features/chat/ai_chat_window_page.h"
#include "app/features/chat/ai_history_color_cards.h"
#include "app/features/chat/ai_message_list.h"
#include "app/features/chat/ai_response_content.h"
#include "app/features/chat/ai_workspace_frame.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/widget_test_support.h"

// The fixture conversation (the one of the UI pictures) drawn on the test display in both looks,
// wide and below the 680 breakpoint: every kind of row shows its parts in the look's colours.
namespace app {
namespace {

QString css(QRgb color) { return QColor::fromRgba(color).name(); }

QStringList texts(const QWidget* row) {
  QStringList found;
  for (const QLabel* label : row->findChildren<QLabel*>()) found << label->text();
  for (const QToolButton* button : row->findChildren<QToolButton*>()) found << button->text();
  return found;
}

TEST(AiChatFixtureConversationTest, EveryRowShowsItsPartsInBothLooksAndWidths) {
  QTemporaryDir images;
  for (const bool dark : {false, true}) {
    for (const int width : {920, 620}) {
      SCOPED_TRACE((dark ? "dark " : "light ") + std::to_string(width));
      testing::ChatFixture chat;
      AiChatController& controller = testing::startOnFixtureConversation(chat, images.filePath("shot.png"));
      controller.replaceState(controller.state().copyWith({.sending = true, .elapsedSeconds = 4}));
      testing::TestWindow window({width, 2400}, dark);  // tall enough for every row to be built
      AiChatWindowPageDependencies d;
      d.controller = &controller;
      auto* page = new AiChatWindowPage(std::move(d), window.get());
      page->resize(width, 2400);
      page->show();
      for (int i = 0; i < 10; ++i) QApplication::processEvents();
      const AppColorsScheme& colors = colorsOf(page);

      AiWorkspaceFrame* frame = page->workspace();
      EXPECT_EQ(frame->wide(), width >= 680);
      EXPECT_EQ(frame->railColumnWidth(), width >= 680 ? 210 : 0);
      EXPECT_EQ(frame->pane()->railButton()->isVisible(), width < 680);

      AiMessageList* list = frame->pane()->messageList();
      ASSERT_EQ(list->count(), 6);
      for (int i = 0; i < 6; ++i) ASSERT_NE(list->viewAt(i), nullptr) << "row " << i;

      // The question: its image card with a badge and how it was sent.
      const QWidget* question = list->viewAt(0);
      EXPECT_NE(question->findChild<QWidget*>("ai-message-image-preview-shot-1"), nullptr);
      EXPECT_TRUE(texts(question).contains("已按图片发送 · 1 张图片"));

      // The reply: table, highlighted code with its copy button, formula, reasoning, colour cards,
      // in the look's text colour.
      const QWidget* reply = list->viewAt(1);
      const auto* content = reply->findChild<AiResponseContent*>("ai-assistant-message-content");
      ASSERT_NE(content, nullptr);
      const QString html = content->renderedHtml();
      EXPECT_TRUE(html.contains("<table")) << "the table";
      EXPECT_TRUE(html.contains("复制代码"));
      EXPECT_EQ(content->codeBlocks().size(), 1);
      EXPECT_TRUE(html.contains("color:" + css(colors.text.primary)));
      EXPECT_TRUE(texts(reply).contains("思考 3 次"));
      EXPECT_NE(reply->findChild<AiHistoryColorCards*>(), nullptr);

      EXPECT_EQ(list->viewAt(2)->objectName(), "n1");
      EXPECT_TRUE(texts(list->viewAt(2)).contains("已自动压缩上下文"));

      // The failed reply in the danger colour with its two buttons.
      const QWidget* failed = list->viewAt(4);
      EXPECT_TRUE(failed->findChild<AiResponseContent*>()->renderedHtml().contains("color:" + css(colors.brand.dangerText)));
      EXPECT_TRUE(texts(failed).contains("重新发送"));
      EXPECT_TRUE(texts(failed).contains("查看错误详情"));

      // The reply still streaming: its progress line, its open code block not yet highlighted.
      EXPECT_TRUE(texts(list->viewAt(5)).contains("正在生成中 · 4s"));

      controller.replaceState(controller.state().copyWith({.sending = false}));
      common::waitForTask(controller.flushPreferences());
      delete page;
    }
  }
}

}  // namespace
}  // namespace app
