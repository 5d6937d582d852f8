#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "app/core/chat/session/ai_agent_turn.h"
#include "app/core/ai/gateway/ai_image_part_cache.h"
#include "app/core/ai/gateway/testing/gateway_test_support.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"
#include "tests/support/http/loopback_http_server.h"

// The turn loop over the real gateway and tool registry, against a loopback provider that
// answers from a script in the chat-completions format; the tools are defined here.
namespace app {
using tolvane::test::HttpReply;
using tolvane::test::LoopbackHttpServer;
namespace {

using common::Json;

QByteArray toolCallReply(const std::vector<std::pair<QString, QString>>& calls) {
  Json toolCalls = Json::array();
  for (const auto& [id, name] : calls) {
    toolCalls.push_back({{"id", id.toStdString()},
                         {"type", "function"},
                         {"function", {{"name", aiAgentToolWireName(name).toStdString()}, {"arguments", R"({"path":"a.txt"})"}}}});
  }
  const Json reply{{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", "先看看"}, {"tool_calls", toolCalls}}},
                                              {"finish_reason", "tool_calls"}}})}};
  return QByteArray::fromStdString(reply.dump());
}

QByteArray answerReply(const char* text) {
  const Json reply{{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", text}}}, {"finish_reason", "stop"}}})},
                   {"usage", {{"prompt_tokens", 12}, {"completion_tokens", 3}}}};
  return QByteArray::fromStdString(reply.dump());
}

class ScriptedTool final : public AiAgentToolExecutor {
 public:
  explicit ScriptedTool(std::optional<QString> failCode = std::nullopt) : failCode_(std::move(failCode)) {}
  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext& context) override {
    ++runs;
    context.reportProgress({"p1", "读取", AiAgentToolProgressStatus::active, std::nullopt});
    if (failCode_) co_return AiAgentToolResult::failure(call.id, call.name, *failCode_, QStringLiteral("版本已变化"));
    AiAgentToolResult result{call.id, call.name, true, Json{{"text", "内容"}}};
    co_return result;
  }
  int runs = 0;

 private:
  std::optional<QString> failCode_;
};

// Each call returns the next of a few screenshots, in turn.
class ScreenshotTool final : public AiAgentToolExecutor {
 public:
  explicit ScreenshotTool(std::vector<QString> paths) : paths_(std::move(paths)) {}
  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext&) override {
    ToolInput shot;
    shot.assetId = QStringLiteral("shot-%1").arg(runs);
    shot.kind = ToolInputKind::screenshot;
    shot.path = paths_[static_cast<std::size_t>(runs++) % paths_.size()];
    AiAgentToolResult result{call.id, call.name, true, Json{{"path", shot.path.toStdString()}}};
    result.attachments = {shot};
    co_return result;
  }
  int runs = 0;

 private:
  std::vector<QString> paths_;
};

struct Step {
  QString id;
  QString detail;
  AiAgentToolProgressStatus status;
};

class RecordingHost final : public AiAgentTurnHost {
 public:
  QCoro::Task<void> waitIfTaskPaused(common::CancelToken) override { co_return; }
  AiAgentPermissionMode permissionMode() const override { return permission; }
  void showReplyWork(const QString& content, const std::optional<QString>&, int) override { contents.push_back(content); }
  void showReplyContent(const QString& content) override { contents.push_back(content); }
  void setReplyAttachments(std::vector<ToolInput> attachments) override { replyAttachments = std::move(attachments); }
  void addHistoryColors(const AiAgentToolResult&) override {}
  void addTaskSteps(const std::vector<AiAgentToolCall>& calls) override {
    for (const auto& call : calls) {
      if (std::none_of(steps.begin(), steps.end(), [&](const Step& s) { return s.id == call.id; }))
        steps.push_back({call.id, {}, AiAgentToolProgressStatus::pending});
    }
  }
  void setTaskStep(const QString& id, const QString& detail, AiAgentToolProgressStatus status) override {
    for (auto& step : steps)
      if (step.id == id) step = {id, detail, status};
  }
  void reportToolProgress(const AiAgentToolCall& call, const AiAgentToolProgressEvent& event, const common::CancelToken&) override {
    progress.push_back(call.id + ":" + event.id);
  }

  AiAgentPermissionMode permission = AiAgentPermissionMode::full;
  std::vector<QString> contents;
  std::vector<ToolInput> replyAttachments;
  std::vector<Step> steps;
  std::vector<QString> progress;
};

class AiAgentTurnTest : public ::testing::Test {
 protected:
  AiAgentTurnTest() {
    keys.keys["local"] = "sk-test";
    reader = std::make_shared<ScriptedTool>();
    registry.registerTool({"file.read", "读取文件", Json{{"type", "object"}}, AiAgentToolRisk::readOnly}, reader);
  }

  AiAgentTurnRequest turn(common::CancelToken cancel = {}) {
    auto request = ai::testing::chatRequest(server.baseUrl(), ai::ConfiguredAiApiFormat::chatCompletions, "local");
    request.tools = registry.wireDefinitions();
    return {request, cancel, &registry, &broker, false, "读一下 a.txt", {}};
  }

  ai::AiGatewayResponse run(AiAgentTurnRequest request) {
    return common::waitForTask(runAgentTurn(gateway, host, std::move(request)));
  }

  ai::AiGatewayFailure failureOf(AiAgentTurnRequest request) {
    try {
      run(std::move(request));
    } catch (const ai::AiGatewayFailure& failure) {
      return failure;
    }
    ADD_FAILURE() << "the turn did not fail";
    return cancelledTurnFailure();
  }

  Json requestBody(std::size_t index) const { return Json::parse(server.requests().at(index).body.toStdString()); }

  QTemporaryDir dir;
  platform::PreferenceStore store{dir.filePath("preferences.json")};
  AiAgentToolRegistry registry{AiAgentCapabilityPreferences(Prefs([this] { return &store; }))};
  std::shared_ptr<ScriptedTool> reader;
  LoopbackHttpServer server;
  ai::testing::MemoryKeys keys;
  ai::AiChatGateway gateway{keys};
  AiAgentApprovalBroker broker;
  RecordingHost host;
};

TEST_F(AiAgentTurnTest, AToolCallThenAnAnswerLeavesTranscriptAndSteps) {
  server.enqueue(HttpReply::json(200, toolCallReply({{"call-1", "file.read"}})));
  server.enqueue(HttpReply::json(200, answerReply("读完了")));
  const auto response = run(turn());
  EXPECT_EQ(response.content, "读完了");
  EXPECT_EQ(response.promptTokens, 12);
  ASSERT_EQ(server.requests().size(), 2u);
  const Json messages = requestBody(1)["messages"];
  ASSERT_EQ(messages.size(), 4u);  // system, user, assistant with the call, tool result
  EXPECT_EQ(messages[2]["role"], "assistant");
  EXPECT_EQ(messages[2]["tool_calls"][0]["id"], "call-1");
  EXPECT_EQ(messages[3]["role"], "tool");
  EXPECT_EQ(messages[3]["tool_call_id"], "call-1");
  EXPECT_TRUE(QString::fromStdString(messages[3]["content"].get<std::string>()).contains(R"("ok":true)"));
  EXPECT_FALSE(requestBody(1)["tools"].empty());  // follow-ups keep the tools and the system prompt
  EXPECT_EQ(messages[0], requestBody(0)["messages"][0]);

  ASSERT_EQ(host.steps.size(), 1u);
  EXPECT_EQ(host.steps[0].status, AiAgentToolProgressStatus::complete);
  EXPECT_EQ(host.steps[0].detail, "已完成");
  EXPECT_EQ(host.contents, (std::vector<QString>{"正在执行：file.read", "已执行：file.read"}));
  EXPECT_EQ(host.progress, (std::vector<QString>{"call-1:p1"}));
}

TEST_F(AiAgentTurnTest, WithoutRegistryToolCallsAreIgnored) {
  server.enqueue(HttpReply::json(200, toolCallReply({{"call-1", "file.read"}})));
  auto plain = turn();
  plain.registry = nullptr;
  EXPECT_EQ(run(plain).content, "先看看");
  EXPECT_EQ(reader->runs, 0);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(AiAgentTurnTest, AnEndlessToolCallerStopsAfter32Rounds) {
  for (int i = 0; i <= kMaxAgentRounds; ++i) {
    server.enqueue(HttpReply::json(200, toolCallReply({{QStringLiteral("call-%1").arg(i), "file.read"}})));
  }
  const auto failure = failureOf(turn());
  EXPECT_EQ(failure.message(), "工具调用超过 32 步，任务已停止以避免无限执行");
  EXPECT_FALSE(failure.showInComposer());
  EXPECT_FALSE(failure.retryable());
  EXPECT_EQ(reader->runs, kMaxAgentRounds);
  EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(kMaxAgentRounds + 1));
}

TEST_F(AiAgentTurnTest, ARevisionConflictSkipsTheRemainingCalls) {
  registry.registerTool({"annotation.saveHistory", "保存", Json{{"type", "object"}}, AiAgentToolRisk::readOnly},
                        std::make_shared<ScriptedTool>(QStringLiteral("HISTORY_REVISION_CONFLICT")));
  server.enqueue(HttpReply::json(
      200, toolCallReply({{"a", "file.read"}, {"b", "annotation.saveHistory"}, {"c", "file.read"}})));
  const auto failure = failureOf(turn());
  EXPECT_EQ(failure.message(), "历史记录版本冲突，任务已停止。请重新载入记录或保存副本后继续；未执行后续工具。");
  EXPECT_EQ(reader->runs, 1);
  ASSERT_EQ(host.steps.size(), 3u);
  EXPECT_EQ(host.steps[1].status, AiAgentToolProgressStatus::failed);
  EXPECT_EQ(host.steps[1].detail, "工具执行失败：版本已变化");
  EXPECT_EQ(host.steps[2].status, AiAgentToolProgressStatus::pending);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(AiAgentTurnTest, AStopDuringAnApprovalEndsCancelled) {
  registry.registerTool({"file.write", "写入", Json{{"type", "object"}}, AiAgentToolRisk::localWrite}, reader);
  host.permission = AiAgentPermissionMode::smart;
  common::CancelToken stop;
  std::vector<QString> asked;
  const auto listening = broker.subscribe([&](const AiAgentApprovalRequest& request) {
    asked.push_back(request.call.name);
    stop.cancel(QStringLiteral("用户停止生成"));  // the user stops while the dialog is open
  });
  server.enqueue(HttpReply::json(200, toolCallReply({{"w", "file.write"}})));
  const auto failure = failureOf(turn(stop));
  EXPECT_EQ(failure.code(), ai::AiFailureCode::cancelled);
  EXPECT_EQ(asked, (std::vector<QString>{"file.write"}));
  EXPECT_EQ(reader->runs, 0);
  EXPECT_EQ(broker.pendingCount(), 0u);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(AiAgentTurnTest, ScreenshotsAreEncodedOncePerConversation) {
  std::vector<QString> paths;
  for (int i = 0; i < 5; ++i) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 60, 200, 200));
    paths.push_back(dir.filePath(QStringLiteral("shot-%1.png").arg(i)));
    ASSERT_TRUE(image.save(paths.back()));
  }
  auto shots = std::make_shared<ScreenshotTool>(paths);
  registry.registerTool({"screenshot.capture", "截屏", Json{{"type", "object"}}, AiAgentToolRisk::readOnly}, shots);
  for (int i = 0; i < kMaxAgentRounds; ++i) {
    server.enqueue(HttpReply::json(200, toolCallReply({{QStringLiteral("s%1").arg(i), "screenshot.capture"}})));
  }
  server.enqueue(HttpReply::json(200, answerReply("看完了")));
  auto request = turn();
  request.modelSupportsImages = true;
  request.request.model.supportsImageChat = true;
  request.request.imageCache = std::make_shared<ai::AiImagePartCache>();
  EXPECT_EQ(run(request).content, "看完了");
  EXPECT_EQ(shots->runs, kMaxAgentRounds);
  EXPECT_EQ(request.request.imageCache->encodeCount(), 5u);
  // The last request carries all 32 observations as images.
  EXPECT_EQ(QString::fromUtf8(server.requests().back().body).count("data:image/png;base64,"), kMaxAgentRounds);
}

}  // namespace
}  // namespace app
