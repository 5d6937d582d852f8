#include "app/core/history/history_query.h"
#include "common/json_fields.h"

#include <algorithm>


namespace app {

using common::jsonText;
using common::jsonTruncated;
using common::jsonOrNull;

using common::Json;

Json HistoryQuery::toJson() const {
  return Json{{"mode", nameOf(mode).toStdString()},
              {"range", nameOf(range).toStdString()},
              {"kind", kind ? Json(nameOf(*kind).toStdString()) : Json(nullptr)},
              {"text", text.toStdString()},
              {"pageSize", pageSize},
              {"cursorCreatedAt", jsonOrNull(cursorCreatedAt)},
              {"cursorId", jsonOrNull(cursorId)}};
}

HistoryQuery HistoryQuery::fromJson(const Json& value) {
  HistoryQuery q;
  if (!value.is_object()) return q;
  const auto name = [&](const char* key) {
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
  };
  q.mode = searchModeNamed(name("mode")).value_or(HistorySearchMode::smart);
  q.range = dateRangeNamed(name("range")).value_or(HistoryDateRange::all);
  q.kind = recordKindNamed(name("kind"));
  q.text = name("text");
  if (const auto size = jsonTruncated(value, "pageSize")) {
    q.pageSize = static_cast<int>(std::clamp<std::int64_t>(*size, 1, 60));
  }
  q.cursorCreatedAt = jsonTruncated(value, "cursorCreatedAt");
  q.cursorId = jsonText(value, "cursorId");
  return q;
}

Json HistoryIndexProgress::toJson() const {
  return Json{{"phase", nameOf(phase).toStdString()},
              {"total", total},
              {"completed", completed},
              {"failed", failed},
              {"message", jsonOrNull(message)}};
}

HistoryIndexProgress HistoryIndexProgress::fromJson(const Json& value) {
  HistoryIndexProgress p;
  if (!value.is_object()) return p;
  const auto phase = value.find("phase");
  if (phase != value.end() && phase->is_string()) {
    p.phase = indexPhaseNamed(QString::fromStdString(phase->get<std::string>())).value_or(HistoryIndexPhase::idle);
  }
  p.total = jsonTruncated(value, "total").value_or(0);
  p.completed = jsonTruncated(value, "completed").value_or(0);
  p.failed = jsonTruncated(value, "failed").value_or(0);
  p.message = jsonText(value, "message");
  return p;
}

Json HistoryQueryResult::toJson() const {
  Json list = Json::array();
  for (const auto& record : records) list.push_back(record.toJson());
  return Json{{"records", list},
              {"total", total},
              {"nextCursorCreatedAt", jsonOrNull(nextCursorCreatedAt)},
              {"nextCursorId", jsonOrNull(nextCursorId)},
              {"semanticReady", semanticReady},
              {"unindexedCount", unindexedCount},
              {"indexProgress", indexProgress.toJson()},
              {"message", jsonOrNull(message)}};
}

HistoryQueryResult HistoryQueryResult::fromJson(const Json& value) {
  HistoryQueryResult r;
  if (!value.is_object()) return r;
  const auto records = value.find("records");
  if (records != value.end() && !records->is_null()) {
    if (!records->is_array()) throw common::JsonTypeError("records", "array", common::jsonTypeName(*records));
    for (const auto& element : *records) {
      if (auto record = HistoryRecord::fromJson(element)) r.records.push_back(std::move(*record));
    }
  }
  r.total = jsonTruncated(value, "total").value_or(static_cast<std::int64_t>(r.records.size()));
  r.nextCursorCreatedAt = jsonTruncated(value, "nextCursorCreatedAt");
  r.nextCursorId = jsonText(value, "nextCursorId");
  const auto ready = value.find("semanticReady");
  r.semanticReady = ready != value.end() && ready->is_boolean() && ready->get<bool>();
  r.unindexedCount = jsonTruncated(value, "unindexedCount").value_or(0);
  const auto progress = value.find("indexProgress");
  if (progress != value.end()) r.indexProgress = HistoryIndexProgress::fromJson(*progress);
  r.message = jsonText(value, "message");
  return r;
}

}  // namespace app
