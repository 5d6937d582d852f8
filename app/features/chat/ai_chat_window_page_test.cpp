#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/core/chat/session/ai_chat_controller_test_support.h"
#include "app/features/chat/ai_capability_prompt_dock.h"
#include "app/features/chat/ai_chat_window_page.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/features/chat/ai_composer.h"
#include "app/features/chat/ai_conversation_pane.h"
#include "app/features/chat/ai_message_actions.h"
#include "app/features/chat/ai_message_list.h"
#include "app/features/chat/ai_response_content.h"
#include "app/features/chat/ai_workspace_frame.h"
#include "app/features/chat/turn_budget.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/tool_window/tool_window_action_registry.h"
#include "app/shared/widgets/tool_window/tool_window_host_scope.h"
#include "common/wait_for_task.h"

// The chat page over a real controller (real gateway, registry and preference file; the catalog
// in memory, nothing is sent), inside a stand-in for its tool-group window.
namespace app {
namespace {

using testing::chatModel;
using testing::chatProvider;

class WindowActions : public ToolWindowHostScope, public ToolWindowActions {
 public:
  bool isPinned = false;
  int hides = 0;
  int captures = 0;
  bool refuseCapture = false;
  ToolWindowActions& actions() override { return *this; }
  ToolWindowPhase phase() const override { return ToolWindowPhase::idle; }
  bool pinned() const override { return isPinned; }
  QCoro::Task<void> openTransfer(ToolTransfer) override { co_return; }
  QCoro::Task<void> capture() override {
    ++captures;
    if (refuseCapture) throw std::runtime_error("refused");
    co_return;
  }
  QCoro::Task<void> hide() override {
    ++hides;
    co_return;
  }
  QCoro::Task<void> togglePin() override { co_return; }
};

void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class AiChatWindowPageTest : public ::testing::Test, public testing::ChatFixture {
 protected:
  void SetUp() override {
    catalog.catalog.providers = {chatProvider("local", "http://127.0.0.1:9", {chatModel("tiny", 32000, true, true)})};
    catalog.catalog.activeProviderId = "local";
    start();
    ToolWindowHostScope::attach(&window, &actions);
    AiChatWindowPageDependencies d;
    d.controller = controller.get();
    d.chooseFiles = [this](platform::FileDialogRequest request) -> QCoro::Task<QStringList> {
      requests.push_back(request);
      QStringList files = picked;
      co_return files;
    };
    page = new AiChatWindowPage(std::move(d), &window);
    ToolWindowTabActionScope::attach(page, "tab-1", &registry);
    window.resize(900, 640);
    page->resize(900, 640);
    window.show();
    settle();
  }
  void resize(int width) {
    window.resize(width, 640);
    page->resize(width, 640);
    settle();
  }
  void escape() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page, &press);
  }
  const ToolWindowActionItem& barItem(const QString& id) {
    const ToolWindowActionModel* model = registry.modelFor("tab-1");
    EXPECT_TRUE(model);
    for (const ToolWindowActionItem& item : model->items)
      if (item.id == id) return item;
    throw std::runtime_error("no item " + id.toStdString());
  }
  AiConversationPane* pane() { return page->workspace()->pane(); }

  QWidget window;
  WindowActions actions;
  ToolWindowActionRegistry registry;
  AiChatWindowPage* page = nullptr;
  QStringList picked;
  std::vector<platform::FileDialogRequest> requests;
};

TEST_F(AiChatWindowPageTest, TheRailCreatesSwitchesRenamesAndDeletesConversations) {
  AiConversationRail* rail = page->workspace()->railColumn();
  ASSERT_TRUE(rail->isVisible());
  EXPECT_EQ(rail->rowTitles(), QStringList{"新对话"});
  rail->findChild<QToolButton*>("ai-new-conversation")->click();
  settle();
  ASSERT_EQ(controller->state().visibleConversations().size(), 2u);
  const QString created = controller->state().activeConversationId;
  const QString first = controller->state().visibleConversations()[1].id;
  EXPECT_EQ(rail->rowTitles(), QStringList({"新对话", "新对话"}));

  rail->tapConversation(first);
  EXPECT_EQ(controller->state().activeConversationId, first);
  EXPECT_TRUE(rail->isVisible()) << "the side column stays after a selection";

  // Rename through the dialog: a blank title changes nothing, a name is trimmed and kept.
  auto renaming = page->rename(*controller->state().conversationById(created));
  settle();
  auto* field = window.window()->findChild<QLineEdit*>("ai-rename-field");
  ASSERT_TRUE(field);
  EXPECT_EQ(field->text(), "新对话");
  AppModalRoute::closeWith(field, QVariant(QStringLiteral("   ")));
  common::waitForTask(std::move(renaming));
  EXPECT_EQ(controller->state().conversationById(created)->title, "新对话");
  renaming = page->rename(*controller->state().conversationById(created));
  settle();
  AppModalRoute::closeWith(window.window()->findChild<QLineEdit*>("ai-rename-field"), QVariant(QStringLiteral(" 周报 ")));
  common::waitForTask(std::move(renaming));
  EXPECT_EQ(controller->state().conversationById(created)->title, "周报");
  settle();
  EXPECT_TRUE(rail->rowTitles().contains("周报"));

  // Delete asks first; confirming removes the conversation.
  auto deleting = page->deleteConversation(*controller->state().conversationById(created));
  settle();
  auto* confirm = window.window()->findChild<AppConfirmDialog*>();
  ASSERT_TRUE(confirm);
  QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
  common::waitForTask(std::move(deleting));
  EXPECT_EQ(controller->state().conversationById(created), nullptr);
  EXPECT_EQ(controller->state().visibleConversations().size(), 1u);
}

TEST_F(AiChatWindowPageTest, ModeTabsSwitchAndCountAllConversations) {
  auto* tabs = page->workspace()->railColumn()->findChild<AiModeTabs*>("ai-mode-tabs");
  ASSERT_TRUE(tabs);
  controller->setMode(AiChatMode::work);
  settle();
  EXPECT_EQ(controller->state().mode, AiChatMode::work);
  page->workspace()->railColumn()->findChild<QToolButton*>("ai-new-conversation")->click();
  EXPECT_EQ(controller->state().visibleConversations().size(), 2u);
  EXPECT_EQ(controller->state().visibleConversations().front().title, "新任务");
  QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(10, 20));  // the question tab
  EXPECT_EQ(controller->state().mode, AiChatMode::question);
  tabs->resize(199, 42);
  EXPECT_TRUE(tabs->compact());
  tabs->resize(200, 42);
  EXPECT_FALSE(tabs->compact());
}

TEST_F(AiChatWindowPageTest, EscapeClosesTheOverlayThenTheDockThenHidesUnlessPinned) {
  resize(600);
  ASSERT_FALSE(page->workspace()->wide());
  page->openRail();
  page->openCapabilities();
  ASSERT_TRUE(page->workspace()->overlayShown());
  escape();
  EXPECT_FALSE(page->railOverlayOpen());
  EXPECT_TRUE(page->capabilityDockOpen());
  escape();
  EXPECT_FALSE(page->capabilityDockOpen());
  EXPECT_EQ(actions.hides, 0);
  actions.isPinned = true;
  escape();
  EXPECT_EQ(actions.hides, 0);
  actions.isPinned = false;
  escape();
  EXPECT_EQ(actions.hides, 1);

  // While a reply is sent the key is left to others.
  page->openRail();
  controller->replaceState(controller->state().copyWith({.sending = true}));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(page, &press);
  EXPECT_FALSE(press.isAccepted());
  EXPECT_TRUE(page->railOverlayOpen());
}

TEST_F(AiChatWindowPageTest, TheRailButtonAndTheBreakpoint) {
  resize(680);
  ASSERT_TRUE(page->workspace()->wide());
  EXPECT_EQ(barItem("rail").tooltip, "折叠会话列表");
  EXPECT_FALSE(barItem("rail").selected);
  EXPECT_EQ(barItem("screenshot").tooltip, "截图");
  EXPECT_EQ(barItem("upload").tooltip, "选择图片");
  barItem("rail").onPressed();
  settle();
  EXPECT_TRUE(page->railCollapsed());
  EXPECT_EQ(barItem("rail").tooltip, "展开会话列表");
  EXPECT_TRUE(barItem("rail").selected);
  EXPECT_TRUE(barItem("rail").color.has_value());

  resize(679);
  EXPECT_FALSE(page->workspace()->wide());
  EXPECT_EQ(page->workspace()->railColumnWidth(), 0);
  EXPECT_TRUE(pane()->railButton()->isVisible());
  barItem("rail").onPressed();
  settle();
  EXPECT_TRUE(page->workspace()->overlayShown());
  // Choosing a conversation in the overlay closes it; the flag survives widening.
  page->workspace()->overlayRail()->tapConversation(controller->state().activeConversationId);
  EXPECT_FALSE(page->railOverlayOpen());
  page->openRail();
  resize(900);
  EXPECT_FALSE(page->workspace()->overlayShown());
  resize(600);
  EXPECT_TRUE(page->workspace()->overlayShown());
}

TEST_F(AiChatWindowPageTest, CaptureAndImageRequestsPrepareTheirIntent) {
  common::waitForTask(page->requestCapture(false));
  EXPECT_EQ(actions.captures, 1);
  EXPECT_EQ(controller->captureIntent(), AiCaptureIntent::attachment);
  actions.refuseCapture = true;
  {
    AppFeedbackHost feedback(page, AppFeedbackPlacement::toolWindow, &window);
    feedback.resize(window.size());
    feedback.show();
    common::waitForTask(page->requestCapture(true));
    EXPECT_FALSE(controller->captureIntent()) << "a refused request forgets what it was for";
    ASSERT_TRUE(feedback.current().has_value());
    EXPECT_EQ(feedback.current()->message, QStringLiteral("截图请求未被接受，请稍后重试"));
    EXPECT_EQ(feedback.current()->tone, AppFeedbackTone::error);
    feedback.dismiss();
    page->setParent(&window);  // the fixture owns the page
    page->show();
  }

  QTemporaryDir dir;
  const QString png = dir.filePath("shot.png");
  QImage(12, 8, QImage::Format_ARGB32).save(png);
  const QString bogus = dir.filePath("bogus.png");
  QFile file(bogus);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not an image");
  file.close();
  picked = {bogus};
  common::waitForTask(page->pickImageForAttachment());
  EXPECT_TRUE(controller->state().draftAttachments.empty());
  picked = {png};
  common::waitForTask(page->pickImageForAttachment());
  ASSERT_EQ(controller->state().draftAttachments.size(), 1u);
  const ToolInput& image = controller->state().draftAttachments.front();
  EXPECT_TRUE(image.assetId.startsWith("upload-"));
  EXPECT_EQ(image.width, 12);
  EXPECT_EQ(image.height, 8);
  EXPECT_EQ(requests.back().filters.front().label, "图片");
}

TEST_F(AiChatWindowPageTest, ACaptureHandedToTheChatGivesTheDraftTheKeyboard) {
  QTemporaryDir dir;
  const QString png = dir.filePath("shot.png");
  QImage(12, 8, QImage::Format_ARGB32).save(png);
  const ToolTransfer capture = ToolTransferCodec::fromCapture(DesktopWindowKind::aiChat, png, 12, 8);
  page->setFocus();
  ASSERT_NE(window.focusWidget(), page->draftField());
  controller->acceptTransfer(capture);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.focusWidget(), page->draftField());
  EXPECT_EQ(controller->state().draftAttachments.size(), 1u);

  // Handed over while the window is hidden: the draft takes the keyboard once it is shown.
  page->setFocus();
  window.hide();
  controller->acceptTransfer(capture);
  QCoreApplication::processEvents();
  window.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(window.focusWidget(), page->draftField());
}

TEST_F(AiChatWindowPageTest, ATextFileJoinsTheDraftAndLeavesWithItsAttachment) {
  QTemporaryDir dir;
  const QString path = dir.filePath("notes.txt");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("第一行\n");
  file.close();
  picked = {path};
  page->draftField()->setPlainText("abc  ");
  EXPECT_EQ(controller->state().draft, "abc  ") << "the field writes through to the state";
  common::waitForTask(page->pickFile());
  const QString draft = controller->state().draft;
  EXPECT_TRUE(draft.startsWith("abc\n\n[文件：notes.txt]\n")) << draft.toStdString();
  EXPECT_EQ(page->draftField()->toPlainText(), draft) << "and the state back into the field";
  ASSERT_EQ(controller->state().draftAttachments.size(), 1u);
  EXPECT_EQ(requests.back().filters.front().label, "文本和代码文件");
  page->removeAttachment(controller->state().draftAttachments.front());
  EXPECT_EQ(controller->state().draft, "abc");
  EXPECT_TRUE(controller->state().draftAttachments.empty());
}

TEST_F(AiChatWindowPageTest, TheListIsLazyAndAGrowingReplyIsUpdatedInPlace) {
  ChatConversation conversation = active();
  EXPECT_EQ(pane()->messageList()->count(), 0);
  for (int i = 0; i < 500; ++i)
    conversation.messages.push_back(ChatMessage{.id = QString("m%1").arg(i),
                                                .role = i % 2 ? "assistant" : "user",
                                                .content = QString("第 %1 条消息，带一点 **格式**。").arg(i)});
  ChatMessage reply{.id = "streaming", .role = "assistant", .content = "正在", .status = ChatMessageStatus::sending};
  conversation.messages.push_back(reply);
  controller->replaceConversation(conversation);
  settle();
  AiMessageList* list = pane()->messageList();
  ASSERT_EQ(list->count(), 501);
  EXPECT_LT(list->builtViews(), 40);
  list->scrollToLatest();
  QTest::qWaitFor([&] { return list->viewAt(500) && list->viewAt(500)->findChild<AiResponseContent*>(); }, 3000);
  AiMessageView* view = list->viewAt(500);
  ASSERT_TRUE(view);
  auto* content = view->findChild<AiResponseContent*>("ai-assistant-message-content");
  ASSERT_TRUE(content);
  const int preparations = content->preparations();
  AiMessageView* neighbour = list->viewAt(499);
  conversation.messages.back().content = "正在生成更长的回答";
  controller->replaceConversation(conversation);
  settle();
  EXPECT_EQ(list->viewAt(500), view);
  EXPECT_EQ(list->viewAt(499), neighbour) << "unchanged rows keep their views";
  EXPECT_EQ(content->content(), "正在生成更长的回答");
  EXPECT_EQ(content->preparations(), preparations + 1);
  EXPECT_EQ(pane()->statusText(), "就绪");

  // A reply that grows by many lines gets its new height (runs, layouts and the row measured
  // again); only the changed row is measured again, and every built row still has its height and
  // lies right under the one before.
  conversation.messages.back().content = QStringLiteral("很长的一段回答。").repeated(60) + "\n\n| a | b |\n|---|---|\n| 1 | 2 |";
  controller->replaceConversation(conversation);
  settle();
  const AiMessageView* above = nullptr;
  for (int i = 0; i < list->count(); ++i) {
    const AiMessageView* row = list->viewAt(i);
    if (!row) {
      above = nullptr;
      continue;
    }
    EXPECT_EQ(row->height(), row->heightForWidth(row->width())) << "row " << i;
    if (above) {
      EXPECT_EQ(row->y(), above->geometry().bottom() + 1) << "row " << i;
    }
    above = row;
  }
  ASSERT_EQ(list->viewAt(500), view) << "still refreshed in place";
  EXPECT_GT(view->height(), 200) << "the whole grown reply is shown";
  EXPECT_EQ(content->content(), conversation.messages.back().content);

  // Complete, the reply keeps its row and its drawn text (moved, every run would take its style
  // again); the row shows its edit actions.
  const int renders = content->segmentRenders();
  conversation.messages.back().status = ChatMessageStatus::complete;
  controller->replaceConversation(conversation);
  settle();
  AiMessageView* completed = list->viewAt(500);
  ASSERT_TRUE(completed);
  EXPECT_EQ(completed, view);
  EXPECT_EQ(completed->findChild<AiResponseContent*>("ai-assistant-message-content"), content);
  EXPECT_LE(content->segmentRenders(), renders + 1);
  EXPECT_TRUE(content->isVisible());
  EXPECT_TRUE(completed->findChild<AiMessageActions*>()->itemNames().contains("编辑回答"));
  EXPECT_EQ(completed->height(), completed->heightForWidth(completed->width()));

  // A reply's first text arrives in place, and its copy button copies the text of now.
  conversation.messages.push_back(ChatMessage{.id = "next", .role = "assistant", .status = ChatMessageStatus::sending});
  controller->replaceConversation(conversation);
  settle();
  list->scrollToLatest();
  QTest::qWaitFor([&] { return list->viewAt(501) && list->viewAt(501)->findChild<AiMessageActions*>(); }, 3000);
  AiMessageView* next = list->viewAt(501);
  ASSERT_TRUE(next);
  const auto* actions = next->findChild<AiMessageActions*>();
  ASSERT_TRUE(actions);
  EXPECT_FALSE(actions->itemNames().contains("复制回答")) << "nothing to copy yet";
  for (const char* text : {"第一句", "第一句，第二句"}) {
    conversation.messages.back().content = QString::fromUtf8(text);
    controller->replaceConversation(conversation);
    settle();
  }
  ASSERT_EQ(list->viewAt(501), next);
  ASSERT_TRUE(actions->itemNames().contains("复制回答"));
  QToolButton* copy = nullptr;
  for (QToolButton* button : actions->findChildren<QToolButton*>())
    if (button->toolTip() == "复制回答") copy = button;
  ASSERT_TRUE(copy);
  copy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "第一句，第二句");
}

// A long complete reply opened again is read off the window's loop and drawn in pieces over
// several turns; scrolled far away and back it keeps its view, its drawing and its height.
TEST_F(AiChatWindowPageTest, ALongReplyIsDrawnOnceAndKeepsItsViewOutOfView) {
  ChatConversation conversation = active();
  QString text;
  for (int i = 0; text.size() < 300'000; ++i) text += QStringLiteral("第 %1 段：一段较长的回答，带 **格式** 和 `代码`。\n\n").arg(i);
  conversation.messages.push_back(ChatMessage{.id = "question", .role = "user", .content = "请详细回答"});
  conversation.messages.push_back(ChatMessage{.id = "long", .role = "assistant", .content = text});
  for (int i = 0; i < 80; ++i)
    conversation.messages.push_back(ChatMessage{.id = QString("m%1").arg(i), .role = i % 2 ? "assistant" : "user",
                                                .content = QString("第 %1 条消息").arg(i)});
  controller->replaceConversation(conversation);
  settle();
  AiMessageList* list = pane()->messageList();
  list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);  // as the user scrolls
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->viewAt(1) != nullptr; }, 3000));
  AiMessageView* view = list->viewAt(1);
  auto* content = view->findChild<AiResponseContent*>("ai-assistant-message-content");
  ASSERT_TRUE(content);
  EXPECT_TRUE(content->drawingPending()) << "not drawn whole in the turn it was built";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !content->drawingPending(); }, 30'000));
  settle();  // the list measures the last runs
  const int renders = content->segmentRenders();
  const int preparations = content->preparations();
  EXPECT_GT(renders, 10) << "drawn in runs";
  const int height = view->height();

  list->scrollToLatest();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->verticalScrollBar()->value() == list->verticalScrollBar()->maximum(); }, 3000));
  settle();
  EXPECT_EQ(list->viewAt(1), view) << "kept, hidden";
  EXPECT_FALSE(view->isVisible());
  list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);  // as the user scrolls
  settle();
  EXPECT_EQ(list->viewAt(1), view);
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(content->segmentRenders(), renders) << "nothing drawn again";
  EXPECT_EQ(content->preparations(), preparations);
  EXPECT_EQ(view->height(), height);
}

// A conversation that arrives in a turn whose time is spent (a restore lands in the turn that
// decoded it) gets its views in the turns after, and once built its rows lie one under the other
// with the end in view, as if built at once.
TEST_F(AiChatWindowPageTest, AConversationArrivingInASpentTurnIsBuiltInTheTurnsAfter) {
  struct Case {
    const char* name;
    int messages;
    QString reply;
  };
  const Case cases[] = {
      {"many short rows", 40, QStringLiteral("一条带 **格式** 的回答。")},
      {"a long reply last", 2, QStringLiteral("很长的一段回答，带 `代码`。\n\n").repeated(4000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChatConversation conversation = active();
    conversation.messages.clear();
    for (int i = 0; i < c.messages; ++i)
      conversation.messages.push_back(ChatMessage{.id = QString("%1-%2").arg(c.name).arg(i),
                                                  .role = i % 2 ? "assistant" : "user",
                                                  .content = i % 2 ? c.reply : QString("第 %1 个问题").arg(i)});
    AiMessageList* list = pane()->messageList();
    int builtInTheTurn = -1;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
      while (!TurnBudget::turnSpent(30'000'000)) {
      }
      controller->replaceConversation(conversation);
      builtInTheTurn = list->builtViews();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (builtInTheTurn < 0) return;
      const AiMessageView* last = list->viewAt(list->count() - 1);
      if (last && last->isVisible() && last->geometry().bottom() == list->viewport()->height() - 10 - 1) loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(builtInTheTurn, 0) << "nothing built in the spent turn";
    ASSERT_EQ(list->count(), c.messages);
    const AiMessageView* last = list->viewAt(list->count() - 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->geometry().bottom(), list->viewport()->height() - 10 - 1) << "the end in view";
    // Every row reaching into the view has its view, right under the one above it.
    for (int i = list->count() - 1; i > 0 && list->viewAt(i)->y() > 0; --i) {
      ASSERT_TRUE(list->viewAt(i - 1)) << "row " << i - 1;
      EXPECT_EQ(list->viewAt(i)->y(), list->viewAt(i - 1)->geometry().bottom() + 1) << "row " << i;
    }
  }
}

// A reply whose text takes several turns to draw, above the last message, in a list that follows
// its end: the reply's row is measured again as each late piece lands, and the last row keeps its
// view (it never left the end, where the list stays) and lies right under the full reply.
TEST_F(AiChatWindowPageTest, ARowDrawnOverSeveralTurnsGrowsAndTheRowBelowStaysInView) {
  ChatConversation conversation = active();
  conversation.messages.push_back(ChatMessage{.id = "q", .role = "user", .content = "问"});
  conversation.messages.push_back(ChatMessage{.id = "a", .role = "assistant",
                                              .content = QStringLiteral("很长的一段回答。\n\n").repeated(12000) + "the end",
                                              .status = ChatMessageStatus::complete});
  conversation.messages.push_back(ChatMessage{.id = "q2", .role = "user", .content = "再问"});
  controller->replaceConversation(conversation);
  AiMessageList* list = pane()->messageList();
  ASSERT_TRUE(list->viewAt(1));
  auto* content = list->viewAt(1)->findChild<AiResponseContent*>("ai-assistant-message-content");
  ASSERT_TRUE(content);
  ASSERT_TRUE(content->drawingPending()) << "the text is drawn over several turns";
  list->scrollToLatest();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->viewAt(2) != nullptr; }, 3000));
  const AiMessageView* last = list->viewAt(2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !content->drawingPending(); }, 20'000));
  settle();
  const AiMessageView* reply = list->viewAt(1);
  ASSERT_TRUE(reply);
  EXPECT_GT(content->height(), 12000 * 20);
  EXPECT_EQ(reply->height(), reply->heightForWidth(reply->width()));
  EXPECT_GE(reply->height(), content->height());
  EXPECT_EQ(list->viewAt(2), last) << "the last row kept its view";
  ASSERT_TRUE(list->viewAt(2));
  EXPECT_EQ(list->viewAt(2)->y(), reply->geometry().bottom() + 1);
  EXPECT_EQ(list->viewAt(2)->geometry().bottom(), list->viewport()->height() - 10 - 1) << "the end in view";
}

TEST_F(AiChatWindowPageTest, TheCapabilityDockSwitchesTemplatesAndAppliesItsPrompt) {
  using C = AiAgentCapability;
  controller->setGlobalCapabilities({});
  page->openCapabilities();
  settle();
  AiCapabilityPromptDock* dock = page->capabilityDock();
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(dock->objectName(), QStringLiteral("ai-capability-prompt-dock"));
  QWidget* pane = page->workspace()->pane();
  EXPECT_EQ(dock->parentWidget(), pane);
  EXPECT_EQ(dock->geometry(), QRect(pane->width() - 12 - 360, 12, 360, pane->height() - 24));
  QWidget* editor = dock->findChild<QWidget*>(QStringLiteral("ai-capability-scenario-editor"));
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->isVisibleTo(dock));  // nothing on yet

  const auto button = [&](const QString& name) { return dock->findChild<QPushButton*>(name); };
  ASSERT_NE(button(QStringLiteral("ai-capability-template-desktop")), nullptr);
  button(QStringLiteral("ai-capability-template-desktop"))->click();
  settle();
  EXPECT_EQ(controller->state().globalCapabilities, (std::vector<C>{C::screenshot, C::windows, C::browser}));
  EXPECT_TRUE(button(QStringLiteral("ai-capability-template-desktop"))->isChecked());
  EXPECT_FALSE(button(QStringLiteral("ai-capability-template-image"))->isChecked());
  EXPECT_TRUE(editor->isVisibleTo(dock));
  EXPECT_TRUE(dock->scenarioInput()->toPlainText().startsWith(QStringLiteral("请打开目标应用")));

  // One more row: the card loses its selected look.
  QPushButton* ocr = nullptr;
  for (QPushButton* row : dock->findChildren<QPushButton*>(QStringLiteral("ai-capability-row")))
    if (row->accessibleName() == QStringLiteral("OCR 识别")) ocr = row;
  ASSERT_NE(ocr, nullptr);
  EXPECT_FALSE(ocr->isChecked());
  ocr->click();
  settle();
  EXPECT_EQ(controller->state().globalCapabilities.size(), 4u);
  EXPECT_FALSE(button(QStringLiteral("ai-capability-template-desktop"))->isChecked());

  // The computer tab lists only its two capabilities.
  for (QPushButton* tab : dock->findChildren<QPushButton*>(QStringLiteral("ai-capability-group-tab")))
    if (tab->text() == QStringLiteral("电脑操作")) tab->click();
  settle();
  EXPECT_EQ(dock->findChildren<QPushButton*>(QStringLiteral("ai-capability-row")).size(), 2);

  // Blanks turn both buttons off; applying sends the trimmed text to the draft and closes.
  QPushButton* apply = nullptr;
  QPushButton* copy = nullptr;
  for (QPushButton* b : editor->findChildren<QPushButton*>()) {
    if (b->text() == QStringLiteral("应用到对话")) apply = b;
    if (b->text() == QStringLiteral("复制提示词")) copy = b;
  }
  ASSERT_TRUE(apply && copy);
  dock->scenarioInput()->setPlainText(QStringLiteral("   "));
  EXPECT_FALSE(apply->isEnabled());
  EXPECT_FALSE(copy->isEnabled());
  dock->scenarioInput()->setPlainText(QStringLiteral("  截图后告诉我结果  "));
  EXPECT_TRUE(apply->isEnabled());
  copy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("截图后告诉我结果"));
  apply->click();
  settle();
  EXPECT_EQ(controller->state().draft, QStringLiteral("截图后告诉我结果"));
  EXPECT_FALSE(page->capabilityDockOpen());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(page->capabilityDock(), nullptr);
}

}  // namespace
}  // namespace app
