// The gateway against providers that misbehave on purpose, over real loopback sockets: floods,
// lines and events that never end, drips, a reply with 100,000 tool calls, web pages, bytes that
// are not UTF-8, nesting without end, and error replies whose words the user must see.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <limits>
#include <string>

#include "app/core/ai/gateway/ai_sse_parser.h"
#include "app/core/ai/gateway/testing/gateway_test_support.h"
#include "common/wait_for_task.h"
#include "tests/support/http/loopback_http_server.h"

namespace app::ai {
using tolvane::test::HttpReply;
using tolvane::test::LoopbackHttpServer;
namespace {

using testing::chatRequest;
using testing::drainStream;
using testing::floodingStream;
using testing::MemoryKeys;
using testing::repeatingReply;

// Counts the ticks of a 10 ms timer and the longest gap between two: a stalled loop shows here.
struct LoopWatch {
  LoopWatch() {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      longestGapMs = std::max(longestGapMs, sinceTick.restart());
      ++ticks;
    });
    sinceTick.start();
    timer.start(10);
  }
  QTimer timer;
  QElapsedTimer sinceTick;
  qint64 longestGapMs = 0;
  int ticks = 0;
};

class AiHostileProviderTest : public ::testing::Test {
 protected:
  AiHostileProviderTest() { keys.keys["deepseek-local"] = "sk-test"; }

  AiGatewayRequest request(int timeoutSeconds = 20) const {
    AiGatewayRequest r = chatRequest(server.baseUrl(), ConfiguredAiApiFormat::chatCompletions);
    r.provider.timeoutSeconds = timeoutSeconds;
    return r;
  }
  std::optional<AiGatewayFailure> sendFailure(AiChatGateway& through, AiGatewayRequest r) {
    try {
      common::waitForTask(through.send(std::move(r), {}));
    } catch (const AiGatewayFailure& failure) {
      return failure;
    }
    return std::nullopt;
  }
  static QString contentOf(const testing::StreamOutcome& outcome) {
    QString text;
    for (const auto& event : outcome.events) text += event.contentDelta;
    return text;
  }

  LoopbackHttpServer server{{.threading = LoopbackHttpServer::Threading::own}};
  MemoryKeys keys;
  AiChatGateway gateway{keys};
};

TEST(AiSseParserLimits, ALineOrAnEventPastItsBoundFailsAfterTheEventsBeforeIt) {
  AiSseParser lines({.lineBytes = 16, .eventBytes = 64});
  std::vector<std::string> payloads;
  EXPECT_THROW(lines.feed("data: ok\n\n" + std::string(40, 'x'), payloads), AiSseLimitError);
  EXPECT_EQ(payloads, std::vector<std::string>{"ok"});
  AiSseParser pieces({.lineBytes = 16, .eventBytes = 64});
  pieces.feed(std::string(10, 'x'), payloads);
  EXPECT_THROW(pieces.feed(std::string(10, 'x'), payloads), AiSseLimitError) << "a line grown piece by piece";
  AiSseParser event({.lineBytes = 16, .eventBytes = 64});
  std::string unended;
  for (int i = 0; i < 10; ++i) unended += "data: 0123456\n";
  EXPECT_THROW(event.feed(unended, payloads), AiSseLimitError) << "data lines with no blank line between";
}

// A provider writing without pause: the reply stops at its bound with what arrived, the loop keeps
// turning, and a stop takes effect while the flood goes on.
TEST_F(AiHostileProviderTest, AFloodStopsAtTheBoundKeepsWhatArrivedAndNeverStallsTheLoop) {
  AiReplyLimits limits;
  limits.bodyBytes = 8 << 20;
  AiChatGateway bounded(keys, limits);
  server.enqueue(floodingStream());
  LoopWatch watch;
  const auto outcome = drainStream(bounded, request());
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->category(), QString("tooLarge"));
  EXPECT_FALSE(outcome.failure->retryable());
  EXPECT_TRUE(outcome.failure->message().contains(QStringLiteral("已保留收到的内容")));
  EXPECT_GT(contentOf(outcome).size(), 100000) << "the deltas before the bound were handed on";
  EXPECT_GT(watch.ticks, 3) << "timers fired while the flood was read";
  RecordProperty("longestLoopGapMs", static_cast<int>(watch.longestGapMs));

  // Keep-alive comments without end: no bound ends this one, only the stop.
  AiReplyLimits endless;
  endless.bodyBytes = std::numeric_limits<qsizetype>::max();
  AiChatGateway unbounded(keys, endless);
  server.enqueue(repeatingReply(": keep-alive\n", std::int64_t{1} << 40, "text/event-stream"));
  common::CancelToken stop;
  QElapsedTimer sinceStop;
  QTimer::singleShot(300, [&] {
    sinceStop.start();
    stop.cancel(QStringLiteral("user stopped"));
  });
  const auto stopped = drainStream(unbounded, request(), stop);
  ASSERT_TRUE(stopped.failure);
  EXPECT_EQ(stopped.failure->code(), AiFailureCode::cancelled);
  RecordProperty("stopEffectiveMs", static_cast<int>(sinceStop.elapsed()));
}

TEST_F(AiHostileProviderTest, ALineWithoutEndOrAnEventWithoutEndIsBounded) {
  server.enqueue(repeatingReply("a", std::int64_t{1} << 32, "text/event-stream"));
  server.enqueue(repeatingReply("data: {\"choices\":[{\"delta\":{\"content\":\"x\"}}]}\n", std::int64_t{1} << 32,
                           "text/event-stream"));
  for (int i = 0; i < 2; ++i) {
    const auto outcome = drainStream(gateway, request());
    ASSERT_TRUE(outcome.failure) << i;
    EXPECT_EQ(outcome.failure->category(), QString("tooLarge")) << i;
    EXPECT_EQ(outcome.failure->message(), QStringLiteral("AI 流式输出的单行或单个事件超过大小上限，已停止接收并保留收到的内容"));
  }
}

// One byte every 300 ms with a time-out of 1 s: the idle time-out alone never fires.
TEST_F(AiHostileProviderTest, ADripEndsAfterOneTimeOutForAStreamAndForASend) {
  const auto drip = [](const char* contentType) {
    HttpReply reply;
    reply.headers = {{"Content-Type", contentType}};
    for (int i = 0; i < 40; ++i) reply.pieces.push_back(i % 2 ? "a" : ":");
    reply.pause = std::chrono::milliseconds(300);
    return reply;
  };
  server.enqueue(drip("text/event-stream"));
  QElapsedTimer clock;
  clock.start();
  const auto streamed = drainStream(gateway, request(1));
  ASSERT_TRUE(streamed.failure);
  EXPECT_EQ(streamed.failure->code(), AiFailureCode::timedOut);
  EXPECT_TRUE(streamed.failure->providerResponseBody()->startsWith("dripTimeout")) << streamed.failure->providerResponseBody()->toStdString();

  server.enqueue(drip("application/json"));
  const auto sent = sendFailure(gateway, request(1));
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->code(), AiFailureCode::timedOut);
  EXPECT_LT(clock.elapsed(), 10000) << "both ended long before the 12 s the drips last";
}

TEST_F(AiHostileProviderTest, RepliesThatAreNotWhatTheyClaimGetTheirOwnFailure) {
  std::string calls;
  for (int i = 0; i < 100000; ++i)
    calls += (i ? "," : "") + std::string(R"({"id":"c)") + std::to_string(i) +
             R"(","type":"function","function":{"name":"file_read","arguments":"{}"}})";
  const std::string manyCalls = R"({"choices":[{"message":{"content":"","tool_calls":[)" + calls + "]}}]}";
  const std::string deepArguments = R"({"choices":[{"message":{"content":"","tool_calls":[{"id":"c","type":"function","function":{"name":"file_read","arguments":")" +
                                    std::string(100000, '[') + R"("}}]}}]})";
  const std::string deepBody = R"({"choices":[{"message":{"content":)" + std::string(100000, '[') + "}}]}";
  struct Case {
    const char* name;
    HttpReply reply;
    QString message;
  };
  HttpReply html = HttpReply::json(200, "<!DOCTYPE html><html><body>Login</body></html>");
  html.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  HttpReply stream = HttpReply::json(200, "data: {\"choices\":[{\"delta\":{\"content\":\"hi\"}}]}\n\ndata: [DONE]\n\n");
  stream.headers = {{"Content-Type", "text/event-stream"}};
  HttpReply untypedStream = HttpReply::json(200, "data: {\"choices\":[]}\n\n");
  untypedStream.headers = {{"Content-Type", "application/json"}};
  const QString streamed =
      QStringLiteral("AI 接口返回了流式事件（event stream）而不是 JSON，请检查接口地址，或关闭供应商端强制开启的流式输出");
  const std::vector<Case> cases{
      {"event stream", stream, streamed},
      {"event stream labelled JSON", untypedStream, streamed},
      {"100k tool calls", HttpReply::json(200, QByteArray::fromStdString(manyCalls)),
       QStringLiteral("AI 一次请求了 100000 个工具调用，超过上限 64，任务已停止，未执行任何工具")},
      {"html", html, QStringLiteral("AI 接口返回了网页（HTML）而不是 JSON，请检查接口地址是否指向 AI 接口")},
      {"invalid UTF-8", HttpReply::json(200, "{\"choices\":[{\"message\":{\"content\":\"\xC3\x28\"}}]}"),
       QStringLiteral("AI 供应商返回的内容不是有效的 UTF-8 文本")},
      {"deep arguments", HttpReply::json(200, QByteArray::fromStdString(deepArguments)),
       QStringLiteral("AI 返回的 JSON 嵌套过深（超过 256 层），已拒绝处理")},
      {"deep body", HttpReply::json(200, QByteArray::fromStdString(deepBody)),
       QStringLiteral("AI 返回的 JSON 嵌套过深（超过 256 层），已拒绝处理")},
  };
  for (const Case& c : cases) {
    server.enqueue(c.reply);
    const auto failure = sendFailure(gateway, request());
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(failure->message(), c.message) << c.name;
    EXPECT_EQ(failure->code(), AiFailureCode::providerUnavailable) << c.name;
  }
}

TEST_F(AiHostileProviderTest, AReplyPastTheReadLimitIsCutWithItsOwnFailure) {
  AiReplyLimits limits;
  limits.bodyBytes = 1 << 20;
  AiChatGateway bounded(keys, limits);
  server.enqueue(repeatingReply("{\"choices\":", 2 << 20, "application/json"));
  const auto failure = sendFailure(bounded, request());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->category(), QString("tooLarge"));
  EXPECT_EQ(failure->message(), QStringLiteral("AI 回复超过大小上限（1 MB），已停止读取；请缩短请求或换用其他模型"));
}

TEST_F(AiHostileProviderTest, TheUserReadsTheWaitARateLimitAsksForAndTheServersReasonForARefusal) {
  HttpReply limited = HttpReply::json(429, R"({"error":{"message":"slow down"}})");
  limited.headers.append({QByteArray("Retry-After"), QByteArray("17")});
  server.enqueue(limited);
  const auto rate = sendFailure(gateway, request());
  ASSERT_TRUE(rate);
  EXPECT_EQ(rate->code(), AiFailureCode::rateLimited);
  EXPECT_EQ(rate->retryAfterSeconds(), 17);
  EXPECT_EQ(rate->message(), QStringLiteral("AI 请求受到限流，请稍后重试；供应商未明确报告余额不足（供应商要求 17 秒后再试）"));

  server.enqueue(HttpReply::json(
      400, R"J({"error":{"code":400,"message":"the request exceeds the available context size, try increasing it (api_key=sk-abcdef)","type":"exceed_context_size_error"}})J"));
  const auto refused = sendFailure(gateway, request());
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message(),
            QStringLiteral("AI 请求参数无效，请检查模型、接口格式和输入内容（供应商说明：the request exceeds the available context size, "
                           "try increasing it (api_key=\"[已隐藏]\"）"));
}

}  // namespace
}  // namespace app::ai
