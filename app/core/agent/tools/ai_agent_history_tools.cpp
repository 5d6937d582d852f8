#include "app/core/agent/tools/ai_agent_history_tools.h"

#include <QElapsedTimer>

#include "app/core/agent/tools/ai_agent_history_codec.h"
#include "app/core/agent/tools/ai_agent_tool_arguments.h"
#include "app/core/agent/tools/ai_agent_visual_tool_support.h"

namespace app {

namespace {

using common::Json;

const char* const kInvalidQuery = "历史查询参数无效，请检查 mode、range、kind 和 pageSize";

Json definitionParameters() {
  Json properties = Json::object();
  properties["text"] = schemaOf("string",
                                "标题、文字、来源关键词，或中文颜色名（蓝色、浅蓝色、深蓝色等）、HEX（#1580FD）。将颜色词与时间条件分别传入 "
                                "text 和 range。");
  properties["mode"] = Json::object({{"type", "string"}, {"enum", Json::array({"smart", "keyword", "time"})}});
  properties["range"] = Json::object(
      {{"type", "string"}, {"enum", Json::array({"all", "today", "week", "month", "threeMonths", "year", "threeYears"})}});
  properties["kind"] =
      Json::object({{"type", "string"}, {"enum", Json::array({"capture", "ocr", "translation", "annotation", "color"})}});
  properties["pageSize"] = Json::object({{"type", "integer"}, {"minimum", 1}, {"maximum", 60}});
  properties["cursorCreatedAt"] = schemaOf("integer");
  properties["cursorId"] = schemaOf("string");
  return objectSchema(std::move(properties));
}

class HistorySearchExecutor final : public AiAgentToolExecutor {
 public:
  explicit HistorySearchExecutor(std::shared_ptr<AiAgentHistoryService> service) : service_(std::move(service)) {}

  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext&) override {
    QElapsedTimer stopwatch;
    stopwatch.start();
    const std::optional<HistoryQuery> query = historyQueryFromArguments(call.arguments);
    if (!query) {
      AiAgentToolResult invalid = invalidToolArguments(call, QString::fromUtf8(kInvalidQuery));
      invalid.durationMs = stopwatch.elapsed();
      co_return invalid;
    }
    HistoryQueryResult found;
    try {
      found = co_await service_->query(*query);
    } catch (...) {
      co_return serviceFailure(call, stopwatch, "historyServiceFailed", std::current_exception());
    }
    AiAgentToolResult result;
    result.callId = call.id;
    result.toolName = call.name;
    result.ok = true;
    result.data = encodeHistorySearchResult(found, *query);
    result.durationMs = stopwatch.elapsed();
    co_return result;
  }

 private:
  std::shared_ptr<AiAgentHistoryService> service_;
};

}  // namespace

AiAgentToolDefinition AiAgentHistoryTools::definition() {
  return {"history.search",
          "打开原生历史记录窗口，填写查询文字并执行搜索，显示截图、OCR、翻译、标注或色卡结果，同时返回查询结果。查找本地蓝色色卡等之前吸过的"
          "颜色时，使用 kind=color，text 输入蓝色、浅蓝色、深蓝色等中文颜色名或 HEX；按真实色值匹配，matchedColors 返回命中的颜色，可结合 "
          "range 筛选时间。",
          definitionParameters(), AiAgentToolRisk::readOnly, AiAgentCapability::history};
}

void AiAgentHistoryTools::registerOn(AiAgentToolRegistry& registry) const {
  registry.registerTool(definition(), std::make_shared<HistorySearchExecutor>(service_));
}

}  // namespace app
