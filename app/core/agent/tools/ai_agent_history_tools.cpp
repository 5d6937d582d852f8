#include "app/core/agent/tools/ai_agent_history_tools.h"

#include <QElapsedTimer>

#include "app/core/agent/tools/ai_agent_text_limits.h"
#include "app/core/agent/tools/ai_agent_tool_arguments.h"
#include "app/core/agent/tools/ai_agent_visual_tool_support.h"
#include "app/core/history/history_color_search.h"
#include "common/json_fields.h"

namespace app {

namespace {

using common::Json;

constexpr qsizetype kAgentTextLimit = 12000;
const char* const kInvalidQuery = "历史查询参数无效，请检查 mode、range、kind 和 pageSize";

// A present enum argument must name a member exactly; absent gives the default.
template <class Enum>
bool readEnum(const Json* value, std::optional<Enum> (*named)(const QString&), std::optional<Enum>& out) {
  if (!value) return true;
  if (!value->is_string()) return false;
  out = named(QString::fromStdString(value->get<std::string>()));
  return out.has_value();
}

Json optionalText(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

Json compacted(const std::optional<QString>& corrected, const std::optional<QString>& original) {
  const std::optional<QString>& text = corrected && !corrected->trimmed().isEmpty() ? corrected : original;
  if (!text || text->trimmed().isEmpty()) return Json();
  return boundedText(text->trimmed(), kAgentTextLimit, QStringLiteral("\n…（已截断）")).text.toStdString();
}

Json colorsOf(const std::optional<QString>& stored) {
  if (!stored || stored->trimmed().isEmpty()) return Json();
  if (std::optional<Json> parsed = common::parseJson(stored->toStdString())) return *parsed;
  return stored->toStdString();
}

QString typeLabel(HistoryRecordKind kind) {
  switch (kind) {
    case HistoryRecordKind::capture: return QStringLiteral("截图");
    case HistoryRecordKind::ocr: return QStringLiteral("OCR");
    case HistoryRecordKind::translation: return QStringLiteral("翻译");
    case HistoryRecordKind::annotation: return QStringLiteral("标注编辑");
    case HistoryRecordKind::color: return QStringLiteral("吸色");
  }
  return {};
}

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
    Json records = Json::array();
    for (const HistoryRecord& record : found.records) records.push_back(historyRecordForAgent(record, *query));
    AiAgentToolResult result;
    result.callId = call.id;
    result.toolName = call.name;
    result.ok = true;
    result.data = Json{{"records", std::move(records)},
                       {"total", found.total},
                       {"hasNext", found.nextCursorCreatedAt.has_value() && found.nextCursorId.has_value()},
                       {"nextCursorCreatedAt", common::jsonOrNull(found.nextCursorCreatedAt)},
                       {"nextCursorId", common::jsonOrNull(found.nextCursorId)},
                       {"semanticReady", found.semanticReady},
                       {"unindexedCount", found.unindexedCount},
                       {"message", common::jsonOrNull(found.message)}};
    result.durationMs = stopwatch.elapsed();
    co_return result;
  }

 private:
  std::shared_ptr<AiAgentHistoryService> service_;
};

}  // namespace

std::optional<HistoryQuery> historyQueryFromArguments(const Json& arguments) {
  HistoryQuery query;
  std::optional<HistorySearchMode> mode;
  std::optional<HistoryDateRange> range;
  std::optional<HistoryRecordKind> kind;
  if (!readEnum(common::memberOf(arguments, "mode"), searchModeNamed, mode) ||
      !readEnum(common::memberOf(arguments, "range"), dateRangeNamed, range) ||
      !readEnum(common::memberOf(arguments, "kind"), recordKindNamed, kind)) {
    return std::nullopt;
  }
  query.mode = mode.value_or(HistorySearchMode::smart);
  query.range = range.value_or(HistoryDateRange::all);
  query.kind = kind;
  if (const auto text = arguments.find("text"); text != arguments.end()) {
    if (!text->is_string()) return std::nullopt;
    query.text = QString::fromStdString(text->get<std::string>()).trimmed();
  }
  if (const auto size = common::looseIntegerOf(arguments, "pageSize")) {
    if (*size < 1 || *size > 60) return std::nullopt;
    query.pageSize = static_cast<int>(*size);
  }
  if (arguments.contains("cursorCreatedAt")) {
    query.cursorCreatedAt = common::looseIntegerOf(arguments, "cursorCreatedAt");
    if (!query.cursorCreatedAt) return std::nullopt;
  }
  if (const auto id = arguments.find("cursorId"); id != arguments.end()) {
    if (!id->is_string()) return std::nullopt;
    const QString trimmed = QString::fromStdString(id->get<std::string>()).trimmed();
    if (!trimmed.isEmpty()) query.cursorId = trimmed;
  }
  return query;
}

Json historyRecordForAgent(const HistoryRecord& record, const HistoryQuery& query) {
  Json assets = Json::array();
  for (const HistoryAsset& asset : record.assets) {
    assets.push_back({{"id", asset.id.toStdString()},
                      {"role", nameOf(asset.role).toStdString()},
                      {"path", optionalText(asset.path)},
                      {"relativePath", asset.relativePath.toStdString()},
                      {"byteSize", asset.byteSize}});
  }
  Json mapped = {{"id", record.id.toStdString()},
                 {"kind", nameOf(record.kind).toStdString()},
                 {"typeLabel", typeLabel(record.kind).toStdString()},
                 {"title", record.title.toStdString()},
                 {"summary", record.summary().toStdString()},
                 {"sourceApp", optionalText(record.sourceApp)},
                 {"sourceFileName", optionalText(record.sourceFileName)},
                 {"note", optionalText(record.note)},
                 {"width", common::jsonOrNull(record.width)},
                 {"height", common::jsonOrNull(record.height)},
                 {"createdAt", record.createdAt},
                 {"updatedAt", record.updatedAt},
                 {"sourceLanguage", optionalText(record.sourceLanguage)},
                 {"targetLanguage", optionalText(record.targetLanguage)},
                 {"effectiveModelId", optionalText(record.effectiveModelId)},
                 {"ocrText", compacted(record.correctedOcrText, record.ocrText)},
                 {"sourceText", compacted(record.correctedSourceText, record.sourceText)},
                 {"translatedText", compacted(record.correctedTranslationText, record.translatedText)},
                 {"colors", colorsOf(record.colorsJson)},
                 {"assets", std::move(assets)}};
  if (record.kind == HistoryRecordKind::color && query.mode != HistorySearchMode::time) {
    Json matched = Json::array();
    for (const HistoryColorSearch::Match& match : HistoryColorSearch::matches(record, query.text)) {
      matched.push_back({{"argb", match.argb}, {"hex", HistoryColorSearch::hexFor(match.argb).toStdString()}, {"distance", match.distance}});
    }
    mapped["matchedColors"] = std::move(matched);
  }
  return mapped;
}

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
