#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTemporaryDir>

#include "app/core/ai/gateway/ai_chat_completions_wire.h"
#include "app/core/ai/gateway/ai_provider_kinds.h"
#include "app/core/ai/gateway/testing/gateway_test_support.h"
#include "common/wait_for_task.h"
#include "tests/support/http/loopback_http_server.h"

namespace app::ai {
using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
using tolvane::test::LoopbackHttpServer;
namespace {

using common::Json;
using testing::chatRequest;
using testing::MemoryKeys;

// The body must equal the golden file byte for byte (key order included). With
// AI_GATEWAY_WRITE_GOLDENS=1 the file is written from the body instead, for review.
void expectGolden(const QByteArray& body, const QString& name) {
  QFile file(qEnvironmentVariable("AI_GATEWAY_TESTDATA") + "/" + name);
  if (qEnvironmentVariable("AI_GATEWAY_WRITE_GOLDENS") == "1") {
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body + "\n");
    return;
  }
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  EXPECT_EQ(body.toStdString(), file.readAll().trimmed().toStdString()) << name.toStdString();
}

ToolInput attachment(ToolInputKind kind, const QString& path, std::optional<QString> text = std::nullopt) {
  ToolInput input;
  input.assetId = "asset";
  input.kind = kind;
  input.path = path;
  input.text = std::move(text);
  return input;
}

AiGatewayMessage message(const char* role, const char* content) {
  AiGatewayMessage m;
  m.role = role;
  m.content = QString::fromUtf8(content);
  return m;
}

class AiWireFormatTest : public ::testing::Test {
 protected:
  AiWireFormatTest() {
    keys.keys["provider"] = "sk-secret";
    QFile jpeg(dir.filePath("photo.JPG"));
    jpeg.open(QIODevice::WriteOnly);
    jpeg.write("\xFF\xD8\xFF\xE0jpeg bytes");
  }

  // A conversation that touches every shape: attachments, an earlier tool call and its result.
  AiGatewayRequest conversation(ConfiguredAiApiFormat format) {
    AiGatewayRequest request = chatRequest(server.baseUrl(), format, "provider");
    request.model.supportsImageChat = true;
    request.systemPrompt = QString::fromUtf8("你是助手");
    request.messages.clear();
    AiGatewayMessage user = message("user", "看看这张图");
    user.attachments = {attachment(ToolInputKind::text, "", QString::fromUtf8("[文件：a.md]\n正文")),
                        attachment(ToolInputKind::screenshot, dir.filePath("photo.JPG"))};
    request.messages.push_back(user);
    AiGatewayMessage asked = message("assistant", "我来读取文件");
    asked.reasoning = "need the file";
    asked.toolCalls = {AiAgentToolCall{"call-1", "file.read", Json::object({{"path", "a.md"}})}};
    request.messages.push_back(asked);
    AiGatewayMessage result = message("tool", R"({"ok":true})");
    result.toolUseId = "call-1";
    result.toolName = "file.read";
    request.messages.push_back(result);
    request.tools = {AiToolWireDefinition{"file.read", "读取文件",
                                           Json::parse(R"({"type":"object","properties":{"path":{"type":"string"}},"required":["path"]})")}};
    request.maxOutputTokens = 10000;
    request.thinkingMode = AiThinkingMode::enabled;
    return request;
  }

  AiGatewayResponse send(AiGatewayRequest request) { return common::waitForTask(gateway.send(std::move(request), {})); }

  AiGatewayFailure sendFailure(AiGatewayRequest request) {
    try {
      send(std::move(request));
    } catch (const AiGatewayFailure& failure) {
      return failure;
    }
    ADD_FAILURE() << "the send did not fail";
    return AiGatewayFailure(AiFailureCode::cancelled, "", false);
  }

  QTemporaryDir dir;
  LoopbackHttpServer server;
  MemoryKeys keys;
  AiChatGateway gateway{keys};
};

TEST_F(AiWireFormatTest, ResponsesBodyAndReply) {
  server.enqueue(HttpReply::json(200, R"({
    "output_text": "First",
    "output": [
      {"type": "reasoning", "content": [{"type": "reasoning_text", "text": "plan"}]},
      {"type": "reasoning"},
      {"type": "message", "content": [{"type": "output_text", "text": " Second "}]},
      {"type": "function_call", "id": "fc-1", "name": "file_read", "arguments": "{\"path\":\"b\"}"}
    ],
    "usage": {"prompt_tokens": 11, "completion_tokens": 5}})"));
  const auto response = send(conversation(ConfiguredAiApiFormat::responses));
  const HttpRequest sent = server.requests().at(0);
  EXPECT_EQ(sent.path, "/responses");
  EXPECT_EQ(sent.headers.value("authorization"), "Bearer sk-secret");
  EXPECT_EQ(sent.headers.value("content-type"), "application/json");
  expectGolden(sent.body, "responses_request.json");
  EXPECT_EQ(response.content, "First\n\nSecond");
  EXPECT_EQ(response.reasoning, QString("plan"));
  EXPECT_EQ(response.thinkingCount, 1);
  ASSERT_EQ(response.toolCalls.size(), 1u);
  EXPECT_EQ(response.toolCalls[0], (AiAgentToolCall{"fc-1", "file.read", Json::object({{"path", "b"}})}));
  EXPECT_EQ(response.promptTokens, 11);
  EXPECT_EQ(response.completionTokens, 5);
}

TEST_F(AiWireFormatTest, MessagesBodyAndReply) {
  server.enqueue(HttpReply::json(200, R"({
    "content": [
      {"type": "thinking", "thinking": "plan"},
      {"type": "text", "text": "Answer"},
      {"type": "tool_use", "id": "tu-1", "name": "other_tool", "input": {"x": 1}}
    ],
    "usage": {"input_tokens": 7, "output_tokens": "3"}})"));
  auto request = conversation(ConfiguredAiApiFormat::anthropicMessages);
  request.provider.baseUrl += "/v1/";
  const auto response = send(request);
  const HttpRequest sent = server.requests().at(0);
  EXPECT_EQ(sent.path, "/v1/messages");
  EXPECT_EQ(sent.headers.value("x-api-key"), "sk-secret");
  EXPECT_EQ(sent.headers.value("anthropic-version"), "2023-06-01");
  EXPECT_FALSE(sent.headers.contains("authorization"));
  expectGolden(sent.body, "messages_request.json");
  EXPECT_EQ(response.content, "Answer");
  EXPECT_EQ(response.reasoning, QString("plan"));
  ASSERT_EQ(response.toolCalls.size(), 1u);
  EXPECT_EQ(response.toolCalls[0].name, "other_tool");  // no offered tool has that wire name
  EXPECT_EQ(response.completionTokens, 3);
}

TEST_F(AiWireFormatTest, ChatCompletionsBodyForDeepSeekWithResultImages) {
  server.enqueue(HttpReply::json(200, R"({"choices":[{"message":{"content":null,
    "tool_calls":[{"id":"c9","function":{"name":"file_read","arguments":"{}"}},{"id":"","function":{"name":"x"}},{"id":"c8","function":{"name":"  "}}]}}]})"));
  auto request = conversation(ConfiguredAiApiFormat::chatCompletions);
  request.provider.id = "deepseek-provider";
  keys.keys["deepseek-provider"] = "sk-secret";
  request.thinkingMode = AiThinkingMode::adaptive;
  AiGatewayMessage images = message("assistant", "");
  images.attachments = {attachment(ToolInputKind::screenshot, dir.filePath("photo.JPG")),
                        attachment(ToolInputKind::screenshot, dir.filePath("photo.JPG"))};
  request.messages.push_back(images);
  request.messages.push_back(message("assistant", "plain reply"));
  const auto response = send(request);
  expectGolden(server.requests().at(0).body, "chat_completions_request.json");
  EXPECT_EQ(response.content, "");
  ASSERT_EQ(response.toolCalls.size(), 1u);
  EXPECT_EQ(response.toolCalls[0].name, "file.read");
}

TEST(AiChatCompletionsReply, SplitsThinkBlocksAndCountsReasoning) {
  const auto reply = [](const char* message) {
    return Json::parse(std::string(R"({"choices":[{"message":)") + message + R"(}],"usage":{"prompt_tokens":2}})");
  };
  auto response = parseChatCompletions(reply(R"({"content":"<THINK>plan</think>Answer"})"), 5);
  EXPECT_EQ(response.content, "Answer");
  EXPECT_EQ(response.reasoning, QString("plan"));
  EXPECT_EQ(response.thinkingCount, 1);
  EXPECT_EQ(response.promptTokens, 2);
  EXPECT_FALSE(response.completionTokens);
  response = parseChatCompletions(reply(R"({"content":"<think>same</think>A","reasoning_content":"same"})"), 0);
  EXPECT_EQ(response.reasoning, QString("same"));
  EXPECT_EQ(response.thinkingCount, 2);
  response = parseChatCompletions(reply(R"({"content":[{"text":" a "},{"text":""},"x",{"text":"b"}]})"), 0);
  EXPECT_EQ(response.content, "a\n\nb");
  for (const char* empty : {R"({"choices":[]})", R"({"choices":[{"message":{"content":null}}]})", R"({"x":1})"})
    EXPECT_THROW(parseChatCompletions(Json::parse(empty), 0), AiGatewayFailure) << empty;
}

TEST_F(AiWireFormatTest, FailureRepliesAreClassifiedAndRedacted) {
  HttpReply quota = HttpReply::json(
      429, R"({"error":{"code":"insufficient_quota","message":"key sk-live-123 over quota"}})");
  quota.headers.append(qMakePair(QByteArray("request-id"), QByteArray("rid-7")));
  server.enqueue(quota);
  HttpReply noBody;
  noBody.status = 204;
  server.enqueue(noBody);
  server.enqueue(HttpReply::json(200, "[1,2]"));
  HttpReply html;
  html.status = 503;
  html.headers = {{"Content-Type", "text/html"}};
  html.pieces = {"<html>busy</html>"};
  server.enqueue(html);

  const auto request = chatRequest(server.baseUrl(), ConfiguredAiApiFormat::chatCompletions, "provider");
  const auto first = sendFailure(request);
  EXPECT_EQ(first.code(), AiFailureCode::providerUnavailable);
  EXPECT_EQ(first.category(), QString("quota"));
  EXPECT_FALSE(first.retryable());
  EXPECT_EQ(first.requestId(), QString("rid-7"));
  EXPECT_TRUE(first.providerResponseBody()->contains("[已隐藏]"));
  EXPECT_FALSE(first.providerResponseBody()->contains("sk-live"));
  for (int i = 0; i < 2; ++i) {
    const auto empty = sendFailure(request);
    EXPECT_EQ(empty.code(), AiFailureCode::emptyResponse);
    EXPECT_TRUE(empty.retryable());
  }
  const auto service = sendFailure(request);
  EXPECT_EQ(service.category(), QString("service"));
  EXPECT_EQ(service.providerResponseBody(), QString("<html>busy</html>"));
}

TEST_F(AiWireFormatTest, ChecksComeBeforeAnyTraffic) {
  auto disabled = chatRequest(server.baseUrl(), ConfiguredAiApiFormat::chatCompletions, "provider");
  disabled.provider.enabled = false;
  EXPECT_EQ(sendFailure(disabled).message(), "当前供应商或模型已关闭，请重新启用后再试");
  EXPECT_EQ(keys.reads, 0);

  auto images = chatRequest(server.baseUrl(), ConfiguredAiApiFormat::chatCompletions, "provider");
  images.messages[0].attachments = {attachment(ToolInputKind::uploadedImage, dir.filePath("photo.JPG"))};
  EXPECT_EQ(sendFailure(images).code(), AiFailureCode::unsupportedInput);
  auto ocr = chatRequest(server.baseUrl(), ConfiguredAiApiFormat::chatCompletions, "provider");
  ocr.useCase = AiGatewayUseCase::ocr;
  EXPECT_EQ(sendFailure(ocr).message(), "当前云端模型未声明支持图片输入和 OCR");

  auto clear = chatRequest("http://example.com/v1", ConfiguredAiApiFormat::chatCompletions, "provider");
  EXPECT_EQ(sendFailure(clear).code(), AiFailureCode::configurationMissing);
  EXPECT_EQ(keys.reads, 0);

  auto noKey = chatRequest(server.baseUrl(), ConfiguredAiApiFormat::chatCompletions, "unknown");
  EXPECT_EQ(sendFailure(noKey).message(), "请先在设置中配置 AI API Key");

  auto miniMax = chatRequest(server.baseUrl(), ConfiguredAiApiFormat::anthropicMessages, "minimax-cn");
  keys.keys["minimax-cn"] = "k";
  miniMax.model.id = "abab-6";
  EXPECT_EQ(sendFailure(miniMax).message(), "当前 MiniMax Anthropic 接口不支持该模型，请改用 Chat Completions");
  EXPECT_TRUE(server.requests().empty());

  auto missingFile = chatRequest(server.baseUrl(), ConfiguredAiApiFormat::chatCompletions, "provider");
  missingFile.messages[0].attachments = {attachment(ToolInputKind::text, dir.filePath("gone.txt"))};
  EXPECT_EQ(sendFailure(missingFile).message(), "AI 请求附件读取失败，请重新添加附件");
  missingFile.messages[0].attachments = {attachment(ToolInputKind::text, " ")};
  EXPECT_EQ(sendFailure(missingFile).message(), "AI 请求文本附件不可用，请重新添加附件");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(AiWireFormatTest, TransportFailures) {
  HttpReply silent;
  silent.silent = true;
  server.enqueue(silent);
  auto slow = chatRequest(server.baseUrl(), ConfiguredAiApiFormat::chatCompletions, "provider");
  slow.provider.timeoutSeconds = 1;
  const auto timedOut = sendFailure(slow);
  EXPECT_EQ(timedOut.code(), AiFailureCode::timedOut);
  EXPECT_EQ(timedOut.category(), QString("timeout"));
  EXPECT_TRUE(timedOut.retryable());

  QTcpServer closed;
  closed.listen(QHostAddress::LocalHost, 0);
  const auto port = closed.serverPort();
  closed.close();
  const auto refused = sendFailure(chatRequest(QString("http://127.0.0.1:%1").arg(port), ConfiguredAiApiFormat::chatCompletions, "provider"));
  EXPECT_EQ(refused.code(), AiFailureCode::providerUnavailable);
  EXPECT_EQ(refused.category(), QString("connection"));
  EXPECT_TRUE(refused.providerResponseBody()->startsWith("connectionError: "));
}

TEST(AiWireContent, EndpointsTokensAndUrls) {
  AiProviderTarget provider;
  const auto endpoint = [&](const char* base, ConfiguredAiApiFormat format) {
    provider.baseUrl = base;
    provider.apiFormat = format;
    return aiEndpoint(provider);
  };
  EXPECT_EQ(endpoint(" https://a/v1// ", ConfiguredAiApiFormat::anthropicMessages), "https://a/v1/messages");
  EXPECT_EQ(endpoint("https://a/x/messages", ConfiguredAiApiFormat::anthropicMessages), "https://a/x/messages");
  EXPECT_EQ(endpoint("https://a", ConfiguredAiApiFormat::anthropicMessages), "https://a/v1/messages");
  EXPECT_EQ(endpoint("https://a/chat/completions", ConfiguredAiApiFormat::responses), "https://a/chat/completions");
  EXPECT_EQ(endpoint("https://a/v1", ConfiguredAiApiFormat::responses), "https://a/v1/responses");
  EXPECT_EQ(endpoint("https://a/v1/", ConfiguredAiApiFormat::chatCompletions), "https://a/v1/chat/completions");

  EXPECT_TRUE(isAllowedProviderUrl("https://api.example.com/v1"));
  EXPECT_TRUE(isAllowedProviderUrl("http://127.0.0.1:8080/v1"));
  EXPECT_TRUE(isAllowedProviderUrl("http://localhost/v1"));
  EXPECT_TRUE(isAllowedProviderUrl("http://[::1]:9/v1"));
  EXPECT_FALSE(isAllowedProviderUrl("http://192.168.1.2/v1"));
  EXPECT_FALSE(isAllowedProviderUrl("ftp://example.com"));
  EXPECT_FALSE(isAllowedProviderUrl("not a url"));

  AiGatewayRequest request;
  request.model.maxOutputTokens = 128000;
  EXPECT_EQ(maxOutputTokens(request), 128000);
  request.maxOutputTokens = 0;
  EXPECT_EQ(maxOutputTokens(request), 1);
  request.maxOutputTokens = 200000;
  EXPECT_EQ(maxOutputTokens(request), 128000);

  EXPECT_EQ(contentWithImageReferences("  ", 2), "本条消息包含 2 张图片，按附件顺序编号为图1、图2。回答中请使用“图N”指代对应图片。");
  EXPECT_EQ(textAttachmentBlocks("pasted block here", {"block", "", "new"}), std::vector<QString>{"new"});
  // The composer hands a pasted block back with its line breaks and no-break spaces made plain.
  EXPECT_TRUE(textAttachmentBlocks(QString::fromUtf8("看看\n\n[文件：a.txt]\nx y\nz\n"),
                                   {QString::fromUtf8("[文件：a.txt]\r\nx\u00A0y\rz")})
                  .empty());
}

TEST_F(AiWireFormatTest, ImageTypesComeFromTheBytes) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(dir.filePath("bitmap.png"), "BMP"));  // the name lies
  AiGatewayMessage m = message("user", "");
  m.attachments = {attachment(ToolInputKind::screenshot, dir.filePath("bitmap.png")),
                   attachment(ToolInputKind::screenshot, dir.filePath("photo.JPG"))};
  const auto read = readMessageAttachments({m});
  ASSERT_EQ(read.at(0).images.size(), 2u);
  EXPECT_EQ(read[0].images[0].mediaType, "image/png");
  const QByteArray png = QByteArray::fromBase64(read[0].images[0].base64);
  EXPECT_EQ(sniffImageMediaType(png), "image/png");
  EXPECT_EQ(QImage::fromData(png).size(), QSize(3, 2));
  EXPECT_EQ(read[0].images[1].mediaType, "image/jpeg");

  QFile garbage(dir.filePath("x.png"));
  garbage.open(QIODevice::WriteOnly);
  garbage.write("not an image");
  garbage.close();
  m.attachments = {attachment(ToolInputKind::screenshot, dir.filePath("x.png"))};
  EXPECT_THROW(readMessageAttachments({m}), AiAttachmentError);
}

TEST(AiToolNames, MapBackToTheOfferedTools) {
  AiGatewayResponse response;
  response.toolCalls = {AiAgentToolCall{"1", "file_read", Json::object()}, AiAgentToolCall{"2", "nope", Json::object()}};
  const auto restored = restoreInternalToolNames(response, {AiToolWireDefinition{"file.read", "", Json::object()}});
  EXPECT_EQ(restored.toolCalls[0].name, "file.read");
  EXPECT_EQ(restored.toolCalls[1].name, "nope");
}

}  // namespace
}  // namespace app::ai
