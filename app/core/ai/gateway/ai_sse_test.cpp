#include <gtest/gtest.h>

#include <QTimer>

#include "app/core/ai/gateway/ai_sse_parser.h"
#include "app/core/ai/gateway/testing/gateway_test_support.h"
#include "tests/support/http/loopback_http_server.h"

namespace app::ai {
using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
using tolvane::test::LoopbackHttpServer;
namespace {

using testing::chatRequest;
using testing::drainStream;
using testing::MemoryKeys;

std::vector<std::string> parseInPieces(const std::string& stream, std::size_t piece) {
  AiSseParser parser;
  std::vector<std::string> payloads;
  for (std::size_t at = 0; at < stream.size(); at += piece) parser.feed(std::string_view(stream).substr(at, piece), payloads);
  parser.finish(payloads);
  return payloads;
}

TEST(AiSseParser, PayloadsDoNotDependOnHowTheBytesArrive) {
  const std::string stream =
      ": comment\r\n"
      "event: message\r\n"
      "data:{\"a\":\"你好\"}\r\n\r\n"
      "data: line one\n"
      "data:  line two\n"
      "id: 7\n\n"
      "retry: 5\n"
      "data: [DONE]";  // the last event has no closing blank line
  const std::vector<std::string> expected{"{\"a\":\"你好\"}", "line one\nline two", "[DONE]"};
  for (std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(5), stream.size()})
    EXPECT_EQ(parseInPieces(stream, piece), expected) << piece;
}

TEST(AiSseParser, RefusesMalformedUtf8AlsoAtTheEnd) {
  AiSseParser parser;
  std::vector<std::string> payloads;
  EXPECT_THROW(parser.feed("data: \xC3\x28\n\n", payloads), AiSseEncodingError);
  AiSseParser truncated;
  truncated.feed("data: \xE4\xBD", payloads);
  EXPECT_THROW(truncated.finish(payloads), AiSseEncodingError);
  // The events before the bad line of a piece are still handed on.
  AiSseParser later;
  std::vector<std::string> before;
  EXPECT_THROW(later.feed("data: fine\n\ndata: \xC3\x28\n\n", before), AiSseEncodingError);
  EXPECT_EQ(before, std::vector<std::string>{"fine"});
}

class AiStreamTest : public ::testing::Test {
 protected:
  AiStreamTest() { keys.keys["deepseek-local"] = "sk-test"; }

  void serveStream(std::vector<QByteArray> pieces, int status = 200) {
    HttpReply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "text/event-stream"}, {"x-request-id", "req-9"}};
    reply.pieces = std::move(pieces);
    server.enqueue(std::move(reply));
  }
  AiGatewayRequest request() const { return chatRequest(server.baseUrl(), ConfiguredAiApiFormat::chatCompletions); }

  static QString contentOf(const testing::StreamOutcome& outcome) {
    QString text;
    for (const auto& event : outcome.events) text += event.contentDelta;
    return text;
  }

  LoopbackHttpServer server;
  MemoryKeys keys;
  AiChatGateway gateway{keys};
};

TEST_F(AiStreamTest, JoinsPiecesSplitInsideCharactersAndLines) {
  const QByteArray ni = QString::fromUtf8("你").toUtf8();
  serveStream({"data: {\"choices\":[{\"delta\":{\"content\":\"" + ni.left(1), ni.mid(1) + "\"}}]}\r", "\n\r\n",
               "data: {\"choices\":[{\"delta\":{\"content\":\"好\"},\"finish_reason\":\"stop\"}]}\r\n\r\n",
               "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":3,\"completion_tokens\":\"2\"}}\r\n\r\n",
               "data: [DONE]\r\n\r\n"});
  const auto outcome = drainStream(gateway, request());
  ASSERT_FALSE(outcome.failure) << outcome.failure->what();
  ASSERT_EQ(outcome.events.size(), 3u);
  EXPECT_EQ(contentOf(outcome), QString::fromUtf8("你好"));
  const auto& final = outcome.events.back();
  EXPECT_TRUE(final.done);
  EXPECT_EQ(final.promptTokens, 3);
  EXPECT_EQ(final.completionTokens, 2);
  const HttpRequest sent = server.requests().at(0);
  EXPECT_EQ(sent.headers.value("accept"), "text/event-stream");
  EXPECT_EQ(sent.headers.value("authorization"), "Bearer sk-test");
  EXPECT_TRUE(sent.body.contains(R"("stream":true,"stream_options":{"include_usage":true})"));
}

TEST_F(AiStreamTest, EndingWithoutDoneIsAnInterruptionAfterTheDeltas) {
  serveStream({"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n", "data: {\"choices\":[{\"delta\":{\"content\":\"b\"}}]}\n\n"});
  const auto outcome = drainStream(gateway, request());
  EXPECT_EQ(contentOf(outcome), "ab");
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->code(), AiFailureCode::providerUnavailable);
  EXPECT_EQ(outcome.failure->category(), QString("streamInterrupted"));
  EXPECT_TRUE(outcome.failure->retryable());
}

TEST_F(AiStreamTest, AnErrorPayloadFailsTheStreamAsStatus400) {
  serveStream({"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n",
               "data: {\"error\":{\"message\":\"insufficient_quota for api_key=abc&x=1\"}}\n\n", "data: [DONE]\n\n"});
  const auto outcome = drainStream(gateway, request());
  EXPECT_EQ(contentOf(outcome), "a");
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->statusCode(), 400);
  EXPECT_EQ(outcome.failure->category(), QString("quota"));
  EXPECT_FALSE(outcome.failure->providerResponseBody()->contains("abc"));
}

TEST_F(AiStreamTest, ReasoningAloneIsAnEmptyResponse) {
  serveStream({"data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"thinking\"}}]}\n\n", "data: [DONE]\n\n"});
  const auto outcome = drainStream(gateway, request());
  ASSERT_EQ(outcome.events.size(), 1u);
  EXPECT_EQ(outcome.events[0].reasoningDelta, "thinking");
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->code(), AiFailureCode::emptyResponse);
}

TEST_F(AiStreamTest, MalformedBytesOrPayloadsInterruptTheStream) {
  serveStream({"data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n", "data: \xFF\xFE\n\n"});
  serveStream({"data: not json\n\n"});
  for (int i = 0; i < 2; ++i) {
    const auto outcome = drainStream(gateway, request());
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->category(), QString("streamInterrupted"));
    EXPECT_EQ(outcome.failure->message(), "AI 流式输出中断或返回格式异常，已保留收到的内容；请查看错误日志");
  }
}

TEST_F(AiStreamTest, ErrorStatusesAreClassified) {
  serveStream({"{\"error\":{\"message\":\"slow down\"}}"}, 429);
  const auto outcome = drainStream(gateway, request());
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->code(), AiFailureCode::rateLimited);
  EXPECT_EQ(outcome.failure->requestId(), QString("req-9"));
}

TEST_F(AiStreamTest, OnlyDeepSeekChatCompletionsWithoutToolsStream) {
  auto other = request();
  other.provider.id = "openai";
  auto responses = request();
  responses.provider.apiFormat = ConfiguredAiApiFormat::responses;
  auto tools = request();
  tools.tools.push_back(AiToolWireDefinition{"file.read", "读取", common::Json::object()});
  for (const auto& refused : {other, responses, tools}) {
    const auto outcome = drainStream(gateway, refused);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->message(), "当前 AI 供应商暂不支持流式输出");
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(keys.reads, 0);
}

TEST_F(AiStreamTest, CancellingAbortsTheExchange) {
  HttpReply silent;
  silent.silent = true;
  server.enqueue(silent);
  common::CancelToken cancel;
  QTimer::singleShot(100, [cancel]() mutable { cancel.cancel("user stopped"); });
  const auto outcome = drainStream(gateway, request(), cancel);
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->code(), AiFailureCode::cancelled);
  EXPECT_EQ(outcome.failure->message(), "已取消 AI 请求");
}

}  // namespace
}  // namespace app::ai
