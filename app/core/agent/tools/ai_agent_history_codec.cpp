#include "app/core/agent/tools/ai_agent_history_codec.h"

#include "app/core/agent/tools/ai_agent_text_limits.h"
#include "app/core/history/history_color_search.h"
#include "common/json_fields.h"

namespace app {

namespace {

using common::Json;

constexpr qsizetype kAgentTextLimit = 12000;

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
                 {"typeLabel", historyKindLabel(record.kind).toStdString()},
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
      matched.push_back(
          {{"argb", match.argb}, {"hex", HistoryColorSearch::hexFor(match.argb).toStdString()}, {"distance", match.distance}});
    }
    mapped["matchedColors"] = std::move(matched);
  }
  return mapped;
}

Json encodeHistorySearchResult(const HistoryQueryResult& found, const HistoryQuery& query) {
  Json records = Json::array();
  for (const HistoryRecord& record : found.records) records.push_back(historyRecordForAgent(record, query));
  return Json{{"records", std::move(records)},
              {"total", found.total},
              {"hasNext", found.nextCursorCreatedAt.has_value() && found.nextCursorId.has_value()},
              {"nextCursorCreatedAt", common::jsonOrNull(found.nextCursorCreatedAt)},
              {"nextCursorId", common::jsonOrNull(found.nextCursorId)},
              {"semanticReady", found.semanticReady},
              {"unindexedCount", found.unindexedCount},
              {"message", common::jsonOrNull(found.message)}};
}

}  // namespace app
