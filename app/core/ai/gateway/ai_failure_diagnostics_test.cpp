#include <gtest/gtest.h>

#include "app/core/ai/gateway/ai_failure_diagnostics.h"
#include "app/core/ai/gateway/ai_gateway_failure.h"
#include "app/core/ai/gateway/ai_reply_wire.h"

namespace app::ai {
namespace {

using common::Json;

TEST(AiFailureClassification, BodyRulesComeBeforeStatusRules) {
  struct Case {
    int status;
    const char* body;
    const char* category;
    AiFailureCode code;
    bool retryable;
  };
  const Case cases[] = {
      {429, R"({"error":{"code":"insufficient_quota"}})", "quota", AiFailureCode::providerUnavailable, false},
      {429, "", "rate", AiFailureCode::rateLimited, true},
      {401, R"({"error":{"code":"model_not_found"}})", "model", AiFailureCode::providerUnavailable, false},
      {401, "", "authentication", AiFailureCode::authenticationFailed, false},
      {403, "", "permission", AiFailureCode::authenticationFailed, false},
      {413, "whatever", "size", AiFailureCode::providerUnavailable, false},
      {413, "Vision input is not supported for this model", "image", AiFailureCode::unsupportedInput, false},
      {400, "This model does not support function calling", "tools", AiFailureCode::unsupportedInput, false},
      {400, "maximum context length is 8192 tokens", "context", AiFailureCode::providerUnavailable, false},
      {400, "blocked by content_filter", "policy", AiFailureCode::providerUnavailable, false},
      {400, "invalid_image", "format", AiFailureCode::unsupportedInput, false},
      {400, "账户余额不足", "quota", AiFailureCode::providerUnavailable, false},
      {404, "", "endpoint", AiFailureCode::providerUnavailable, false},
      {408, "", "timeout", AiFailureCode::timedOut, true},
      {504, "", "timeout", AiFailureCode::timedOut, true},
      {422, "", "parameters", AiFailureCode::providerUnavailable, false},
      {418, "", "unknown", AiFailureCode::providerUnavailable, false},
      {503, "", "service", AiFailureCode::providerUnavailable, true},
      // "." stops at a line break: image and its verdict on different lines do not match.
      {503, "image\nnot supported", "service", AiFailureCode::providerUnavailable, true},
  };
  for (const Case& c : cases) {
    const auto failure = AiGatewayFailure::fromResponse(c.status, QString::fromUtf8(c.body), QString("req-1"));
    EXPECT_EQ(failure.category(), QString(c.category)) << c.status << " " << c.body;
    EXPECT_EQ(failure.code(), c.code) << c.status << " " << c.body;
    EXPECT_EQ(failure.retryable(), c.retryable) << c.status << " " << c.body;
    EXPECT_TRUE(failure.showInComposer());
    EXPECT_EQ(failure.statusCode(), c.status);
    EXPECT_EQ(failure.requestId(), QString("req-1"));
  }
  EXPECT_EQ(AiGatewayFailure::fromResponse(401, QString()).message(), "AI API Key 无效或已失效，请在设置中更新");
}

TEST(AiFailureClassification, DecodedBodiesAreStoredWithTwoSpaceIndentation) {
  const auto failure = AiGatewayFailure::fromResponse(400, errorReplyText(Json::parse(R"({"error":{"message":"bad"}})")));
  EXPECT_EQ(failure.providerResponseBody(), QString("{\n  \"error\": {\n    \"message\": \"bad\"\n  }\n}"));
  EXPECT_TRUE(failure.hasProviderResponse());
}

TEST(AiDiagnosticsRedaction, HidesCredentials) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"Authorization: Bearer abc.DEF-123", "Authorization: \"[已隐藏]\" [已隐藏]"},
      {"header bearer\tXYZ, next", "header Bearer [已隐藏], next"},
      {"GET /v1?api_key=abc123&model=x", "GET /v1?api_key=\"[已隐藏]\"&model=x"},
      {R"({"api-key": "abc", "other": 1})", R"({"api-key": "[已隐藏]", "other": 1})"},
      {"password='p w' and secret=xyz}", "password=\"[已隐藏]\" and secret=\"[已隐藏]\"}"},
      {"key sk-abcDEF_12-3 used", "key [已隐藏] used"},
      {"task-abc is not a key", "task-abc is not a key"},
      {"https://user:pa55@example.com/v1", "https://[已隐藏]@example.com/v1"},
      {"plain text", "plain text"},
  };
  for (const Case& c : cases) EXPECT_EQ(redactAiDiagnostics(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(AiDiagnosticsRedaction, ProviderBodiesAreCutOnCodePointBoundaries) {
  const QString exact(8000, QLatin1Char('a'));
  EXPECT_EQ(providerBodyForFailure(exact), exact);
  const QString note = QStringLiteral("\n…（已截断）");
  EXPECT_EQ(providerBodyForFailure(QString(10000, QLatin1Char('a'))), QString(8000, QLatin1Char('a')) + note);
  // A pair across the cut is left out whole, never split.
  const QString pair = QString(7999, QLatin1Char('a')) + QString::fromUtf8("😀") + QString(2000, QLatin1Char('b'));
  EXPECT_EQ(providerBodyForFailure(pair), QString(7999, QLatin1Char('a')) + note);
  const auto failure = AiGatewayFailure::fromResponse(500, QString(10000, QLatin1Char('x')));
  EXPECT_EQ(failure.providerResponseBody()->size(), 8000 + note.size());
}

}  // namespace
}  // namespace app::ai
