#include "tools/ui_shots/ai_chat_shots.h"

#include <QTemporaryDir>

#include "app/core/ai_chat_session/ai_chat_controller_test_support.h"
#include "app/features/ai_chat/ai_chat_fixture_conversation.h"
#include "app/features/ai_chat/ai_chat_window_page.h"
#include "app/features/ai_chat/ai_message_list.h"
#include "app/features/ai_chat/ai_workspace_frame.h"
#include "app/features/settings/page_test_support.h"

namespace app {

void aiChatShots(const std::function<void(QWidget* window, const QString& name)>& save) {
  QTemporaryDir images;
  for (bool dark : {false, true}) {
    for (const auto& [width, form] : {std::pair{920, "wide"}, std::pair{620, "narrow"}}) {
      testing::ChatFixture chat;
      chat.catalog.catalog.providers = {testing::chatProvider("local", "http://127.0.0.1:9", {testing::chatModel("tiny")})};
      chat.catalog.catalog.activeProviderId = "local";
      AiChatController& controller = chat.start();
      controller.replaceConversation(testing::fixtureConversation(chat.active(), images.filePath("shot.png")));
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
  }
}

}  // namespace app
