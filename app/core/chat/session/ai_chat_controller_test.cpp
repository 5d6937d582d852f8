#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include "app/core/chat/session/ai_chat_controller_test_support.h"
#include "common/testing/wiped_room.h"
#include "app/core/chat/store/ai_chat_session_codec.h"
#include "app/core/chat/store/chat_conversation_codec.h"
#include "tests/support/http/loopback_http_server.h"

// The send pipeline, agent loop, stop, pause, retry and selections through the controller, over
// the real gateway against a loopback provider that answers from a script.
namespace app {
using tolvane::test::HttpReply;
using tolvane::test::LoopbackHttpServer;
namespace {

using common::Json;
using testing::chatModel;
using testing::chatProvider;

QByteArray toolCalls(const std::vector<std::pair<QString, QString>>& calls) {
  Json list = Json::array();
  for (const auto& [id, name] : calls) {
    list.push_back({{"id", id.toStdString()},
                    {"type", "function"},
                    {"function", {{"name", aiAgentToolWireName(name).toStdString()}, {"arguments", R"({"path":"a.txt"})"}}}});
  }
  return QByteArray::fromStdString(
      Json{{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", ""}, {"tool_calls", list}}}}})}}.dump());
}

QByteArray answer(const std::string& text, int promptTokens = 40) {
  return QByteArray::fromStdString(Json{{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", text}}}}})},
                                        {"usage", {{"prompt_tokens", promptTokens}, {"completion_tokens", 2}}}}
                                       .dump());
}

class Tool final : public AiAgentToolExecutor {
 public:
  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext& context) override {
    ++runs;
    const std::optional<common::AsyncEvent> gate = hold;
    if (gate) co_await gate->wait();
    context.reportProgress({"read", "读取文件", AiAgentToolProgressStatus::complete, QStringLiteral("1 KB")});
    co_return AiAgentToolResult{call.id, call.name, true, Json{{"text", "内容"}}};
  }
  int runs = 0;
  std::optional<common::AsyncEvent> hold;  // while set, a call waits for it
};

class AiChatControllerTest : public ::testing::Test, public testing::ChatFixture {
 protected:
  AiChatControllerTest() {
    tool = std::make_shared<Tool>();
    registry.registerTool({"file.read", "读取", Json{{"type", "object"}}, AiAgentToolRisk::readOnly}, tool);
    registry.registerTool({"file.write", "写入", Json{{"type", "object"}}, AiAgentToolRisk::localWrite}, tool);
    catalog.catalog.providers = {chatProvider("local", server.baseUrl(), {chatModel("tiny")})};
    catalog.catalog.activeProviderId = "local";
  }
  void workMode() {
    controller->setMode(AiChatMode::work);
    ASSERT_EQ(controller->state().mode, AiChatMode::work);
  }

  LoopbackHttpServer server;
  std::shared_ptr<Tool> tool;
};

TEST_F(AiChatControllerTest, StartUpSelectsTheCatalogsActiveProviderAndDefaults) {
  start();
  const auto& state = controller->state();
  EXPECT_FALSE(state.loadingConfiguration);
  EXPECT_EQ(state.providerId, "local");
  EXPECT_EQ(state.modelId, "tiny");
  EXPECT_EQ(state.mode, AiChatMode::question);
  EXPECT_EQ(state.activeConversationId, state.conversations.front().id);
  EXPECT_EQ(state.thinkingLevel, ThinkingLevel::balanced);
  EXPECT_EQ(state.permissionMode, PermissionMode::smart);
}

TEST_F(AiChatControllerTest, AQuestionGetsOneReplyAndATitle) {
  start();

  server.enqueue(HttpReply::json(200, answer("你好！")));
  type("abcdefghijklmnopqrstuvwxyz");
  auto first = controller->send();
  auto second = controller->send();  // pressed twice: ignored
  common::waitForTask(std::move(first));
  common::waitForTask(std::move(second));
  const auto& conversation = active();
  ASSERT_EQ(conversation.messages.size(), 2u);
  EXPECT_EQ(conversation.title, "abcdefghijklmnopqrstuvwx");
  const ChatMessage& user = conversation.messages[0];
  const ChatMessage& reply = conversation.messages[1];
  EXPECT_EQ(reply.id, user.id + "-assistant");
  EXPECT_EQ(reply.status, ChatMessageStatus::complete);
  EXPECT_EQ(reply.content, "你好！");
  EXPECT_EQ(reply.promptTokens, 40);
  ASSERT_TRUE(reply.contextSignature);
  EXPECT_TRUE(reply.contextSignature->startsWith("summary:2166136261|user:26:"));
  EXPECT_FALSE(controller->state().sending);
  EXPECT_TRUE(controller->state().draft.isEmpty());
  EXPECT_EQ(server.requests().size(), 1u);
  const Json body = Json::parse(server.requests()[0].body.toStdString());
  EXPECT_FALSE(body.contains("tools"));  // question mode offers no tools
}

TEST_F(AiChatControllerTest, RefusedSendsKeepTheDraftAndAddNothing) {
  catalog.catalog.providers.clear();
  start();
  type("  hello ");
  send();
  EXPECT_EQ(controller->state().composerError, "请先在主窗口“云端模型”设置中配置并启用模型");
  EXPECT_EQ(controller->state().draft, "  hello ");
  EXPECT_TRUE(active().messages.empty());
  EXPECT_FALSE(controller->state().sending);

  ChatFixture::type("   ");
  send();  // blanks only: nothing happens
  EXPECT_TRUE(active().messages.empty());
}

TEST_F(AiChatControllerTest, OcrTextModeNeedsTextForAnImage) {
  start();
  controller->setAttachmentMode(AiAttachmentSendMode::ocrText);
  ToolInput shot;
  shot.assetId = "s";
  shot.path = "/tmp/shot.png";
  type("  ", {shot});
  send();
  EXPECT_EQ(controller->state().composerError, "当前模式需要 OCR 文本，请先识别图片文字或切换多模态模型");
  EXPECT_EQ(controller->state().draftAttachments.size(), 1u);
  EXPECT_FALSE(controller->state().requestFailure);
}

TEST_F(AiChatControllerTest, AProviderFailureLeavesDiagnostics) {
  start();
  server.enqueue(HttpReply::json(401, R"({"error":{"message":"bad key"}})"));
  type("hi");
  send();
  const ChatMessage& reply = lastMessage();
  EXPECT_EQ(reply.status, ChatMessageStatus::failed);
  EXPECT_TRUE(reply.content.startsWith("请求未完成："));
  ASSERT_TRUE(reply.error);
  const QStringList lines = reply.error->split('\n');
  EXPECT_TRUE(lines.contains("HTTP：401"));
  EXPECT_TRUE(lines.contains("供应商：local 服务"));
  EXPECT_TRUE(lines.contains("模式：question"));
  EXPECT_TRUE(lines[1].startsWith("发生时间："));
  EXPECT_TRUE(reply.error->contains("bad key"));
  EXPECT_TRUE(controller->state().requestFailure);
}

TEST_F(AiChatControllerTest, AToolCallThenAnAnswerLeavesStepsAndTheReply) {
  start();
  workMode();
  server.enqueue(HttpReply::json(200, toolCalls({{"c1", "file.read"}})));
  server.enqueue(HttpReply::json(200, answer("读完了")));
  type("读一下 a.txt");
  send();
  EXPECT_EQ(lastMessage().content, "读完了");
  EXPECT_EQ(lastMessage().status, ChatMessageStatus::complete);
  const auto& progress = controller->state().taskProgress;
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->messageId, lastMessage().id);
  ASSERT_EQ(progress->steps.size(), 2u);  // the call and its reported sub-step
  EXPECT_EQ(progress->steps[0].label, "处理文件");
  EXPECT_EQ(progress->steps[0].status, AiTaskStepStatus::complete);
  EXPECT_EQ(progress->steps[1].id, "c1:read");
  EXPECT_EQ(progress->steps[1].detail, "1 KB");
  EXPECT_EQ(controller->state().taskRunStatus, AiTaskRunStatus::idle);
  const Json body = Json::parse(server.requests()[0].body.toStdString());
  EXPECT_EQ(body["tools"].size(), 2u);
  EXPECT_TRUE(QString::fromStdString(body["messages"][0]["content"].get<std::string>()).contains("Tolvane Work"));
}

TEST_F(AiChatControllerTest, AnEndlessToolCallerFailsTheReplyWithoutAComposerError) {
  start();
  workMode();
  controller->setPermissionMode(PermissionMode::always);
  for (int i = 0; i <= kMaxAgentRounds; ++i) server.enqueue(HttpReply::json(200, toolCalls({{QString::number(i), "file.read"}})));
  type("一直读");
  send();
  EXPECT_EQ(lastMessage().status, ChatMessageStatus::failed);
  EXPECT_TRUE(lastMessage().content.contains("请求未完成：工具调用超过 32 步，任务已停止以避免无限执行"));
  EXPECT_FALSE(controller->state().composerError);
  EXPECT_EQ(tool->runs, kMaxAgentRounds);
}

TEST_F(AiChatControllerTest, StopDuringAnApprovalEndsCancelled) {
  start();
  workMode();
  int asked = 0;
  const auto host = broker.subscribe([&](const AiAgentApprovalRequest&) {
    ++asked;
    controller->stop();  // the dialog is open; the user presses stop
  });
  server.enqueue(HttpReply::json(200, toolCalls({{"w", "file.write"}})));
  type("写文件");
  send();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(tool->runs, 0);
  EXPECT_EQ(lastMessage().status, ChatMessageStatus::cancelled);
  EXPECT_EQ(lastMessage().content, "正在执行：file.write");
  ASSERT_TRUE(controller->state().taskProgress);
  EXPECT_TRUE(controller->state().taskProgress->cancelled);
  EXPECT_EQ(controller->state().taskProgress->steps[0].status, AiTaskStepStatus::active);
  EXPECT_EQ(visualCancels, 1);
  EXPECT_FALSE(controller->state().sending);
}

TEST_F(AiChatControllerTest, PauseParksTheLoopBeforeTheNextCallAndStopEndsIt) {
  start();
  workMode();
  controller->setPermissionMode(PermissionMode::always);
  server.enqueue(HttpReply::json(200, toolCalls({{"c1", "file.read"}})));
  type("读");
  auto sending = controller->send();  // runs until the first request is on its way
  controller->pauseTask();
  EXPECT_EQ(controller->state().taskRunStatus, AiTaskRunStatus::paused);
  controller->pauseTask();  // already paused: nothing
  QTimer::singleShot(300, controller.get(), [this] { controller->stop(); });
  common::waitForTask(std::move(sending));
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(tool->runs, 0);  // parked before the call, then stopped without a resume
  EXPECT_EQ(lastMessage().status, ChatMessageStatus::cancelled);
  EXPECT_EQ(lastMessage().content, "正在执行：file.read");
  EXPECT_EQ(controller->state().taskRunStatus, AiTaskRunStatus::idle);

  controller->stop();  // idle: nothing, the hubs included
  EXPECT_EQ(visualCancels, 1);
}

TEST_F(AiChatControllerTest, StopBeforeAnyTextLeavesTheStoppedNotice) {
  start();
  HttpReply silent;
  silent.silent = true;
  server.enqueue(silent);
  type("问");
  auto sending = controller->send();
  controller->pauseTask();  // question mode: nothing
  EXPECT_EQ(controller->state().taskRunStatus, AiTaskRunStatus::idle);
  QTimer::singleShot(200, controller.get(), [this] { controller->stop(); });
  common::waitForTask(std::move(sending));
  EXPECT_EQ(lastMessage().status, ChatMessageStatus::cancelled);
  EXPECT_EQ(lastMessage().content, "已停止生成");
  EXPECT_FALSE(controller->state().composerError);
}

TEST_F(AiChatControllerTest, RetrySendsTheQuestionAgain) {
  start();
  server.enqueue(HttpReply::json(200, answer("一")));
  server.enqueue(HttpReply::json(200, answer("二")));
  type("问题");
  send();
  const QString firstReply = lastMessage().id;
  common::waitForTask(controller->retry(active().messages.front().id));  // not after a user message: nothing
  EXPECT_EQ(server.requests().size(), 1u);
  common::waitForTask(controller->retry(firstReply));
  ASSERT_EQ(active().messages.size(), 2u);
  EXPECT_EQ(active().messages[0].content, "问题");
  EXPECT_EQ(lastMessage().content, "二");
  EXPECT_EQ(active().title, "问题");
}

TEST_F(AiChatControllerTest, CompactionFailsWhenNothingPrecedesAnOversizedFirstMessage) {
  catalog.catalog.providers = {chatProvider("local", server.baseUrl(), {chatModel("tiny", 1200)})};
  start();
  server.enqueue(HttpReply::json(200, answer("好")));
  type(QString(900, QChar(0x4E00)));  // with the system prompt beyond 0.9 of the window
  send();
  ASSERT_EQ(active().messages.size(), 3u);
  EXPECT_EQ(lastMessage().kind, ChatMessageKind::contextNotice);
  EXPECT_EQ(lastMessage().content, "自动压缩失败，已保留最近对话继续");
  EXPECT_EQ(active().messages[1].status, ChatMessageStatus::complete);
}

TEST_F(AiChatControllerTest, CompactionSummarisesTheOldestTurns) {
  // Question prompt 293 + overhead 6; each turn 304 + 12; the fourth question reaches 0.9 × 1700.
  catalog.catalog.providers = {chatProvider("local", server.baseUrl(), {chatModel("tiny", 1700)})};
  start();
  for (int i = 0; i < 3; ++i) {
    server.enqueue(HttpReply::json(200, answer(std::string(30, 'a'))));
    type(QString(300, QChar(0x4E00 + i)));
    send();
  }
  ASSERT_EQ(server.requests().size(), 3u);
  const QString secondReply = active().messages[3].id;
  server.enqueue(HttpReply::json(200, answer("  摘要：用户连续提问  ")));
  server.enqueue(HttpReply::json(200, answer("继续")));
  type(QString(300, QChar(0x4E10)));
  send();
  EXPECT_EQ(active().contextSummary, "摘要：用户连续提问");
  EXPECT_EQ(active().contextSummaryThroughMessageId, secondReply);
  EXPECT_EQ(lastMessage().content, "已自动压缩上下文");
  const Json summaryBody = Json::parse(server.requests()[3].body.toStdString());
  EXPECT_EQ(summaryBody["max_tokens"], 4096);
  const Json sendBody = Json::parse(server.requests()[4].body.toStdString());
  EXPECT_TRUE(QString::fromStdString(sendBody["messages"][0]["content"].get<std::string>()).contains("摘要：用户连续提问"));
  EXPECT_EQ(sendBody["messages"].size(), 1u + 3u);  // system, then the third turn and the new question
  EXPECT_EQ(summaryBody["messages"].size(), 1u + 4u);
}

TEST_F(AiChatControllerTest, SelectionsAreStoredAndAFailedCatalogLoadIsReported) {
  start();
  controller->setThinkingLevel(ThinkingLevel::deep);
  controller->setGlobalCapabilities({AiAgentCapability::ocr, AiAgentCapability::files});
  const int generation = controller->selectionGeneration();
  common::waitForTask(controller->flushPreferences());
  EXPECT_EQ(common::waitForTask(prefs().getString("aiChat.thinking")), "deep");
  EXPECT_EQ(common::waitForTask(prefs().getString("aiChat.globalCapabilities")), R"(["ocr","files"])");
  controller->setGlobalCapabilities({AiAgentCapability::files, AiAgentCapability::ocr});  // the same set
  EXPECT_EQ(controller->state().globalCapabilities, (std::vector{AiAgentCapability::ocr, AiAgentCapability::files}));
  EXPECT_EQ(controller->selectionGeneration(), generation);

  catalog.failing = true;
  common::waitForTask(controller->loadConfiguration());
  EXPECT_EQ(controller->state().composerError, "AI 配置读取失败，请稍后重试");
  EXPECT_EQ(controller->state().providerId, "local");
  EXPECT_FALSE(controller->configurationReady());
}

class ScriptedReplyEdit final : public AiReplyEditRequest {
 public:
  QString sourceMessageId() const override { return source; }
  QString version() const override { return versionText; }
  bool hasTargets() const override { return targets; }
  bool localOnly() const override { return local; }
  QString markdown() const override { return markdownText; }
  QString text() const override { return QStringLiteral("请修改以下选中的内容。"); }
  std::vector<ToolInput> keptImages() const override { return kept; }
  std::vector<ToolInput> selectedImages() const override { return {}; }
  QString protocol() const override { return QStringLiteral("只返回 JSON"); }
  QString merge(const QString& answer) const override {
    if (!answer.startsWith('{')) throw AiReplyEditFormatError(QStringLiteral("AI 返回的内容无法对应到选中模块"));
    return QStringLiteral("合并后：") + answer;
  }

  QString source;
  QString versionText;
  bool targets = true;
  bool local = false;
  QString markdownText;
  std::vector<ToolInput> kept;
};

class AiChatReplyEditTest : public AiChatControllerTest {
 protected:
  std::shared_ptr<ScriptedReplyEdit> editOfLastReply() {
    server.enqueue(HttpReply::json(200, answer("原回复")));
    type("问题");
    send();
    auto edit = std::make_shared<ScriptedReplyEdit>();
    edit->source = lastMessage().id;
    edit->versionText = AiReplyEditRequest::fingerprint(lastMessage().content, lastMessage().attachments);
    return edit;
  }
};

TEST_F(AiChatReplyEditTest, ARemovalAddsACopyWithoutCallingTheModel) {
  start();
  auto edit = editOfLastReply();
  edit->targets = false;
  edit->local = true;
  edit->markdownText = QStringLiteral("删掉图片后的回复");
  common::waitForTask(controller->sendReplyEdit(edit));
  ASSERT_EQ(active().messages.size(), 3u);
  EXPECT_TRUE(lastMessage().id.startsWith("reply-copy-"));
  EXPECT_EQ(lastMessage().content, "删掉图片后的回复");
  EXPECT_EQ(active().messages[1].content, "原回复");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(AiChatReplyEditTest, RefusalsForNoSelectionAndAChangedSource) {
  start();
  auto edit = editOfLastReply();
  edit->targets = false;
  common::waitForTask(controller->sendReplyEdit(edit));
  EXPECT_EQ(controller->state().composerError, "请先选择本次要修改的内容");
  edit->versionText = "stale";
  common::waitForTask(controller->sendReplyEdit(edit));
  EXPECT_EQ(controller->state().composerError, "原回复或会话已变化，请重新打开编辑弹窗");
  EXPECT_EQ(active().messages.size(), 2u);
}

TEST_F(AiChatReplyEditTest, AnEditIsSentAloneAndMergedBack) {
  start();
  auto edit = editOfLastReply();
  ToolInput kept;
  kept.assetId = "k";
  kept.path = "/tmp/kept.png";
  edit->kept = {kept};
  server.enqueue(HttpReply::json(200, answer(R"({"updates":[]})")));
  common::waitForTask(controller->sendReplyEdit(edit));
  ASSERT_EQ(active().messages.size(), 4u);
  EXPECT_EQ(lastMessage().content, R"(合并后：{"updates":[]})");
  ASSERT_EQ(lastMessage().attachments.size(), 1u);
  EXPECT_EQ(active().messages[1].content, "原回复");  // the source stays
  const Json body = Json::parse(server.requests()[1].body.toStdString());
  ASSERT_EQ(body["messages"].size(), 2u);  // system and the edit alone
  EXPECT_TRUE(QString::fromStdString(body["messages"][0]["content"].get<std::string>()).endsWith("\n\n只返回 JSON"));

  auto again = std::make_shared<ScriptedReplyEdit>(*edit);
  again->source = lastMessage().id;
  again->versionText = AiReplyEditRequest::fingerprint(lastMessage().content, lastMessage().attachments);
  server.enqueue(HttpReply::json(200, answer("不是 JSON")));
  common::waitForTask(controller->sendReplyEdit(again));
  EXPECT_EQ(lastMessage().status, ChatMessageStatus::failed);
  EXPECT_TRUE(lastMessage().content.startsWith("AI 返回内容（尚未合并）：\n\n不是 JSON"));
  EXPECT_EQ(controller->state().composerError, "AI 返回的内容无法对应到选中模块；已保留返回内容，原回复未被修改");
}

TEST_F(AiChatControllerTest, DisposalDropsAPendingLoad) {
  start();
  HttpReply silent;
  silent.silent = true;
  server.enqueue(silent);
  type("问");
  auto sending = controller->send();
  const AiChatState before = controller->state();
  controller->dispose();
  common::waitForTask(std::move(sending));
  EXPECT_EQ(controller->state().conversations[0].messages.size(), before.conversations[0].messages.size());
  EXPECT_TRUE(controller->state().sending);  // nothing changes after disposal
  EXPECT_EQ(lastMessage().status, ChatMessageStatus::sending);
}

// The tab goes while its controller waits on the main window (slow after a crash: the catalog,
// an OCR of the draft) or on a tool: what resumes afterwards touches nothing of the controller.
TEST_F(AiChatControllerTest, StepsResumedAfterTheControllerWentTouchNothingOfIt) {
  struct Case {
    const char* name;
    std::function<void(AiChatController&, common::AsyncEvent&)> begin;
  };
  const auto settle = [] { common::waitForTask(QCoro::sleepFor(std::chrono::milliseconds(30))); };
  const Case cases[] = {
      {"start-up waits for the catalog",
       [&](AiChatController& c, common::AsyncEvent& gate) {
         catalog.hold = gate;
         c.build();
         for (int i = 0; i < 100 && catalog.loads == 0; ++i) settle();
       }},
      {"a send waits for the catalog",
       [&](AiChatController& c, common::AsyncEvent& gate) {
         c.build();
         common::waitForTask(c.initialization());
         catalog.hold = gate;
         c.replaceState(c.state().copyWith({.draft = QStringLiteral("问")}));
         c.send();  // detached, as the page starts it
       }},
      {"an OCR of the draft",
       [&](AiChatController& c, common::AsyncEvent&) {
         c.build();
         common::waitForTask(c.initialization());
         c.recognizeImageToDraft(QStringLiteral("/tmp/shot.png"));
       }},
      {"a tool runs",
       [&](AiChatController& c, common::AsyncEvent& gate) {
         tool->hold = gate;
         server.enqueue(HttpReply::json(200, toolCalls({{"call-1", "file.read"}})));
         c.build();
         common::waitForTask(c.initialization());
         c.setMode(AiChatMode::work);
         c.replaceState(c.state().copyWith({.draft = QStringLiteral("读一下")}));
         c.send();
         for (int i = 0; i < 200 && tool->runs == 0; ++i) settle();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    common::AsyncEvent gate;
    catalog.hold.reset();
    tool->hold.reset();
    const int toolRuns = tool->runs;
    AiChatControllerServices services = this->services();
    services.recognizeImage = [gate](QString, QString, QString) -> QCoro::Task<AiDraftRecognition> {
      co_await gate.wait();
      AiDraftRecognition recognition;
      recognition.ok = true;
      recognition.text = QStringLiteral("识别");
      co_return recognition;
    };
    common::testing::WipedRoom<AiChatController> room;
    AiChatController& controller = room.make(std::move(services));
    c.begin(controller, gate);
    if (std::string_view(c.name) == "a tool runs") {
      ASSERT_GT(tool->runs, toolRuns);
    }
    room.end();
    gate.set();
    settle();
  }
  tool->hold.reset();
}

// The conversation store of the main window, held in memory here (its own tests run it on SQLite).
class MemoryStore final : public AiChatStoreApi {
 public:
  QCoro::Task<AiChatStoredConversations> loadConversations() override {
    common::Json list = common::Json::array();
    for (const auto& [id, conversation] : saved) list.push_back(conversation);
    AiChatStoredConversations loaded;
    loaded.conversations = conversationsFromJson(list, common::systemClock(), &loaded.problems);
    co_return loaded;
  }
  QCoro::Task<void> saveConversation(ChatConversation conversation) override {
    saved[conversation.id] = conversationToJson(conversation);
    ++saves;
    co_return;
  }
  QCoro::Task<void> deleteConversation(QString id) override {
    saved.erase(id);
    co_return;
  }
  std::map<QString, common::Json> saved;
  int saves = 0;
};

TEST_F(AiChatControllerTest, ConversationsAreRestoredAndEveryReplyIsSaved) {
  auto store = std::make_shared<MemoryStore>();
  AiChatControllerServices withStore = services();
  withStore.store = store;
  withStore.persistence.debounce = std::chrono::milliseconds(20);
  controller = std::make_unique<AiChatController>(std::move(withStore));
  controller->build();
  common::waitForTask(controller->initialization());
  EXPECT_EQ(store->saved.size(), 2u);  // an empty store gets the two start conversations

  server.enqueue(HttpReply::json(200, answer("记下了")));
  type("记住这个");
  send();
  QEventLoop wait;
  QTimer::singleShot(200, &wait, &QEventLoop::quit);
  wait.exec();
  const common::Json& saved = store->saved.at(active().id);
  ASSERT_EQ(saved["messages"].size(), 2u);
  EXPECT_EQ(saved["messages"][1]["content"], "记下了");
  EXPECT_EQ(saved["messages"][1]["status"], "complete");
  EXPECT_EQ(saved["title"], "记住这个");

  // A new window restores what was saved.
  controller.reset();
  AiChatControllerServices again = services();
  again.store = store;
  controller = std::make_unique<AiChatController>(std::move(again));
  controller->build();
  common::waitForTask(controller->initialization());
  EXPECT_EQ(lastMessage().content, "记下了");

  controller->newConversation();
  EXPECT_EQ(controller->state().conversations.size(), 3u);
  EXPECT_EQ(active().title, "新对话");
  EXPECT_TRUE(active().messages.empty());
}

TEST_F(AiChatControllerTest, TheUsageIsTheNewestReportedPromptCountPlusTheReplyAndWhatFollowedIt) {
  start();
  server.enqueue(HttpReply::json(200, answer("答一", 40)));
  type("问一");
  send();
  AiContextUsage usage = controller->contextUsage();
  EXPECT_TRUE(usage.reportedByProvider);
  EXPECT_EQ(usage.usedTokens, 40 + 2 + 4);  // the reply "答一": two Han characters and the framing

  server.enqueue(HttpReply::json(200, answer("答二", 90)));
  type("问二");
  send();
  usage = controller->contextUsage();
  EXPECT_TRUE(usage.reportedByProvider);
  EXPECT_EQ(usage.usedTokens, 90 + 2 + 4);

  // Only the last message goes in this mode: the second reply's context is no longer its start.
  controller->setContextMode(ContextMode::currentOnly);
  usage = controller->contextUsage();
  EXPECT_FALSE(usage.reportedByProvider);
  EXPECT_EQ(usage.usedTokens, usage.messageTokens + usage.systemPromptTokens + usage.attachmentTokens +
                                  usage.summaryTokens + usage.overheadTokens);
}

TEST_F(AiChatControllerTest, AFixtureWritesWhatItsControllerQueuedBeforeItsStoreCanGo) {
  auto other = std::make_unique<testing::ChatFixture>();
  other->catalog.catalog = catalog.catalog;
  other->start();
  Prefs kept = other->prefs();
  // Two writes: the second waits in the queue behind the first.
  other->controller->setMode(AiChatMode::work);
  const QString activeId = other->controller->state().activeConversationId;
  other.reset();
  EXPECT_EQ(kept.store().getString("aiChat.activeConversation"), activeId);
  EXPECT_EQ(kept.store().getString("aiChat.mode"), "work");
}

TEST_F(AiChatControllerTest, ASessionMovesToAnotherWindow) {
  start();
  server.enqueue(HttpReply::json(200, answer("答")));
  type("问");
  send();
  controller->setThinkingLevel(ThinkingLevel::deep);
  type("未发送的草稿");
  const common::Json session = exportSession(controller->state());
  const std::vector<ChatConversation> sent = controller->state().conversations;
  const QString activeId = controller->state().activeConversationId;

  ChatFixture receiving;
  receiving.catalog.catalog = catalog.catalog;
  AiChatControllerServices services = receiving.services();
  services.prefs = prefs();  // the preference store is shared by all windows
  receiving.controller = std::make_unique<AiChatController>(std::move(services));
  receiving.controller->build();
  receiving.controller->restoreSession(sessionFromJson(session));
  common::waitForTask(receiving.controller->initialization());
  common::waitForTask(receiving.controller->flushPreferences());
  QEventLoop wait;  // the stored selections are applied after the start-up
  QTimer::singleShot(50, &wait, &QEventLoop::quit);
  wait.exec();
  const AiChatState& state = receiving.controller->state();
  ASSERT_EQ(state.conversations.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(state.conversations[i].id, sent[i].id);
  EXPECT_EQ(state.activeConversationId, activeId);
  EXPECT_EQ(state.draft, "未发送的草稿");
  EXPECT_EQ(state.thinkingLevel, ThinkingLevel::deep);
  EXPECT_FALSE(state.sending);
  EXPECT_EQ(state.taskRunStatus, AiTaskRunStatus::idle);
  EXPECT_EQ(state.activeConversation().messages.back().content, "答");
}

class AiChatStreamingTest : public AiChatControllerTest {
 protected:
  AiChatStreamingTest() {
    catalog.catalog.providers = {chatProvider("deepseek-local", server.baseUrl(), {chatModel("tiny")})};
    catalog.catalog.activeProviderId = "deepseek-local";
  }
  void serveStream(std::vector<QByteArray> pieces, std::chrono::milliseconds pause = std::chrono::milliseconds(15)) {
    HttpReply reply;
    reply.headers = {{"Content-Type", "text/event-stream"}};
    reply.pieces = std::move(pieces);
    reply.pause = pause;
    server.enqueue(std::move(reply));
  }
  static QByteArray delta(const char* key, const char* text) {
    return QByteArray("data: {\"choices\":[{\"delta\":{\"") + key + "\":\"" + text + "\"}}]}\n\n";
  }
};

TEST_F(AiChatStreamingTest, ReasoningShowsBeforeTheContentArrives) {
  start();
  serveStream({delta("reasoning_content", "想"), delta("content", "答"), "data: [DONE]\n\n"});
  std::vector<std::pair<QString, QString>> shown;
  QObject::connect(controller.get(), &AiChatController::stateChanged, [&] {
    const auto& messages = active().messages;
    if (messages.size() == 2 && messages[1].status == ChatMessageStatus::sending)
      shown.emplace_back(messages[1].content, messages[1].reasoning.value_or("-"));
  });
  type("问");
  send();
  EXPECT_NE(std::find(shown.begin(), shown.end(), std::pair<QString, QString>("", "想")), shown.end());
  EXPECT_EQ(lastMessage().content, "答");
  EXPECT_EQ(lastMessage().reasoning, "想");
  EXPECT_EQ(lastMessage().thinkingCount, 1);
  EXPECT_EQ(lastMessage().status, ChatMessageStatus::complete);
}

TEST_F(AiChatStreamingTest, AnInterruptedStreamKeepsItsTextInTheFailedReply) {
  start();
  serveStream({delta("content", "a"), delta("content", "b")});
  type("问");
  send();
  EXPECT_EQ(lastMessage().status, ChatMessageStatus::failed);
  EXPECT_TRUE(lastMessage().content.startsWith("ab\n\n请求未完成："));
  EXPECT_TRUE(lastMessage().content.endsWith("（已保留生成内容和工具结果）"));
}

TEST_F(AiChatStreamingTest, AStopWhileStreamingKeepsTheTextSoFar) {
  start();
  serveStream({delta("content", "a"), delta("content", "b"), "data: [DONE]\n\n"}, std::chrono::milliseconds(400));
  QObject::connect(controller.get(), &AiChatController::stateChanged, [&] {
    if (active().messages.size() == 2 && active().messages[1].content == "a") controller->stop();
  });
  type("问");
  send();
  EXPECT_EQ(lastMessage().status, ChatMessageStatus::cancelled);
  EXPECT_EQ(lastMessage().content, "a");
  EXPECT_FALSE(controller->state().requestFailure);
}

}  // namespace
}  // namespace app
