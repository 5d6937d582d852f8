#include "app/features/annotation/annotation_session_codec.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/core/annotation/mark_codec.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

Json marksToJson(const QList<Mark>& marks) {
  Json list = Json::array();
  for (const Mark& mark : marks) list.push_back(markToJson(mark));
  return list;
}

Json stackToJson(const QList<QList<Mark>>& stack) {
  Json list = Json::array();
  for (const QList<Mark>& marks : stack) list.push_back(marksToJson(marks));
  return list;
}

Json toolStylesToJson(const ToolStyles& styles) {
  Json map = Json::object();
  for (std::size_t i = 0; i < styles.size(); ++i) {
    if (styles[i]) map[std::string(enumName(static_cast<MarkType>(i)))] = styleToJson(*styles[i]);
  }
  return map;
}

Json toolName(const std::optional<MarkType>& tool) {
  return tool ? Json(std::string(enumName(*tool))) : Json(nullptr);
}

// Each entry named by a kind that reads as a style replaces that kind's style; the rest is skipped.
ToolStyles mergedToolStyles(ToolStyles styles, const Json& map) {
  if (!map.is_object()) return styles;
  for (const auto& [name, value] : map.items()) {
    const std::optional<MarkType> type = enumByName<MarkType>(name);
    if (!type) continue;
    try {
      if (std::optional<MarkStyle> style = styleFromJson(value)) styles[static_cast<std::size_t>(*type)] = *style;
    } catch (const MarkMapFormatError&) {
    }
  }
  return styles;
}

// A stored number as a double: finite only, else the fallback.
double finiteNumber(const common::JsonField& field, double fallback) {
  const Json* value = field.given();
  if (!value) return fallback;
  if (!value->is_number()) throw common::JsonTypeError(std::string(field.key), "number", common::jsonTypeName(*value));
  const double number = value->get<double>();
  return std::isfinite(number) ? number : fallback;
}

// A stored number truncated to an integer; values beyond the integer range saturate.
qint64 saturatedInteger(const common::JsonField& field) {
  if (const Json* value = field.value; value && value->is_number_integer()) {
    if (!value->is_number_unsigned()) return value->get<qint64>();
    const auto n = value->get<std::uint64_t>();
    return n > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(n);
  }
  const double number = std::trunc(finiteNumber(field, 0.0));
  if (number >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
  if (number <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(number);
}

SequenceBadgeStyle inheritedBadge(SequenceBadgeStyle badge) {
  badge.number = 1;
  badge.autoIncrement = true;
  return badge;
}

}  // namespace

Json annotationSessionJson(const AnnotationEditorState& s) {
  Json session = Json::object();
  session["input"] = s.input ? toJson(*s.input) : Json(nullptr);
  session["marks"] = marksToJson(s.marks());
  session["toolStyles"] = toolStylesToJson(s.toolStyles);
  session["selectedMarkId"] = s.selectedMarkId() ? Json(s.selectedMarkId()->toStdString()) : Json(nullptr);
  session["activeTool"] = toolName(s.activeTool);
  session["sequenceEnabled"] = s.sequenceEnabled;
  session["sequenceStyle"] = sequenceStyleToJson(s.sequenceStyle);
  session["zoom"] = s.zoom;
  session["revision"] = s.revision;
  session["savedRevision"] = s.savedRevision;
  session["undoStack"] = stackToJson(s.document.history().undoSteps());
  session["redoStack"] = stackToJson(s.document.history().redoSteps());
  session["history"] = s.history ? toJson(*s.history) : Json(nullptr);
  return session;
}

Json sessionWithRecordMarks(Json session, const Json& modulePayload) {
  const Json* own = common::givenMemberOf(session, "marks");
  if (own && own->is_array() && !own->empty()) return session;
  const Json* stored = common::givenMemberOf(modulePayload, "annotationsJson");
  if (!stored || !stored->is_string()) return session;
  if (const std::optional<QList<Mark>> marks = completeMarkList(QString::fromStdString(stored->get<std::string>())))
    session["marks"] = marksToJson(*marks);
  return session;
}

Json annotationPreferencesJson(const AnnotationEditorState& state) {
  return Json{{"toolStyles", toolStylesToJson(state.toolStyles)},
              {"sequenceStyle", sequenceStyleToJson(state.sequenceStyle)},
              {"sequenceEnabled", state.sequenceEnabled},
              {"activeTool", toolName(state.activeTool)}};
}

AnnotationEditorStateChanges annotationPreferencesChanges(const Json& p, const AnnotationEditorState& state) {
  AnnotationEditorStateChanges c;
  c.toolStyles = mergedToolStyles(state.toolStyles, common::memberOrNull(p, "toolStyles"));
  c.sequenceStyle = inheritedBadge(sequenceStyleFromJson(common::memberOrNull(p, "sequenceStyle")));
  if (const std::optional<bool> enabled = common::boolOf(p, "sequenceEnabled")) c.sequenceEnabled = *enabled;
  const Json& tool = common::memberOrNull(p, "activeTool");
  if (tool.is_null()) {
    c.clearTool = true;
  } else if (tool.is_string()) {
    if (auto type = enumByName<MarkType>(tool.get<std::string>())) c.activeTool = *type;
  }
  return c;
}

AnnotationEditorState annotationSessionState(const Json& session) {
  if (!session.is_object()) throw common::JsonTypeError("session", "object", common::jsonTypeName(session));
  AnnotationEditorState next;
  next.toolStyles = mergedToolStyles(initialToolStyles(), common::memberOrNull(session, "toolStyles"));
  if (common::givenMemberOf(session, "marks") && !common::memberOrNull(session, "marks").is_array())
    throw common::JsonTypeError("marks", "list", common::jsonTypeName(common::memberOrNull(session, "marks")));
  const QList<Mark> marks = markList(common::memberOrNull(session, "marks"));
  next.input = toolInputFromJson(common::memberOrNull(session, "input"));
  const std::optional<std::string> selected = common::readOptionalString(session, "selectedMarkId");
  const std::optional<QString> selectedId = selected ? std::optional(QString::fromStdString(*selected)) : std::nullopt;
  const Json& tool = common::memberOrNull(session, "activeTool");
  if (tool.is_string()) next.activeTool = enumByName<MarkType>(tool.get<std::string>());
  next.sequenceEnabled = common::memberOrNull(session, "sequenceEnabled") == Json(true);
  if (common::givenMemberOf(session, "sequenceStyle")) {
    next.sequenceStyle = inheritedBadge(sequenceStyleFromJson(common::memberOrNull(session, "sequenceStyle")));
  } else {
    const auto mark = std::find_if(marks.cbegin(), marks.cend(), [&](const Mark& m) { return m.id == selectedId; });
    if (mark != marks.cend() && mark->sequenceBadge) next.sequenceStyle = inheritedBadge(*mark->sequenceBadge);
  }
  next.zoom = std::clamp(finiteNumber(common::fieldOf(session, "zoom"), 1.0), 0.5, 3.0);
  next.revision = saturatedInteger(common::fieldOf(session, "revision"));
  next.savedRevision = saturatedInteger(common::fieldOf(session, "savedRevision"));
  for (const char* key : {"undoStack", "redoStack"}) {
    if (common::givenMemberOf(session, key) && !common::memberOrNull(session, key).is_array())
      throw common::JsonTypeError(key, "list", common::jsonTypeName(common::memberOrNull(session, key)));
  }
  next.document = AnnotationDocument(MarkHistory::restored(marks, markStack(common::memberOrNull(session, "undoStack")),
                                                          markStack(common::memberOrNull(session, "redoStack"))),
                                     selectedId);
  next.history = historyToolContextFromJson(common::memberOrNull(session, "history"));
  return next;
}

Json annotationHistoryPayload(const AnnotationHistoryEntry& entry) {
  Json session = annotationSessionJson(entry.session);
  session["savedRevision"] = entry.savedRevision;
  Json payload = {{"kind", "annotation"},
                  {"title", "标注记录"},
                  {"input", entry.input ? toJson(*entry.input) : Json(nullptr)},
                  {"annotationsJson", common::writeJson(session["marks"])},
                  {"moduleState", session}};
  if (entry.preserveBeforeReplace) payload["preserveBeforeReplace"] = true;
  else payload["explicitSave"] = entry.explicitSave;
  if (entry.history) payload["history"] = toJson(*entry.history);
  return payload;
}

}  // namespace app
