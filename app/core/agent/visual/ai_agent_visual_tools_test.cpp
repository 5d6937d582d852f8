// The tools that drive the desktop's own windows, over recording services: argument checks, what
// reaches the window's services and how their answers become results, and where the tool set puts
// them. The services stand in for the tool-group window's functions, whose own tests run against a
// scripted main window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "app/core/agent/tools/ai_agent_history_codec.h"
#include "app/core/agent/tools/ai_agent_tool_set_test_support.h"
#include "app/core/agent/tools/ai_agent_window_answer_codec.h"
#include "app/core/history/history_errors.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/storage/input_file_rule.h"
#include "app/core/agent/visual/ai_agent_visual_codec.h"
#include "app/core/agent/visual/ai_agent_visual_ocr.h"
#include "app/core/tool_windows/coordinator/tool_window_input_file_messages.h"
#include "app/core/history/history_record_messages.h"
#include "common/delay_scheduler.h"

namespace app {
namespace {

using common::Json;

// Every window service at once; each call is recorded as {"op", arguments...} and answered with the
// scripted answer of its op (an object, "throw" for a failure, or any other value as it is).
class RecordingServices final : public AiAgentOcrService,
                                public AiAgentTranslationService,
                                public AiAgentVisualOcrService,
                                public AiAgentVisualTranslationService,
                                public AiAgentVisualColorService,
                                public AiAgentScreenCaptureService,
                                public AiAgentInteractiveCaptureService,
                                public AiAgentVisualAnnotationService,
                                public AiAgentHistoryService {
 public:
  std::vector<Json> calls;
  std::map<std::string, Json> answers;
  std::exception_ptr failure;
  HistoryQueryResult historyPage;

  QCoro::Task<AiAgentWindowAnswer> reply(Json call) {
    const std::string op = call["op"];
    calls.push_back(std::move(call));
    if (failure) std::rethrow_exception(failure);
    const auto answer = answers.find(op);
    const Json value = answer == answers.end() ? Json{{"ok", true}} : answer->second;
    co_return decodeAiAgentWindowAnswer(value);
  }
  static Json text(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(); }

  QCoro::Task<AiAgentWindowAnswer> recognize(QString imagePath, QString pipelineId, QString requestId) override {
    return reply({{"op", "recognize"}, {"imagePath", imagePath.toStdString()}, {"pipelineId", pipelineId.toStdString()},
                  {"requestId", requestId.toStdString()}});
  }
  QCoro::Task<AiAgentWindowAnswer> translate(QString text, QString source, QString target, std::optional<QString> modelId,
                                              std::optional<QString> profile, QString requestId) override {
    return reply({{"op", "translate"}, {"text", text.toStdString()}, {"source", source.toStdString()},
                  {"target", target.toStdString()}, {"modelId", RecordingServices::text(modelId)},
                  {"profile", RecordingServices::text(profile)}, {"requestId", requestId.toStdString()}});
  }
  QCoro::Task<AiAgentWindowAnswer> translate(QString text, std::optional<QString> imagePath, QString source, QString target,
                                              std::optional<QString> modelId, std::optional<QString> profile,
                                              QString requestId) override {
    return reply({{"op", "translateVisually"}, {"text", text.toStdString()}, {"imagePath", RecordingServices::text(imagePath)},
                  {"source", source.toStdString()}, {"target", target.toStdString()},
                  {"modelId", RecordingServices::text(modelId)}, {"profile", RecordingServices::text(profile)},
                  {"requestId", requestId.toStdString()}});
  }
  QCoro::Task<AiAgentWindowAnswer> start() override { return reply({{"op", "start"}}); }
  QCoro::Task<AiAgentWindowAnswer> wait() override { return reply({{"op", "wait"}}); }
  QCoro::Task<QString> capture() override {
    calls.push_back({{"op", "capture"}});
    if (failure) std::rethrow_exception(failure);
    co_return QStringLiteral("/tmp/tolvane_1.png");
  }
  QCoro::Task<AiAgentWindowAnswer> open(QString imagePath) override {
    return reply({{"op", "open"}, {"imagePath", imagePath.toStdString()}});
  }
  QCoro::Task<AiAgentWindowAnswer> inspect() override { return reply({{"op", "inspect"}}); }
  QCoro::Task<AiAgentWindowAnswer> openHistory(QString recordId) override {
    return reply({{"op", "openHistory"}, {"recordId", recordId.toStdString()}});
  }
  QCoro::Task<AiAgentWindowAnswer> addMark(AiAgentAnnotationEdit edit) override {
    return reply({{"op", "addMark"}, {"arguments", edit.arguments}});
  }
  QCoro::Task<AiAgentWindowAnswer> setSequence(AiAgentAnnotationEdit edit) override {
    return reply({{"op", "setSequence"}, {"arguments", edit.arguments}});
  }
  QCoro::Task<AiAgentWindowAnswer> updateText(AiAgentAnnotationEdit edit) override {
    return reply({{"op", "updateText"}, {"arguments", edit.arguments}});
  }
  QCoro::Task<AiAgentWindowAnswer> saveHistory(QString imagePath) override {
    return reply({{"op", "saveHistory"}, {"imagePath", imagePath.toStdString()}});
  }
  QCoro::Task<AiAgentWindowAnswer> selectTool(QString tool) override {
    return reply({{"op", "selectTool"}, {"tool", tool.toStdString()}});
  }
  QCoro::Task<AiAgentWindowAnswer> setColor(QString color) override {
    return reply({{"op", "setColor"}, {"color", color.toStdString()}});
  }
  QCoro::Task<AiAgentWindowAnswer> exportImage(std::optional<QString> outputPath, bool overwrite) override {
    return reply({{"op", "export"}, {"outputPath", RecordingServices::text(outputPath)}, {"overwrite", overwrite}});
  }
  QCoro::Task<HistoryQueryResult> query(HistoryQuery query) override {
    calls.push_back({{"op", "query"}, {"query", historyJson(query)}});
    if (failure) std::rethrow_exception(failure);
    const HistoryQueryResult page = historyPage;
    co_return page;
  }
};

class VisualToolsTest : public testing::ToolSetTest {
 protected:
  void SetUp() override {
    ToolSetTest::SetUp();
    build(everything());
  }
  AiAgentToolSetServices everything() const {
    AiAgentToolSetServices services;
    services.ocr = fake;
    services.translation = fake;
    services.visualOcr = fake;
    services.visualTranslation = fake;
    services.visualColor = fake;
    services.screenCapture = fake;
    services.interactiveCapture = fake;
    services.visualAnnotation = fake;
    services.history = fake;
    return services;
  }
  QStringList names() const {
    QStringList list;
    for (const auto& definition : registry->definitions()) list << definition.name;
    return list;
  }
  const AiAgentToolDefinition& definitionOf(const QString& name) const {
    definitions = registry->definitions();
    return *std::find_if(definitions.begin(), definitions.end(), [&](const auto& d) { return d.name == name; });
  }
  std::string codeOf(const AiAgentToolResult& result) const { return result.code.value_or("none").toStdString(); }
  std::string errorOf(const AiAgentToolResult& result) const { return result.error.value_or("none").toStdString(); }

  std::shared_ptr<RecordingServices> fake = std::make_shared<RecordingServices>();
  mutable std::vector<AiAgentToolDefinition> definitions;
};

TEST_F(VisualToolsTest, AWindowWithEveryServiceOffersTheVisualToolsInTheirPlaces) {
  EXPECT_EQ(names(), QStringList({"file.list", "file.read", "folder.create", "file.delete", "file.copy", "file.write",
                                  "browser.open", "browser.navigate", "browser.inspect", "browser.click", "browser.type",
                                  "browser.scroll", "browser.capture", "ocr.recognize", "translation.translate",
                                  "color.sample.start", "color.sample.wait", "screenshot.start", "screenshot.wait", "image.crop",
                                  "annotation.open", "annotation.inspect", "annotation.openHistory", "annotation.addMark",
                                  "annotation.setSequence", "annotation.updateText", "annotation.saveHistory",
                                  "annotation.selectTool", "annotation.setColor", "annotation.export", "document.create",
                                  "color.extract", "color.export", "batch.process", "history.search", "shell.run",
                                  "windows.launch", "windows.list", "windows.focus", "windows.click", "windows.drag",
                                  "windows.type", "windows.hotkey"}));
  EXPECT_EQ(definitionOf("ocr.recognize").description, QString::fromUtf8("在现有 OCR 界面中可视化识别图片文字，返回原文和服务端失败码。"));
  EXPECT_EQ(common::writeJson(definitionOf("translation.translate").parameters["required"]), R"(["text","target"])");
  EXPECT_FALSE(definitionOf("translation.translate").parameters.contains("additionalProperties"));
  EXPECT_TRUE(definitionOf("translation.translate").parameters["properties"].contains("imagePath"));
  EXPECT_EQ(definitionOf("color.sample.wait").risk, AiAgentToolRisk::readOnly);
  EXPECT_EQ(definitionOf("annotation.saveHistory").risk, AiAgentToolRisk::localWrite);
  EXPECT_EQ(common::writeJson(definitionOf("annotation.addMark").parameters["required"]),
            R"(["imagePath","type","x","y","width","height"])");
  EXPECT_EQ(common::writeJson(definitionOf("annotation.selectTool").parameters["properties"]["tool"]["enum"]),
            R"(["rect","ellipse","mask","blur","arrow","polyline","text","sticky","pen"])");
  EXPECT_EQ(definitionOf("history.search").parameters["additionalProperties"], false);

  AiAgentToolSetServices plain;
  plain.ocr = fake;
  plain.translation = fake;
  plain.screenCapture = fake;
  build(plain);
  EXPECT_EQ(names().mid(13, 5), QStringList({"ocr.recognize", "translation.translate", "screenshot.capture", "image.crop", "image.annotate"}));
  EXPECT_EQ(definitionOf("ocr.recognize").description, QString::fromUtf8("识别本机图片文件中的文字，返回原文和服务端失败码。"));
  EXPECT_FALSE(definitionOf("translation.translate").parameters["properties"].contains("imagePath"));
}

TEST_F(VisualToolsTest, OcrChecksItsPathAndKeepsTheAnswerWhole) {
  EXPECT_EQ(codeOf(call("ocr.recognize", {{"imagePath", "   "}})), "invalidArguments");
  EXPECT_EQ(errorOf(call("ocr.recognize", {{"imagePath", "   "}})), "imagePath 不能为空");
  EXPECT_TRUE(fake->calls.empty()) << "no service was called";

  fake->answers["recognize"] = {{"ok", true}, {"text", "你好"}, {"code", nullptr}};
  const AiAgentToolResult result = call("ocr.recognize", {{"imagePath", " /tmp/a.png "}});
  ASSERT_TRUE(result.ok);
  const Json& sent = fake->calls.at(0);
  EXPECT_EQ(sent["imagePath"], "/tmp/a.png");
  EXPECT_EQ(sent["pipelineId"], "default");
  EXPECT_TRUE(sent["requestId"].get<std::string>().starts_with("agent-ocr-"));
  const Json& data = *result.data;
  EXPECT_EQ(data["text"], "你好");
  EXPECT_EQ(data["requestId"], sent["requestId"]);
  EXPECT_EQ(data["visual"], true);
  EXPECT_EQ(data["response"], fake->answers["recognize"]);
  std::vector<std::string> keys;
  for (const auto& [key, value] : data.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "text", "code", "imagePath", "pipelineId", "requestId", "visual", "response"}));

  struct Case {
    Json answer;
    std::string code;
    std::string error;
  } refused[] = {
      {{{"ok", false}}, "serviceRejected", "none"},
      {{{"ok", false}, {"code", "modelMissing"}, {"message", "缺少模型"}}, "modelMissing", "缺少模型"},
      {{{"ok", "true"}, {"error", "不是布尔值"}}, "serviceRejected", "不是布尔值"},
      {Json::array(), "badResponse", "none"},
  };
  for (const Case& c : refused) {
    fake->answers["recognize"] = c.answer;
    const AiAgentToolResult refusal = call("ocr.recognize", {{"imagePath", "/tmp/a.png"}});
    EXPECT_FALSE(refusal.ok);
    EXPECT_EQ(codeOf(refusal), c.code) << c.answer.dump();
    EXPECT_EQ(errorOf(refusal), c.error) << c.answer.dump();
  }
  fake->failure = std::make_exception_ptr(std::runtime_error("OCR 原图无法解码"));
  const AiAgentToolResult failed = call("ocr.recognize", {{"imagePath", "/tmp/a.png"}});
  EXPECT_EQ(codeOf(failed), "visualOcrFailed");
  EXPECT_EQ(errorOf(failed), "OCR 原图无法解码");
  EXPECT_FALSE(failed.data);
}

TEST_F(VisualToolsTest, TranslationRefusesAnAutomaticTargetAndFillsTheSource) {
  for (const char* target : {"AUTO", " 自动检测 ", "自动"}) {
    const AiAgentToolResult refused = call("translation.translate", {{"text", "hi"}, {"target", target}});
    EXPECT_EQ(errorOf(refused), "翻译目标语言不能是自动检测") << target;
  }
  EXPECT_EQ(errorOf(call("translation.translate", {{"target", "zh"}})), "text 不能为空");
  EXPECT_EQ(errorOf(call("translation.translate", {{"text", "hi"}})), "target 不能为空");
  EXPECT_TRUE(fake->calls.empty());

  const AiAgentToolResult result = call("translation.translate", {{"text", "hi"}, {"target", "zh"}, {"imagePath", "/tmp/a.png"}});
  EXPECT_TRUE(result.ok);
  const Json& sent = fake->calls.at(0);
  EXPECT_EQ(sent["op"], "translateVisually");
  EXPECT_EQ(sent["source"], "auto");
  EXPECT_EQ(sent["imagePath"], "/tmp/a.png");
  EXPECT_TRUE(sent["modelId"].is_null());
  EXPECT_TRUE(sent["requestId"].get<std::string>().starts_with("agent-translation-"));
  EXPECT_EQ((*result.data)["target"], "zh");
  EXPECT_EQ((*result.data)["visual"], true);

  fake->failure = std::make_exception_ptr(std::runtime_error("可视化翻译任务已取消"));
  EXPECT_EQ(codeOf(call("translation.translate", {{"text", "hi"}, {"target", "zh"}})), "visualTranslationFailed");

  AiAgentToolSetServices plain;
  plain.translation = fake;
  build(plain);
  fake->failure = nullptr;
  fake->calls.clear();
  call("translation.translate", {{"text", "hi"}, {"target", "zh"}, {"modelId", "m1"}, {"imagePath", "/tmp/a.png"}});
  EXPECT_EQ(fake->calls.at(0)["op"], "translate");
  EXPECT_EQ(fake->calls.at(0)["modelId"], "m1");
  fake->failure = std::make_exception_ptr(std::runtime_error("gone"));
  EXPECT_EQ(codeOf(call("translation.translate", {{"text", "hi"}, {"target", "zh"}})), "translationServiceFailed");
}

TEST_F(VisualToolsTest, CaptureAnswersBecomeImageAttachments) {
  struct Case {
    const char* tool;
    Json answer;
    bool ok;
    std::vector<std::string> attachments;
  } cases[] = {
      {"screenshot.wait", {{"ok", true}, {"path", "/a.png"}, {"resultPath", "/a.png"}}, true, {"/a.png"}},
      {"screenshot.wait", {{"ok", true}, {"path", "/a.png"}, {"resultPath", "/r.png"}}, true, {"/a.png", "/r.png"}},
      {"screenshot.start", {{"ok", true}, {"path", "/a.png"}, {"resultPath", "/r.png"}}, true, {"/a.png"}},
      {"color.sample.start", {{"ok", true}, {"path", "/a.png"}, {"resultPath", "/r.png"}}, true, {"/a.png"}},
      {"screenshot.wait", {{"ok", false}, {"path", "/a.png"}}, false, {"/a.png"}},
      {"screenshot.start", {{"ok", true}, {"path", ""}}, false, {}},
      {"color.sample.start", Json(), false, {}},
  };
  for (const Case& c : cases) {
    fake->answers["start"] = fake->answers["wait"] = c.answer;
    const AiAgentToolResult result = call(c.tool, Json::object());
    std::vector<std::string> paths;
    for (const ToolInput& input : result.attachments) paths.push_back(input.path.toStdString());
    EXPECT_EQ(result.ok, c.ok) << c.tool << " " << c.answer.dump();
    EXPECT_EQ(paths, c.attachments) << c.tool << " " << c.answer.dump();
    if (!c.ok) {
      EXPECT_EQ(codeOf(result), "visualCaptureResultMissing");
      EXPECT_EQ(errorOf(result), "可视化截图没有返回有效图片路径");
      EXPECT_EQ(*result.data, c.answer) << "the answer is still in data";
    }
  }
  fake->answers["wait"] = {{"ok", true}, {"path", "/a.png"}, {"resultPath", "/r.png"}, {"width", 1919.6}, {"height", 1079.2}};
  const AiAgentToolResult sized = call("screenshot.wait", Json::object());
  ASSERT_EQ(sized.attachments.size(), 2u);
  EXPECT_EQ(sized.attachments[0].width, 1919);
  EXPECT_EQ(sized.attachments[0].height, 1079);
  EXPECT_EQ(sized.attachments[1].assetId, "agent-capture-result-c");
  EXPECT_TRUE(sized.attachments[0].assetId.startsWith("agent-visual-capture-"));
  EXPECT_EQ(sized.attachments[0].revision, 1);

  fake->failure = std::make_exception_ptr(std::runtime_error("截图界面启动失败：capture_in_progress"));
  EXPECT_EQ(codeOf(call("screenshot.start", Json::object())), "visualCaptureStartFailed");
  EXPECT_EQ(errorOf(call("screenshot.start", Json::object())), "截图界面启动失败：capture_in_progress");
  EXPECT_EQ(codeOf(call("screenshot.wait", Json::object())), "visualCaptureWaitFailed");
  EXPECT_EQ(codeOf(call("color.sample.start", Json::object())), "visualColorStartFailed");
  EXPECT_EQ(codeOf(call("color.sample.wait", Json::object())), "visualColorWaitFailed");

  AiAgentToolSetServices silent;
  silent.screenCapture = fake;
  build(silent);
  fake->failure = nullptr;
  const AiAgentToolResult shot = call("screenshot.capture", Json::object());
  ASSERT_TRUE(shot.ok);
  EXPECT_EQ(*shot.data, (Json{{"path", "/tmp/tolvane_1.png"}, {"format", "png"}}));
  ASSERT_EQ(shot.attachments.size(), 1u);
  EXPECT_TRUE(shot.attachments[0].assetId.startsWith("agent-screenshot-"));
  EXPECT_FALSE(shot.attachments[0].width);
}

TEST_F(VisualToolsTest, APickedColourIsReturnedBesideOk) {
  fake->answers["wait"] = {{"ok", true}, {"hex", "#1580FD"}, {"pixelX", 3}};
  const AiAgentToolResult picked = call("color.sample.wait", Json::object());
  EXPECT_TRUE(picked.ok);
  EXPECT_EQ((*picked.data)["hex"], "#1580FD");
  EXPECT_TRUE(picked.attachments.empty());
  fake->answers["wait"] = {{"ok", false}};
  EXPECT_EQ(codeOf(call("color.sample.wait", Json::object())), "visualColorFailed");
  fake->answers["wait"] = {{"ok", false}, {"code", "pickCancelled"}, {"error", "已取消"}};
  EXPECT_EQ(codeOf(call("color.sample.wait", Json::object())), "pickCancelled");
}

TEST_F(VisualToolsTest, AnnotationArgumentsAreCheckedBeforeTheEditorSeesThem) {
  const Json mark = {{"imagePath", "/a.png"}, {"type", "rect"}, {"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}};
  const auto with = [&](Json changes) {
    Json arguments = mark;
    for (const auto& [key, value] : changes.items()) arguments[key] = value;
    return arguments;
  };
  struct Case {
    Json arguments;
    std::string error;  // "" passes
  } cases[] = {
      {with({{"width", 0}}), "批注坐标或尺寸无效：width"},
      {with({{"x", -1}, {"width", 0}}), "批注坐标或尺寸无效：x"},
      {with({{"height", "10"}}), "批注坐标或尺寸无效：height"},
      {with({{"type", " rect"}}), "需要原图 imagePath 和有效的原生批注类型"},
      {with({{"imagePath", " "}}), "需要原图 imagePath 和有效的原生批注类型"},
      {with({{"color", "#ff00aa"}}), ""},
      {with({{"color", "#FF00AA80"}}), "颜色必须是 #RRGGBB"},
      {with({{"color", 16711680}}), "颜色必须是 #RRGGBB"},
      {with({{"type", "sticky"}, {"text", "备注"}}), ""},
  };
  for (const Case& c : cases) {
    fake->calls.clear();
    const AiAgentToolResult result = call("annotation.addMark", c.arguments);
    if (c.error.empty()) {
      EXPECT_TRUE(result.ok) << c.arguments.dump();
      ASSERT_EQ(fake->calls.size(), 1u);
      EXPECT_EQ(fake->calls[0]["arguments"], c.arguments) << "the whole map, unchanged";
    } else {
      EXPECT_EQ(codeOf(result), "invalidArguments");
      EXPECT_EQ(errorOf(result), c.error) << c.arguments.dump();
      EXPECT_TRUE(fake->calls.empty());
    }
  }
  const Json text = {{"imagePath", "/a.png"}, {"markId", "m1"}};
  const auto update = [&](Json value) {
    Json arguments = text;
    arguments["text"] = std::move(value);
    return call("annotation.updateText", arguments);
  };
  EXPECT_TRUE(update(std::string(10000, 'a')).ok);
  EXPECT_TRUE(update("").ok) << "an empty text goes to the editor";
  EXPECT_EQ(errorOf(update(std::string(10001, 'a'))), "需要原图 imagePath、已有文本 markId 和不超过10000字符的 text");
  EXPECT_EQ(errorOf(update(7)), "需要原图 imagePath、已有文本 markId 和不超过10000字符的 text");
  EXPECT_EQ(errorOf(call("annotation.setSequence", {{"imagePath", "/a.png"}})), "需要原图 imagePath 和关联批注 markId");
  EXPECT_EQ(errorOf(call("annotation.selectTool", Json::object())), "tool 不能为空");

  fake->calls.clear();
  EXPECT_TRUE(call("annotation.setColor", {{"color", " #FF000080 "}}).ok) << "the editor judges alpha";
  EXPECT_EQ(fake->calls.at(0)["color"], "#FF000080");
  call("annotation.export", Json::object());
  EXPECT_EQ(fake->calls.at(1), (Json{{"op", "export"}, {"outputPath", nullptr}, {"overwrite", false}}));
  call("annotation.export", {{"outputPath", "out.png"}, {"overwrite", true}});
  EXPECT_EQ(fake->calls.at(2), (Json{{"op", "export"}, {"outputPath", "out.png"}, {"overwrite", true}}));
}

TEST_F(VisualToolsTest, EditorAnswersBecomeResults) {
  fake->answers["inspect"] = {{"ok", true}, {"markCount", 2}};
  const AiAgentToolResult inspected = call("annotation.inspect", Json::object());
  EXPECT_TRUE(inspected.ok);
  EXPECT_TRUE(inspected.attachments.empty());

  fake->answers["open"] = {{"ok", true}, {"imagePath", "/a.png"}};
  const AiAgentToolResult opened = call("annotation.open", {{"imagePath", "/a.png"}});
  EXPECT_FALSE(opened.ok) << "the load must name its image";
  EXPECT_EQ(codeOf(opened), "visualAnnotationResultMissing");
  EXPECT_EQ(errorOf(opened), "可视化批注操作没有返回有效结果");

  fake->answers["export"] = {{"ok", true}, {"path", "/out/x.png"}, {"width", 40.9}, {"height", 20}};
  const AiAgentToolResult exported = call("annotation.export", Json::object());
  ASSERT_TRUE(exported.ok);
  ASSERT_EQ(exported.attachments.size(), 1u);
  EXPECT_EQ(exported.attachments[0].width, 40);
  EXPECT_TRUE(exported.attachments[0].assetId.startsWith("agent-visual-annotation-"));
  EXPECT_EQ(exported.durationMs, 0);

  fake->answers["addMark"] = {{"ok", false}, {"code", "annotationImageMismatch"}, {"error", "当前原图不一致"}};
  const AiAgentToolResult mismatch =
      call("annotation.addMark", {{"imagePath", "/a.png"}, {"type", "rect"}, {"x", 1}, {"y", 1}, {"width", 2}, {"height", 2}});
  EXPECT_EQ(codeOf(mismatch), "annotationImageMismatch");
  EXPECT_EQ(errorOf(mismatch), "当前原图不一致");
  fake->answers["saveHistory"] = {{"ok", false}, {"code", "badResponse"}};
  EXPECT_EQ(codeOf(call("annotation.saveHistory", {{"imagePath", "/a.png"}})), "badResponse");

  fake->failure = std::make_exception_ptr(HistoryRevisionConflict("r1", 2, 3));
  EXPECT_EQ(codeOf(call("annotation.saveHistory", {{"imagePath", "/a.png"}})), "HISTORY_REVISION_CONFLICT");
  fake->failure = std::make_exception_ptr(std::runtime_error("标注原图无法解码"));
  const AiAgentToolResult failed = call("annotation.open", {{"imagePath", "/a.png"}});
  EXPECT_EQ(codeOf(failed), "visualAnnotationOpenFailed");
  EXPECT_EQ(errorOf(failed), "标注原图无法解码");
}

TEST_F(VisualToolsTest, HistoryArgumentsReadStrictly) {
  const auto queried = [&](Json arguments) -> std::optional<HistoryQuery> {
    return historyQueryFromArguments(arguments);
  };
  const auto defaults = queried(Json::object());
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->mode, HistorySearchMode::smart);
  EXPECT_EQ(defaults->range, HistoryDateRange::all);
  EXPECT_FALSE(defaults->kind);
  EXPECT_EQ(defaults->pageSize, 60);
  EXPECT_EQ(queried({{"pageSize", "20"}})->pageSize, 20);
  EXPECT_EQ(queried({{"pageSize", true}})->pageSize, 60);
  EXPECT_EQ(queried({{"cursorId", "  "}})->cursorId, std::nullopt);
  EXPECT_EQ(queried({{"text", " 蓝色 "}})->text, "蓝色");
  for (const Json& bad : {Json{{"pageSize", 0}}, Json{{"pageSize", 61}}, Json{{"mode", "Smart"}}, Json{{"kind", "colour"}},
                          Json{{"range", 3}}, Json{{"cursorCreatedAt", "soon"}}, Json{{"cursorId", 5}}, Json{{"text", 5}}}) {
    EXPECT_FALSE(queried(bad)) << bad.dump();
  }
  const AiAgentToolResult invalid = call("history.search", {{"mode", "Smart"}});
  EXPECT_EQ(errorOf(invalid), "历史查询参数无效，请检查 mode、range、kind 和 pageSize");
  EXPECT_TRUE(fake->calls.empty());
}

TEST_F(VisualToolsTest, HistoryRecordsAreReducedForTheAgent) {
  HistoryRecord color;
  color.id = "c1";
  color.kind = HistoryRecordKind::color;
  color.title = "色卡";
  color.colorsJson = R"([{"argb": 4279599357}])";  // #1580FD
  HistoryRecord ocr;
  ocr.id = "o1";
  ocr.kind = HistoryRecordKind::ocr;
  ocr.ocrText = QString(12001, QLatin1Char('x'));
  ocr.correctedOcrText = "  ";
  ocr.colorsJson = "not json";
  HistoryAsset asset;
  asset.id = "a1";
  asset.role = HistoryAssetRole::rendered;
  asset.relativePath = "assets/a1.png";
  asset.byteSize = 9;
  ocr.assets.push_back(asset);
  fake->historyPage.records = {color, ocr};
  fake->historyPage.total = 2;
  fake->historyPage.nextCursorCreatedAt = 5;

  const AiAgentToolResult found = call("history.search", {{"mode", "keyword"}, {"text", "#1580FD"}});
  ASSERT_TRUE(found.ok);
  EXPECT_EQ(fake->calls.at(0)["query"]["mode"], "keyword");
  const Json& data = *found.data;
  EXPECT_EQ(data["hasNext"], false) << "a next page needs both cursor parts";
  EXPECT_EQ(data["total"], 2);
  const Json& first = data["records"][0];
  EXPECT_EQ(first["typeLabel"], "吸色");
  ASSERT_EQ(first["matchedColors"].size(), 1u);
  EXPECT_EQ(first["matchedColors"][0]["hex"], "#1580FD");
  EXPECT_EQ(first["matchedColors"][0]["argb"], 4279599357u);
  const Json& second = data["records"][1];
  EXPECT_FALSE(second.contains("matchedColors"));
  EXPECT_EQ(second["ocrText"], std::string(12000, 'x') + "\n…（已截断）") << "a blank correction falls back";
  EXPECT_EQ(second["colors"], "not json");
  EXPECT_EQ(second["assets"][0], (Json{{"id", "a1"}, {"role", "rendered"}, {"path", nullptr}, {"relativePath", "assets/a1.png"}, {"byteSize", 9}}));

  const AiAgentToolResult timed = call("history.search", {{"mode", "time"}, {"text", "#1580FD"}});
  EXPECT_FALSE((*timed.data)["records"][0].contains("matchedColors"));
  fake->historyPage.records = {color};
  const AiAgentToolResult none = call("history.search", {{"mode", "keyword"}, {"text", "#000000"}});
  EXPECT_EQ((*none.data)["records"][0]["matchedColors"], Json::array());

  fake->failure = std::make_exception_ptr(std::runtime_error("原生历史记录页尚未就绪"));
  const AiAgentToolResult failed = call("history.search", Json::object());
  EXPECT_EQ(codeOf(failed), "historyServiceFailed");
  EXPECT_EQ(errorOf(failed), "原生历史记录页尚未就绪");
}

// The whole visual OCR road of a tool-group window behind the tool: the window's OCR service opens
// the tab through a scripted main window, the tab's result arrives later in the window's hub.
TEST_F(VisualToolsTest, TheVisualOcrToolWaitsForTheTabsLateResultUpToItsLimit) {
  common::ManualClock clock;
  common::ManualDelayScheduler timers(clock);
  AiAgentVisualOcrHub hub(std::chrono::seconds(135), &timers);
  MessageRegistry mainWindow(MessageRegistry::failWith("UNKNOWN"));
  registerInputFileMessages(mainWindow, std::make_shared<InputFileRule>(std::vector<QString>{root.path()}));
  std::vector<Json> opened;
  AiAgentWindowVisualOcr window(hub, [&](DesktopWindowKind, MessageName name, Json payload) -> QCoro::Task<Json> {
    const QString method = name.toQString();
    if (method == QLatin1String("toolWindow.openTarget")) {
      opened.push_back(payload);
      co_return Json{{"accepted", true}};
    }
    MessageContext call;
    call.method = method;
    call.payload = std::move(payload);
    Json reply = co_await mainWindow.dispatch(std::move(call));
    co_return reply;
  });
  AiAgentToolSetServices services;
  services.visualOcr = std::make_shared<AiAgentVisualOcrServiceAdapter>([&window](QString path, QString pipeline, QString id) {
    return visualOcrAnswer(window.recognize(std::move(path), std::move(pipeline), std::move(id)));
  });
  build(services);
  savePng(patterned(40, 20), in("shot.png"));

  AiAgentToolExecutionContext context;
  context.permissionMode = AiAgentPermissionMode::full;
  // The path is vetted off the loop first; then the tab opens.
  const auto untilOpened = [&opened](std::size_t count) {
    for (int i = 0; i < 400 && opened.size() < count; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(5);
    }
  };
  auto late = registry->execute(AiAgentToolCall{"c1", "ocr.recognize", {{"imagePath", at("shot.png")}}}, context);
  untilOpened(1);
  ASSERT_EQ(opened.size(), 1u) << "the OCR tab was opened";
  const std::string id = opened[0]["transfer"]["modulePayload"]["agentRequestId"];
  timers.advance(std::chrono::seconds(100));
  hub.complete(QString::fromStdString(id),
               decodeAiAgentWindowAnswer({{"agentRequestId", id}, {"ok", true}, {"text", "Tolvane"}, {"status", "success"}}));
  const AiAgentToolResult recognised = common::waitForTask(std::move(late));
  ASSERT_TRUE(recognised.ok);
  EXPECT_EQ((*recognised.data)["text"], "Tolvane");
  EXPECT_EQ((*recognised.data)["requestId"], id);

  auto unanswered = registry->execute(AiAgentToolCall{"c2", "ocr.recognize", {{"imagePath", at("shot.png")}}}, context);
  untilOpened(2);
  ASSERT_EQ(opened.size(), 2u);
  timers.advance(std::chrono::seconds(135));
  const AiAgentToolResult timedOut = common::waitForTask(std::move(unanswered));
  EXPECT_FALSE(timedOut.ok);
  EXPECT_EQ(codeOf(timedOut), "visualOcrFailed");
  EXPECT_EQ(errorOf(timedOut), "等待可视化 OCR 结果超时（135 秒）");
}

}  // namespace
}  // namespace app
