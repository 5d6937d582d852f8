// Cloud translation through the real AI gateway to a loopback provider: segmenting, the repair
// attempt and its once-per-translation limit, the language check and the failure map.
#include "app/core/translation/cloud/cloud_translation_service.h"
#include "app/core/translation/cloud/cloud_translation_messages.h"
#include "app/core/translation/cloud/cloud_translation_wire.h"

#include <gtest/gtest.h>

#include "app/core/ai/catalog/configured_ai_catalog_codec.h"
#include "common/wait_for_task.h"
#include "tests/support/http/loopback_http_server.h"

namespace app {
using tolvane::test::HttpReply;
using tolvane::test::LoopbackHttpServer;
namespace {

using common::Json;
using common::waitForTask;

class LoopbackCatalog : public AiProviderCatalogSource {
 public:
  QCoro::Task<ConfiguredAiCatalog> load() override { co_return configuredAiCatalogFromJson(catalog); }
  QCoro::Task<std::optional<QString>> readApiKey(QString) override { co_return QStringLiteral("sk-translate"); }
  Json catalog;
};

QByteArray answer(const std::string& content) {
  const Json reply{{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", content}}}}})},
                   {"usage", {{"prompt_tokens", 3}, {"completion_tokens", 2}}}};
  return QByteArray::fromStdString(reply.dump());
}

std::string translated(const std::string& text) {
  return Json{{"translatedText", text}, {"detectedSourceLanguage", "zh"}, {"warnings", Json::array({"w"})}}.dump();
}

class CloudTranslationServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalog.catalog = Json::parse(R"({"providers":[
      {"id":"p","credential_ready":true,"models":[{"id":"m","capabilities":["textInput","translation","aiChat"],
        "application_capabilities":["aiChat","translation"]}]},
      {"id":"pro","preset_id":"tencent-cloud-professional-cn","credential_ready":true,
        "models":[{"id":"m","capabilities":["textInput","translation"]}]}]})");
    catalog.catalog["providers"][0]["base_url"] = (server.baseUrl() + "/v1").toStdString();
  }
  void reply(const std::string& content) { server.enqueue(HttpReply::json(200, answer(content))); }
  Json translate(const QString& text, const QString& provider = "p") {
    return encodeCloudTranslationOutcome(
        waitForTask(service.translate({.requestId = "r1", .providerId = provider, .modelId = "m", .text = text,
                                       .sourceLanguage = "中文", .targetLanguage = "英语", .tier = "云端翻译·智能版"})));
  }
  std::string systemPromptOf(size_t request) const {
    return Json::parse(server.requests().at(request).body.toStdString())["messages"][0]["content"].get<std::string>();
  }

  LoopbackHttpServer server;
  LoopbackCatalog catalog;
  CloudTranslationService service{catalog};
};

TEST(CloudTranslationTextTest, SegmentsBreakAtTheLastBlankAndKeepTheWhitespace) {
  EXPECT_EQ(splitCloudSegments(QString(4000, 'a')).size(), 1u);
  const std::vector<CloudSegment> hard = splitCloudSegments(QString(4001, 'a'));
  ASSERT_EQ(hard.size(), 2u);
  EXPECT_EQ(hard[0].text.size(), 4000);
  EXPECT_TRUE(hard[0].separator.isEmpty());

  // A hard cut that would fall inside a pair moves one unit back, so each segment stays whole text.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  const std::vector<CloudSegment> paired = splitCloudSegments(QString(3999, 'a') + emoji + "b");
  ASSERT_EQ(paired.size(), 2u);
  EXPECT_EQ(paired[0].text, QString(3999, 'a'));
  EXPECT_EQ(paired[1].text, emoji + "b");

  const QString text = QString(3990, 'a') + " \n\t" + QString(20, 'b');
  const std::vector<CloudSegment> soft = splitCloudSegments(text);
  ASSERT_EQ(soft.size(), 2u);
  EXPECT_EQ(soft[0].text, QString(3990, 'a') + " ") << "the line feed is the later break";
  EXPECT_EQ(soft[0].separator, "\n\t");
  EXPECT_EQ(soft[1].text, QString(20, 'b'));
  EXPECT_EQ(joinCloudSegments({"A", "B"}, {soft[0].separator, soft[1].separator}), "A\n\tB");
}

TEST(CloudTranslationTextTest, TheOutputMustBeInTheTargetScript) {
  struct Row {
    QString text;
    QString target;
    bool passes;
  };
  const Row rows[] = {{"你好世界", "英语", false},          {"Hello", "English", true},
                      {"日本語", "日语", true},             {"안녕", "ko", true},
                      {QString(50, 'e') + "汉字汉字汉", "法语", true}, {QString(50, 'e') + "汉字汉字汉字", "法语", false},
                      {"ไทย", "泰语", true},               {"   ", "泰语", false},
                      {"漢字かな", "zh", false},           {"Привет", "russian", true}};
  for (const Row& row : rows)
    EXPECT_EQ(matchesTargetLanguage(row.text, row.target), row.passes) << row.text.toStdString() << " / " << row.target.toStdString();
}

TEST_F(CloudTranslationServiceTest, ALongTextTravelsInTwoSegmentsJoinedWithItsWhitespace) {
  reply(translated("First half"));
  reply(translated("Second half"));
  const Json result = translate(QString(3999, QChar(0x4E2D)) + "\n\n" + QString(10, QChar(0x6587)));
  ASSERT_EQ(result["ok"], true) << result.dump();
  EXPECT_EQ(result["text"], "First half\n\nSecond half");
  EXPECT_EQ(result["detectedSourceLanguage"], "zh");
  EXPECT_EQ(result["warnings"], Json::array({"w"}));
  EXPECT_EQ(result["translationTiming"]["segmentCount"], 2);
  EXPECT_EQ(result["translationTiming"]["repairUsed"], false);
  EXPECT_EQ(result["translationTiming"]["totalTokens"], 10);
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[0].headers.value("authorization"), "Bearer sk-translate");
  const Json second = Json::parse(server.requests()[1].body.toStdString());
  EXPECT_EQ(second["messages"][1]["content"], "源语言：中文\n目标语言：英语\n待翻译文本：\n" + QString(10, QChar(0x6587)).toStdString());
}

TEST_F(CloudTranslationServiceTest, OneRepairPerTranslation) {
  reply("```json\n" + translated("Fenced") + "\n```");  // not JSON here
  reply(translated("Repaired"));
  Json result = translate("你好");
  ASSERT_EQ(result["ok"], true) << result.dump();
  EXPECT_EQ(result["text"], "Repaired");
  EXPECT_EQ(result["translationTiming"]["repairUsed"], true);
  EXPECT_EQ(systemPromptOf(0).find("上一次输出不符合契约"), std::string::npos);
  EXPECT_NE(systemPromptOf(1).find("上一次输出不符合契约；仅修复格式或目标语言，仍然只返回一个 JSON 对象。"), std::string::npos);

  // The first segment used the repair; the second's wrong language ends the translation.
  reply("not json");
  reply(translated("One"));
  reply(translated("仍然是中文"));
  result = translate(QString(3998, QChar(0x4E2D)) + " " + QString(10, QChar(0x6587)));
  EXPECT_EQ(result["ok"], false);
  EXPECT_EQ(result["code"], "wrongTargetLanguage");
  EXPECT_EQ(result["error"], "云端翻译输出语言与目标语言不符，请重试");
  EXPECT_EQ(result["translationTiming"]["repairUsed"], true);
  EXPECT_EQ(result["translationTiming"]["failureCode"], "wrongTargetLanguage");
  EXPECT_EQ(server.requests().size(), 5u);
}

TEST_F(CloudTranslationServiceTest, ProviderFailuresAndRefusals) {
  server.enqueue(HttpReply::json(429, R"({"error":{"code":"  rate_limit  ","message":" slow down "}})"));
  Json result = translate("你好");
  EXPECT_EQ(result["code"], "rateLimited");
  EXPECT_EQ(result["providerStatusCode"], 429);
  EXPECT_TRUE(result.contains("providerResponseBody"));
  EXPECT_EQ(result["providerErrorCode"], "rate_limit");
  EXPECT_EQ(result["providerErrorMessage"], "slow down");
  EXPECT_EQ(server.requests().size(), 1u) << "no repair after a provider failure";

  result = translate("你好", "pro");
  EXPECT_EQ(result["code"], "unsupportedProvider");
  EXPECT_EQ(translate("   ")["error"], "请输入原文");
  EXPECT_EQ(translate("你好", "missing")["code"], "configurationMissing");
  EXPECT_EQ(server.requests().size(), 1u);

  const Json fallback = cloudProviderFailureMetadata(ai::AiGatewayFailure(
      ai::AiFailureCode::providerUnavailable, "x", true,
      {.providerResponseBody = QStringLiteral(R"({"error":"plain","type":"server_error","message":"down"})")}));
  EXPECT_EQ(fallback, (Json{{"providerErrorCode", "server_error"}, {"providerErrorMessage", "down"}}));
}

}  // namespace
}  // namespace app
