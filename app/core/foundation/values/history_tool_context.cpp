#include "app/core/foundation/values/history_tool_context.h"

#include "common/json_fields.h"

namespace app {

using common::Json;
using common::jsonTruncated;

Json HistoryToolContext::toJson() const {
  return Json{{"recordId", recordId.toStdString()},
              {"recordRevision", recordRevision},
              {"openedFromHistory", openedFromHistory}};
}

std::optional<HistoryToolContext> HistoryToolContext::fromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto id = value.find("recordId");
  if (id == value.end() || !id->is_string()) return std::nullopt;
  HistoryToolContext c;
  c.recordId = QString::fromStdString(id->get<std::string>());
  c.recordRevision = jsonTruncated(value, "recordRevision").value_or(1);
  const auto opened = value.find("openedFromHistory");
  c.openedFromHistory = !(opened != value.end() && opened->is_boolean() && !opened->get<bool>());
  return c;
}

}  // namespace app
