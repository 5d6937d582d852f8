#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QImage>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QToolButton>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QEventLoop>

#include "app/core/agent/tools/ai_agent_script_tools.h"
#include "app/core/ai/gateway/testing/gateway_test_support.h"
#include "app/core/chat/session/ai_chat_context.h"
#include "app/core/chat/session/ai_chat_controller_test_support.h"
#include "app/features/chat/ai_agent_approval_host.h"
#include "app/features/chat/ai_chat_window_page.h"
#include "app/features/chat/ai_composer.h"
#include "app/features/chat/ai_context_usage_indicator.h"
#include "app/features/chat/ai_draft_attachment_strip.h"
#include "app/features/chat/ai_image_crop_dialog.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/image_number_badge.h"
#include "app/shared/widgets/theme_primary_button.h"
#include "common/wait_for_task.h"
#include "tests/support/http/loopback_http_server.h"

// The composer on the chat page over the real controller and gateway, against a loopback
// provider that answers from a script.
namespace app {
using tolvane::test::HttpReply;
using tolvane::test::LoopbackHttpServer;
namespace {

using common::Json;

QByteArray answer(const std::string& text) {
  return QByteArray::fromStdString(
      Json{{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", text}}}}})}}.dump());
}

class AiComposerTest : public ::testing::Test, public testing::ChatFixture {
 protected:
  // A provider whose name says DeepSeek streams its replies; the server may run on a thread of its
  // own, so that a flood it writes competes with this loop as a real provider's would.
  explicit AiComposerTest(QString providerId = QStringLiteral("local"),
                          LoopbackHttpServer::Threading threading = LoopbackHttpServer::Threading::caller,
                          ai::AiReplyLimits limits = {})
      : ChatFixture(limits), providerId_(std::move(providerId)), server({.threading = threading}) {}

  void SetUp() override {
    catalog.catalog.providers = {testing::chatProvider(providerId_, server.baseUrl(), {testing::chatModel("tiny")})};
    catalog.catalog.activeProviderId = providerId_;
    start();
    AiChatWindowPageDependencies d;
    d.controller = controller.get();
    d.chooseFiles = [this](platform::FileDialogRequest) -> QCoro::Task<QStringList> {
      QStringList files = picked;
      co_return files;
    };
    d.imageFolder = cropFolder();
    d.approvals = &broker;
    d.openAiSettings = [this] { ++settingsOpened; };
    page = new AiChatWindowPage(std::move(d), &window);
    window.resize(900, 640);
    page->resize(900, 640);
    window.show();
    QCoreApplication::processEvents();
  }
  QToolButton* sendButton() const { return page->findChild<QToolButton*>(QStringLiteral("ai-composer-send")); }
  bool waitUntilIdle() {
    return QTest::qWaitFor([this] { return !controller->state().sending; }, 10'000);
  }

  QString cropFolder() const { return images.filePath(QStringLiteral("crops")); }
  // Crops the only draft attachment through its card and confirms the dialog at once.
  void cropThroughTheCard() {
    AiDraftAttachmentStrip* strip = page->findChild<AiDraftAttachmentStrip*>();
    ASSERT_EQ(strip->cards().size(), 1u);
    auto* crop = strip->cards()[0]->findChild<QToolButton*>(QStringLiteral("ai-attachment-crop"));
    ASSERT_NE(crop, nullptr);
    crop->click();
    AiImageCropDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      dialog = page->window()->findChild<AiImageCropDialog*>();
      return dialog != nullptr;
    }, 5'000));
    EXPECT_EQ(dialog->sizeText(), QStringLiteral("680 × 340"));
    auto* confirm = dialog->confirmButton()->findChild<ThemePrimaryButton*>();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
  }

  QString providerId_;
  QTemporaryDir images;
  LoopbackHttpServer server;
  QWidget window;
  AiChatWindowPage* page = nullptr;
  QStringList picked;  // what the file dialog answers
  int settingsOpened = 0;
};

// A file with Windows line endings: the composer hands its block back with plain line feeds, and
// the block still travels once.
TEST_F(AiComposerTest, ATextFileAttachedToTheDraftIsSentOnce) {
  const QString path = images.filePath(QStringLiteral("notes.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("marker-line-one\r\nmarker-line-two\r\n");
  file.close();
  picked = {path};
  common::waitForTask(page->pickFile());
  ASSERT_EQ(controller->state().draftAttachments.size(), 1u);
  server.enqueue(HttpReply::json(200, answer("收到")));
  QTest::keyClick(page->draftField(), Qt::Key_Return);
  ASSERT_TRUE(waitUntilIdle());
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].body.count("marker-line-two"), 1) << server.requests()[0].body.toStdString();
}

QByteArray toolCallReply(const std::string& name, const Json& arguments) {
  const Json call = {{"id", "call-1"}, {"type", "function"}, {"function", {{"name", name}, {"arguments", arguments.dump()}}}};
  return QByteArray::fromStdString(
      Json{{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", ""}, {"tool_calls", {call}}}}}})}}.dump());
}

// In ask mode a tool call waits for the real dialog on the page: allowed, the command runs and its
// output reaches the model; refused, it does not run and the model hears of the refusal.
TEST_F(AiComposerTest, AToolCallInAskModeRunsOnlyWhenItsDialogAllowsIt) {
  common::waitForTask(AiAgentCapabilityPreferences(prefs()).setEnabled(AiAgentCapability::shell, true));
  AiAgentScriptTools::registerOn(registry);
  controller->setMode(AiChatMode::work);
  controller->setPermissionMode(PermissionMode::ask);
  for (const bool allow : {true, false}) {
    SCOPED_TRACE(allow ? "allow" : "deny");
    const QString marker = images.filePath(allow ? QStringLiteral("allowed") : QStringLiteral("refused"));
    const std::string command = QStringLiteral("echo ran > '%1'; echo ran-%2").arg(marker, allow ? "allow" : "deny").toStdString();
    server.enqueue(HttpReply::json(200, toolCallReply("shell_run", {{"command", command}})));
    server.enqueue(HttpReply::json(200, answer("完成")));
    const std::size_t before = server.requests().size();
    QTest::keyClicks(page->draftField(), "run it");
    QTest::keyClick(page->draftField(), Qt::Key_Return);
    AppConfirmDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      AppModalRoute* route = page->approvalHost()->openDialog();
      return (dialog = route ? qobject_cast<AppConfirmDialog*>(route->content()) : nullptr) != nullptr;
    }, 10'000));
    EXPECT_FALSE(QFile::exists(marker)) << "nothing runs before the answer";
    QWidget* button = allow ? static_cast<QWidget*>(dialog->confirmButton()->findChild<ThemePrimaryButton*>())
                            : dialog->cancelButton();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_EQ(server.requests().size(), before + 2);
    const QByteArray result = server.requests()[before + 1].body;
    EXPECT_EQ(QFile::exists(marker), allow);
    EXPECT_EQ(result.contains(allow ? "ran-allow" : "permissionDenied"), true) << result.right(600).toStdString();
    EXPECT_EQ(active().messages.back().content, QStringLiteral("完成"));
  }
}

// Hostile providers against the real chat page: every reply ends with a failure that says why,
// keeps what arrived, and the page's loop keeps turning. The loop's longest gap and the memory
// after each case are recorded, not asserted.
class AiComposerHostileProviderTest : public AiComposerTest {
 protected:
  AiComposerHostileProviderTest()
      : AiComposerTest(QStringLiteral("deepseek-local"), LoopbackHttpServer::Threading::own,
                       {.bodyBytes = 4 << 20, .sse = {.lineBytes = 1 << 20, .eventBytes = 2 << 20}}) {}

  // Sends one question and waits for the end of the reply and for the failure dialog that follows
  // it, shown and drawn (two ticks after it opened); the longest gap between two turns of a 10 ms
  // timer meanwhile, from the Return that sends. The dialog is closed afterwards, as the user must
  // before the next question.
  qint64 sendAndMeasure() {
    QTest::keyClicks(page->draftField(), "ask");
    QTimer ticker;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    sinceTick.start();
    ticker.start(10);
    QTest::keyClick(page->draftField(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([this] { return controller->state().sending; }, 5'000));
    // Waited for in an event loop of its own: QTest::qWaitFor sleeps between its polls, which would
    // count as the loop's own stalls.
    QEventLoop loop;
    int ticksWithDialog = 0;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
      if (!controller->state().sending && !AppModalRoute::openRoutes(page).isEmpty() && ++ticksWithDialog == 2) loop.quit();
    });
    QTimer::singleShot(25'000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(controller->state().sending);
    EXPECT_EQ(ticksWithDialog, 2) << "the failure dialog appears";
    for (AppModalRoute* route : AppModalRoute::openRoutes(page)) route->close();
    return longest;
  }
  const ChatMessage& reply() { return active().messages.back(); }
};

// Kilobytes of a /proc/self/status line ("VmRSS", "VmHWM").
int statusKilobytes(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(line.indexOf(':') + 1).trimmed().split(' ').front().toInt();
  return -1;
}

QByteArray streamEvent(const QByteArray& content) {
  return "data: {\"choices\":[{\"delta\":{\"content\":\"" + content + "\"}}]}\n\n";
}

// `head` once, then `unit` again and again, as an event stream without end.
HttpReply endlessAfter(QByteArray head, QByteArray unit) {
  HttpReply reply = ai::testing::repeatingReply(unit, std::int64_t{1} << 32, "text/event-stream");
  reply.generate = [head, unit](std::int64_t offset, std::int64_t length) {
    QByteArray out;
    out.reserve(length);
    for (std::int64_t at = offset; at < offset + length; ++at)
      out.append(at < head.size() ? head[qsizetype(at)] : unit[qsizetype((at - head.size()) % unit.size())]);
    return out;
  };
  return reply;
}

HttpReply streamOf(std::vector<QByteArray> pieces, const QByteArray& contentType = "text/event-stream") {
  HttpReply reply;
  reply.headers = {{"Content-Type", contentType}};
  reply.pieces = std::move(pieces);
  return reply;
}

TEST_F(AiComposerHostileProviderTest, EachHostileReplyFailsWithItsReasonAndKeepsWhatArrived) {
  std::string calls;
  for (int i = 0; i < 100000; ++i)
    calls += (i ? "," : "") + std::string(R"({"id":"c)") + std::to_string(i) + R"(","function":{"name":"a"}})";
  HttpReply drip = streamOf({streamEvent("早")});
  for (int i = 0; i < 40; ++i) drip.pieces.push_back(i % 2 ? "a" : ":");
  drip.pause = std::chrono::milliseconds(300);
  struct Case {
    const char* name;
    HttpReply reply;
    QString failure;   // the start of what the user reads
    QString received;  // what the reply shows of what arrived
    bool tools = false;  // asked with tools: not streamed
  };
  const std::vector<Case> cases{
      {"flood", ai::testing::floodingStream(), QStringLiteral("AI 回复超过大小上限，已停止接收；已保留收到的内容"),
       QStringLiteral("flood flood flood")},
      {"no line feed", endlessAfter(streamEvent("先到 "), "a"), QStringLiteral("AI 流式输出的单行或单个事件超过大小上限"),
       QStringLiteral("先到 ")},
      {"no event end", endlessAfter(streamEvent("先到的字"), streamEvent("丢").chopped(1)),
       QStringLiteral("AI 流式输出的单行或单个事件超过大小上限"), QStringLiteral("先到的字")},
      {"drip", drip, QStringLiteral("AI 供应商响应超时"), QStringLiteral("早")},
      {"html", streamOf({"<!DOCTYPE html><html><body>Login</body></html>"}, "text/html; charset=utf-8"),
       QStringLiteral("AI 接口返回了网页（HTML）而不是 JSON"), QString()},
      {"invalid UTF-8", streamOf({streamEvent("完好的 "), streamEvent("\xC3\x28")}),
       QStringLiteral("AI 流式输出中断或返回格式异常，已保留收到的内容"), QStringLiteral("完好的 ")},
      {"100k tool calls",
       HttpReply::json(200, QByteArray::fromStdString(R"({"choices":[{"message":{"content":"","tool_calls":[)" + calls + "]}}]}")),
       QStringLiteral("AI 一次请求了 100000 个工具调用，超过上限 64，任务已停止，未执行任何工具"), QString(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    catalog.catalog.providers[0].timeoutSeconds = QByteArray(c.name) == "drip" ? 1 : 20;
    // With tools offered the reply is not streamed.
    if (c.tools) {
      AiAgentScriptTools::registerOn(registry);
      controller->setMode(AiChatMode::work);
    }
    server.enqueue(c.reply);
    const qint64 longest = sendAndMeasure();
    RecordProperty(std::string(c.name) + " longestLoopGapMs", static_cast<int>(longest));
    RecordProperty(std::string(c.name) + " rssKB", statusKilobytes("VmRSS"));
    // The failure log's first line is what the user reads.
    EXPECT_EQ(reply().status, ChatMessageStatus::failed);
    const QString said = reply().error.value_or(QString()).section(u'\n', 0, 0);
    EXPECT_TRUE(said.startsWith(c.failure)) << said.toStdString();
    EXPECT_TRUE(reply().content.startsWith(c.received)) << reply().content.left(200).toStdString();
    if (c.received.startsWith(QStringLiteral("flood"))) EXPECT_GT(reply().content.size(), 100000);
    // The reply's row turned failed in place and offers its error log.
    const QList<QToolButton*> buttons = page->findChildren<QToolButton*>();
    EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(), [](const QToolButton* button) {
      return button->text() == QStringLiteral("查看错误详情") && button->isVisible();
    }));
  }
  RecordProperty("peakRssKB", statusKilobytes("VmHWM"));
}

// The stop button during a flood: the reply stops with what arrived; the time from the click to
// the end of sending is recorded, not asserted.
TEST_F(AiComposerHostileProviderTest, AStopDuringAFloodEndsTheReplyWithWhatArrived) {
  server.enqueue(ai::testing::floodingStream());
  QTest::keyClicks(page->draftField(), "ask");
  QTest::keyClick(page->draftField(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([this] { return reply().content.size() > 1000; }, 10'000));
  QElapsedTimer sinceStop;
  sinceStop.start();
  sendButton()->click();
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (!controller->state().sending) loop.quit();
  });
  poll.start(1);
  QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
  loop.exec();
  RecordProperty("stopEffectiveMs", static_cast<int>(sinceStop.elapsed()));
  EXPECT_FALSE(controller->state().sending);
  EXPECT_EQ(reply().status, ChatMessageStatus::cancelled);
  EXPECT_TRUE(reply().content.startsWith(QStringLiteral("flood flood"))) << reply().content.left(200).toStdString();
}

// With no provider set up, the failure's main action leads to the AI settings, not a report.
TEST_F(AiComposerTest, WithNothingSetUpTheFailuresMainActionOpensTheAiSettings) {
  catalog.catalog.providers.clear();
  catalog.catalog.activeProviderId.clear();
  common::waitForTask(controller->loadConfiguration());
  QTest::keyClicks(page->draftField(), "ask");
  QTest::keyClick(page->draftField(), Qt::Key_Return);
  AppDialogButton* remedy = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (AppModalRoute* route : AppModalRoute::openRoutes(page))
      for (AppDialogButton* button : route->findChildren<AppDialogButton*>())
        if (button->label() == QStringLiteral("打开 AI 设置")) remedy = button;
    return remedy != nullptr;
  }, 5'000));
  EXPECT_TRUE(server.requests().empty());
  QTest::mouseClick(remedy->findChild<ThemePrimaryButton*>(), Qt::LeftButton);
  EXPECT_EQ(settingsOpened, 1);
  EXPECT_TRUE(AppModalRoute::openRoutes(page).isEmpty() || AppModalRoute::openRoutes(page).front()->isClosed());
}

TEST_F(AiComposerTest, EnterSendsTheDraftAndABlankDraftStaysUnsent) {
  AiDraftField* field = page->draftField();
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(active().messages.empty());

  server.enqueue(HttpReply::json(200, answer("你好！")));
  field->insertPlainText(QStringLiteral("说一声你好"));  // typed through the input method
  EXPECT_EQ(sendButton()->toolTip(), QStringLiteral("发送"));
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(waitUntilIdle());
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(server.requests()[0].body.contains("说一声你好"));
  ASSERT_EQ(active().messages.size(), 2u);
  EXPECT_EQ(active().messages[1].content, QStringLiteral("你好！"));
  EXPECT_TRUE(field->toPlainText().isEmpty());
}

TEST_F(AiComposerTest, TheSendButtonStopsARunningReply) {
  HttpReply silent;
  silent.silent = true;
  server.enqueue(silent);
  QTest::keyClicks(page->draftField(), "ask");
  QTest::mouseClick(sendButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([this] { return controller->state().sending; }, 5'000));
  QCoreApplication::processEvents();
  EXPECT_EQ(sendButton()->toolTip(), QStringLiteral("停止生成"));
  QTest::keyClick(page->draftField(), Qt::Key_Return);  // Enter does nothing while a reply runs
  QTest::mouseClick(sendButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntilIdle());
  EXPECT_LE(server.requests().size(), 1u) << "the stopped request may not have arrived; nothing more was sent";
  QCoreApplication::processEvents();
  EXPECT_EQ(sendButton()->toolTip(), QStringLiteral("发送"));
}

ToolInput attachment(const QString& id, ToolInputKind kind, const QString& path) {
  ToolInput input;
  input.assetId = id;
  input.kind = kind;
  input.path = path;
  return input;
}

std::vector<QString> ids(const std::vector<ToolInput>& inputs) {
  std::vector<QString> result;
  for (const ToolInput& input : inputs) result.push_back(input.assetId);
  return result;
}

TEST_F(AiComposerTest, DraftAttachmentsAreNumberedAndReorderedByDragging) {
  QTemporaryDir files;
  const QString shot = files.filePath(QStringLiteral("shot.png"));
  QImage(40, 30, QImage::Format_RGB32).save(shot);
  controller->addAttachment(attachment("a", ToolInputKind::screenshot, shot));
  controller->addAttachment(attachment("t", ToolInputKind::text, files.filePath(QStringLiteral("notes.txt"))));
  controller->addAttachment(attachment("b", ToolInputKind::uploadedImage, files.filePath(QStringLiteral("gone.png"))));
  QCoreApplication::processEvents();
  AiDraftAttachmentStrip* strip = page->findChild<AiDraftAttachmentStrip*>();
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(strip->isVisible());
  ASSERT_EQ(strip->cards().size(), 3u);
  EXPECT_EQ(strip->cards()[0]->size(), QSize(148, 92));
  EXPECT_EQ(strip->cards()[1]->size(), QSize(168, 92));
  EXPECT_EQ(strip->cards()[1]->name(), QStringLiteral("notes.txt"));
  std::vector<int> numbers;
  for (AiDraftAttachmentCard* card : strip->cards())
    numbers.push_back(card->findChild<ImageNumberBadge*>() ? card->findChild<ImageNumberBadge*>()->number() : 0);
  EXPECT_EQ(numbers, (std::vector<int>{1, 0, 2}));

  // The first card dragged past the middle of the last one lands at the end.
  AiDraftAttachmentCard* first = strip->cards()[0];
  QTest::mousePress(first, Qt::LeftButton, {}, QPoint(10, 10));
  QMouseEvent move(QEvent::MouseMove, QPointF(10 + 300, 10), first->mapToGlobal(QPointF(310, 10)), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(first, &move);
  QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(310, 10));
  QCoreApplication::processEvents();
  EXPECT_EQ(ids(controller->state().draftAttachments), (std::vector<QString>{"t", "b", "a"}));
  EXPECT_EQ(strip->dropIndex(2, 0), 0);

  // A tap without moving is a preview, not a move; remove takes the card away.
  const QString previewedId = strip->cards()[0]->attachment().assetId;
  QTest::mouseClick(strip->cards()[0], Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(ids(controller->state().draftAttachments)[0], previewedId);
  auto* remove = strip->cards()[2]->findChild<QToolButton*>(QStringLiteral("ai-attachment-remove"));
  ASSERT_NE(remove, nullptr);
  remove->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(ids(controller->state().draftAttachments), (std::vector<QString>{"t", "b"}));
}

TEST_F(AiComposerTest, TheContextRingFollowsTheReportedCountUntilTheDraftChanges) {
  AiContextUsageIndicator* ring = page->findChild<AiContextUsageIndicator*>(QStringLiteral("ai-context-usage-trigger"));
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->usage().usedTokens, 0);
  EXPECT_EQ(ring->usage().contextWindow, 1000000);

  QTest::keyClicks(page->draftField(), "hello");
  EXPECT_FALSE(ring->usage().reportedByProvider);
  EXPECT_GT(ring->usage().usedTokens, 0);
  EXPECT_EQ(ring->usage().usedTokens, controller->contextUsage().usedTokens);

  // A reply that reported its prompt count for the context it was produced from: that count
  // plus the reply's own estimate (1 + 4).
  ChatConversation conversation = active();
  conversation.messages = {ChatMessage{.id = "u1", .role = "user", .content = "hello world"}};
  controller->replaceConversation(conversation);
  page->draftField()->clear();
  QCoreApplication::processEvents();
  ChatMessage reply{.id = "a1", .role = "assistant", .content = "hi"};
  reply.promptTokens = 1234;
  reply.contextSignature = contextSignature(controller->state(), buildContextMessages(controller->state(), {.enforceBudget = false}));
  conversation.messages.push_back(reply);
  controller->replaceConversation(conversation);
  QCoreApplication::processEvents();
  EXPECT_TRUE(ring->usage().reportedByProvider);
  EXPECT_EQ(ring->usage().usedTokens, 1239);

  QTest::mouseClick(ring, Qt::LeftButton);
  ASSERT_NE(ring->popup(), nullptr);
  const QLabel* line = ring->popup()->findChild<QLabel*>(QStringLiteral("ai-context-summary-line"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), QStringLiteral("1.2K / 1M · 实测"));
  EXPECT_EQ(ring->popup()->findChild<QLabel*>(QStringLiteral("ai-context-summary-percent"))->text(), QStringLiteral("0.12%"));
  ring->popup()->close();

  QTest::keyClicks(page->draftField(), "more");
  QCoreApplication::processEvents();
  EXPECT_FALSE(ring->usage().reportedByProvider);
}

TEST_F(AiComposerTest, CroppingADraftImageReplacesItWithAPrivateCropInItsPlace) {
  ASSERT_TRUE(QDir().mkpath(cropFolder()));
  const QString shot = images.filePath(QStringLiteral("wide.png"));
  QImage wide(1000, 500, QImage::Format_RGB32);
  wide.fill(Qt::white);
  ASSERT_TRUE(wide.save(shot));
  controller->addAttachment(attachment("wide", ToolInputKind::screenshot, shot));
  QCoreApplication::processEvents();
  cropThroughTheCard();
  ASSERT_TRUE(QTest::qWaitFor([this] { return controller->state().draftAttachments.front().assetId != "wide"; }, 5'000));
  ASSERT_EQ(controller->state().draftAttachments.size(), 1u);
  const ToolInput crop = controller->state().draftAttachments.front();
  EXPECT_TRUE(crop.assetId.startsWith(QStringLiteral("ai-crop-")));
  EXPECT_EQ(crop.kind, ToolInputKind::uploadedImage);
  EXPECT_EQ(QFileInfo(crop.path).absolutePath(), QFileInfo(cropFolder()).absoluteFilePath());
  EXPECT_EQ(QImage(crop.path).size(), QSize(680, 340));
  EXPECT_EQ(QFileInfo(crop.path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

TEST_F(AiComposerTest, ACropThatCannotBeWrittenLeavesTheAttachmentAndSaysSo) {
  QFile blocker(cropFolder());  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  AppFeedbackHost feedback(page, AppFeedbackPlacement::toolWindow, &window);
  feedback.resize(window.size());
  feedback.show();
  const QString shot = images.filePath(QStringLiteral("wide.png"));
  QImage wide(1000, 500, QImage::Format_RGB32);
  wide.fill(Qt::white);
  ASSERT_TRUE(wide.save(shot));
  controller->addAttachment(attachment("wide", ToolInputKind::screenshot, shot));
  QCoreApplication::processEvents();
  cropThroughTheCard();
  ASSERT_TRUE(QTest::qWaitFor([&] { return feedback.current().has_value(); }, 5'000));
  EXPECT_EQ(feedback.current()->tone, AppFeedbackTone::error);
  EXPECT_TRUE(feedback.current()->message.startsWith(QStringLiteral("裁剪后的图片无法保存")));
  ASSERT_EQ(controller->state().draftAttachments.size(), 1u);
  EXPECT_EQ(controller->state().draftAttachments.front().assetId, QStringLiteral("wide"));
  feedback.dismiss();
  page->setParent(&window);  // the fixture owns the page
}

}  // namespace
}  // namespace app
