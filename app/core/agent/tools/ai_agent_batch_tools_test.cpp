#include "app/core/agent/tools/ai_agent_tool_set_test_support.h"
#include "app/core/agent/tools/ai_agent_window_answer_codec.h"

namespace app::testing {
namespace {

using common::Json;

// The window's OCR and translation do not exist on this branch yet: fakes that answer from a
// table and record what they were asked.
class FakeOcr final : public AiAgentOcrService {
 public:
  QCoro::Task<AiAgentWindowAnswer> recognize(QString imagePath, QString pipelineId, QString requestId) override {
    calls.push_back({imagePath, pipelineId, requestId});
    if (onCall) onCall();
    const std::string text = texts.value(QFileInfo(imagePath).fileName()).toStdString();
    co_return decodeAiAgentWindowAnswer(Json::object({{"ok", true}, {"data", Json::object({{"ocrText", text}})}}));
  }
  QHash<QString, QString> texts;
  std::function<void()> onCall;
  std::vector<std::array<QString, 3>> calls;
};

class FakeTranslation final : public AiAgentTranslationService {
 public:
  QCoro::Task<AiAgentWindowAnswer> translate(QString text, QString source, QString target, std::optional<QString> modelId,
                                              std::optional<QString>, QString requestId) override {
    calls.push_back({text, source, target, modelId.value_or("-"), requestId});
    if (text.contains("boom")) throw std::runtime_error("translation engine stopped");
    const std::string translated = ("[" + target + "] " + text).toStdString();
    co_return decodeAiAgentWindowAnswer(Json::object({{"ok", true}, {"translatedText", translated}}));
  }
  std::vector<std::array<QString, 5>> calls;
};

class BatchToolTest : public ToolSetTest {
 protected:
  void SetUp() override {
    ToolSetTest::SetUp();
    ocr->texts = {{"a.png", "Hello A"}, {"b.png", "Hello B"}, {"x.png", "Hello X"}};
    for (const char* name : {"fixture/a.png", "fixture/b.png", "fixture/x.png"}) savePng(patterned(40, 30), in(name));
    build({{}, ocr, translation});
  }
  AiAgentToolResult batch(Json items, Json steps, Json extra = Json::object()) {
    extra["items"] = std::move(items);
    extra["steps"] = std::move(steps);
    return call("batch.process", std::move(extra));
  }
  Json image(const char* name) const { return Json::object({{"imagePath", at(QString("fixture/") + name)}}); }
  static Json step(const char* type, Json more = Json::object()) {
    more["type"] = type;
    return more;
  }
  static Json ocrThenTranslate() { return Json::array({step("ocr"), step("translation", Json::object({{"target", "en"}}))}); }

  std::shared_ptr<FakeOcr> ocr = std::make_shared<FakeOcr>();
  std::shared_ptr<FakeTranslation> translation = std::make_shared<FakeTranslation>();
};

TEST_F(BatchToolTest, OcrThenTranslationThenDocumentWritesBothTexts) {
  Json steps = ocrThenTranslate();
  steps.push_back(step("document"));
  const auto result = batch(Json::array({image("a.png")}), steps);
  ASSERT_TRUE(result.ok) << result.content().toStdString();
  EXPECT_FALSE(result.code);

  ASSERT_EQ(ocr->calls.size(), 1u);
  EXPECT_EQ(ocr->calls[0][1], "default");
  EXPECT_TRUE(ocr->calls[0][2].startsWith("agent-batch-ocr-0-"));
  ASSERT_EQ(translation->calls.size(), 1u);
  EXPECT_EQ(translation->calls[0][0], "Hello A");  // the OCR text, the item having none of its own
  EXPECT_EQ(translation->calls[0][1], "auto");
  EXPECT_EQ(translation->calls[0][2], "en");
  EXPECT_TRUE(translation->calls[0][4].startsWith("agent-batch-translation-0-"));

  const QString document = in("fixture/a.tolvane.md");
  EXPECT_EQ(QString::fromUtf8(bytesOf(document)),
            "# 1\n\n源文件：" + in("fixture/a.png") + "\n\nOCR：\nHello A\n\n翻译：\n[en] Hello A\n\n色卡：\n\n");
  const Json& report = *result.data;
  EXPECT_EQ(report["total"], 1);
  EXPECT_EQ(report["completed"], 1);
  const Json& item = report["items"][0];
  EXPECT_EQ(item["id"], "1");
  EXPECT_EQ(item["sourcePath"], at("fixture/a.png"));
  EXPECT_EQ(item["ocrText"], "Hello A");
  EXPECT_EQ(item["sourceText"], item["ocrText"]);
  EXPECT_EQ(item["translatedText"], "[en] Hello A");
  EXPECT_TRUE(item["colors"].is_null());
  ASSERT_EQ(item["steps"].size(), 3u);
  EXPECT_EQ(item["steps"][0]["index"], 0);
  EXPECT_EQ(item["steps"][0]["type"], "ocr");
  EXPECT_EQ(item["steps"][0]["text"], "Hello A");
  EXPECT_EQ(item["steps"][2]["path"], document.toStdString());

  QStringList events;
  for (const auto& event : progress) events << event.id + " " + event.label + " " + QString::number(int(event.status)) + " " + event.detail.value_or("");
  EXPECT_EQ(events, QStringList({"item-0-step-0 1 · OCR 识别 1 正在执行", "item-0-step-0 1 · OCR 识别 2 已完成",
                                 "item-0-step-1 1 · 翻译 1 正在执行", "item-0-step-1 1 · 翻译 2 已完成",
                                 "item-0-step-2 1 · 文档生成 1 正在执行", "item-0-step-2 1 · 文档生成 2 已完成"}));
}

TEST_F(BatchToolTest, TemplatesAreFilledInOnePassWithTheFullTexts) {
  const QString longText = "{{translatedText}} " + QString(15000, QChar('z'));
  ocr->texts["a.png"] = longText;
  Json steps = ocrThenTranslate();
  steps.push_back(step("document", Json::object({{"contentTemplate", "{{ocrText}}|{{translatedText}}|{{itemId}}|{{unknown}}"},
                                                 {"outputPath", "out\\{{stem}}-{{index}}.md"}, {"format", "text"}})));
  Json item = image("a.png");
  item["id"] = "first";
  const auto result = batch(Json::array({item}), steps);
  ASSERT_TRUE(result.ok) << result.content().toStdString();
  const QString written = QString::fromUtf8(bytesOf(in("fixture/out\\a-1.md")));
  EXPECT_EQ(written, longText + "|[en] " + longText + "|first|{{unknown}}");
  const Json& report = (*result.data)["items"][0];
  EXPECT_EQ(report["ocrText"], (longText.left(12000) + "\n…（已截断）").toStdString());
  EXPECT_EQ(progress[0].label, "first · OCR 识别");
}

TEST_F(BatchToolTest, MalformedArgumentsRunNothing) {
  Json many = Json::array();
  for (int i = 0; i < 51; ++i) many.push_back(image("a.png"));
  for (const auto& [items, steps] : std::vector<std::pair<Json, Json>>{{many, ocrThenTranslate()},
                                                                         {Json::array({image("a.png")}), Json::array()},
                                                                         {Json::array({"a.png"}), ocrThenTranslate()},
                                                                         {Json::array(), ocrThenTranslate()},
                                                                         {image("a.png"), ocrThenTranslate()}}) {
    const auto result = batch(items, steps);
    EXPECT_EQ(result.code, "invalidArguments") << items.dump();
    EXPECT_EQ(result.error, "items 和 steps 必须是非空对象数组，items 最多 50 项");
  }
  EXPECT_TRUE(ocr->calls.empty());
  EXPECT_TRUE(progress.empty());
}

TEST_F(BatchToolTest, AFailedStepMarksItsItemAndTheNextItemStillRuns) {
  Json steps = Json::array({step("ocr"), step("translation", Json::object({{"target", " 自动检测 "}})), step("document")});
  const Json items = Json::array({image("a.png"), image("b.png"), image("x.png")});
  const auto stopping = batch(items, steps);
  EXPECT_FALSE(stopping.ok);
  EXPECT_EQ(stopping.code, "batchPartialFailure");
  EXPECT_EQ(stopping.error, "批处理存在失败项，请查看 items 中的逐项结果");
  const Json& report = *stopping.data;
  EXPECT_EQ(report["total"], 3);
  EXPECT_EQ(report["completed"], 0);
  EXPECT_EQ(report["failed"], 3);
  ASSERT_EQ(report["items"][2]["steps"].size(), 2u);  // the document step was skipped
  EXPECT_EQ(report["items"][2]["steps"][1]["code"], "invalidTargetLanguage");
  EXPECT_EQ(report["items"][2]["steps"][1]["error"], "翻译目标语言必须明确指定，不能使用自动检测");
  EXPECT_EQ(progress[3].status, AiAgentToolProgressStatus::failed);
  EXPECT_EQ(progress[3].detail, "翻译目标语言必须明确指定，不能使用自动检测");
  EXPECT_FALSE(QFile::exists(in("fixture/a.tolvane.md")));

  const auto going = batch(items, steps, Json::object({{"stopOnError", false}}));
  EXPECT_EQ((*going.data)["items"][0]["steps"].size(), 3u);
  EXPECT_TRUE(QFile::exists(in("fixture/a.tolvane.md")));

  // Only the second of three fails: a thrown error of a service is that step's failure.
  Json texts = Json::array({Json::object({{"text", "one"}}), Json::object({{"text", "boom"}}), Json::object({{"text", "three"}})});
  const auto partial = batch(texts, Json::array({step("translation", Json::object({{"target", "de"}}))}));
  EXPECT_EQ(partial.code, "batchPartialFailure");
  EXPECT_EQ((*partial.data)["completed"], 2);
  EXPECT_EQ((*partial.data)["failed"], 1);
  EXPECT_EQ((*partial.data)["items"][1]["steps"][0]["code"], "batchStepFailed");
  EXPECT_EQ((*partial.data)["items"][1]["steps"][0]["error"], "translation engine stopped");
  EXPECT_EQ((*partial.data)["items"][2]["translatedText"], "[de] three");
  EXPECT_EQ((*partial.data)["items"][2]["id"], "3");
}

TEST_F(BatchToolTest, StepsRefuseWhatTheyCannotDo) {
  build({});  // a window without OCR and translation
  const auto result = batch(Json::array({Json::object({{"text", "hi"}})}),
                            Json::array({step("ocr"), step("translation", Json::object({{"target", "en"}})), step("color"),
                                         step("annotation"), step("paint"), Json::object({{"type", 3}})}),
                            Json::object({{"stopOnError", false}}));
  QStringList errors;
  for (const Json& entry : (*result.data)["items"][0]["steps"]) errors << QString::fromStdString(entry["error"].get<std::string>());
  EXPECT_EQ(errors, QStringList({"OCR 服务当前未接入", "翻译 服务当前未接入", "吸色 缺少 imagePath", "批注 缺少 imagePath",
                                 "不支持的批处理步骤：paint", "不支持的批处理步骤：未指定"}));
  EXPECT_EQ(progress.back().label, "1 · 处理");

  const auto badOperations = batch(Json::array({image("a.png")}), Json::array({step("annotation", Json::object({{"operations", Json::array()}}))}));
  EXPECT_EQ((*badOperations.data)["items"][0]["steps"][0]["code"], "invalidStepArguments");
}

TEST_F(BatchToolTest, ColourAndAnnotationStepsWriteBesideTheImage) {
  const auto extracted = batch(Json::array({image("a.png")}), Json::array({step("color"), step("document")}));
  ASSERT_TRUE(extracted.ok) << extracted.content().toStdString();
  const Json& item = (*extracted.data)["items"][0];
  EXPECT_EQ(item["colors"].size(), 16u);
  EXPECT_FALSE(QFile::exists(in("fixture/a.palette.json")));
  EXPECT_TRUE(QString::fromUtf8(bytesOf(in("fixture/a.tolvane.md"))).contains("色卡：\n[{\"argb\":"));

  Json folder = image("b.png");
  folder["outputDirectory"] = at("exports");
  const auto exported = batch(Json::array({folder}),
                              Json::array({step("color", Json::object({{"export", true}, {"gridRows", 1}, {"gridColumns", 2}})),
                                           step("annotation", Json::object({{"operations", Json::array({Json::object(
                                                                              {{"type", "mask"}, {"x", 0}, {"y", 0}, {"width", 4}, {"height", 4}})})}}))}));
  ASSERT_TRUE(exported.ok) << exported.content().toStdString();
  EXPECT_EQ(common::parseJson(bytesOf(in("exports/b.palette.json")).toStdString())->size(), 2u);
  EXPECT_EQ(readArgb(in("exports/b.annotated.png")).pixel(3, 3), qRgb(0, 0, 0));
}

TEST_F(BatchToolTest, AStoppedBatchRunsNoFurtherStep) {
  ocr->onCall = [this] { cancellation.cancel("user stop"); };
  Json steps = ocrThenTranslate();
  steps.push_back(step("document"));
  const auto result = batch(Json::array({image("a.png"), image("b.png")}), steps);
  EXPECT_EQ(result.code, "cancelled");
  EXPECT_EQ(ocr->calls.size(), 1u);
  EXPECT_TRUE(translation->calls.empty());
  EXPECT_FALSE(QFile::exists(in("fixture/a.tolvane.md")));
}

}  // namespace
}  // namespace app::testing
