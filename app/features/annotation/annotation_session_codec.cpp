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

std::optional<Json> boundedSession(Json session, std::size_t maxBytes) {
  if (common::writeJson(session).size() <= maxBytes) return session;
  Json steps[2];
  const char* keys[2] = {"undoStack", "redoStack"};
  for (int i = 0; i < 2; ++i) {
    if (session.contains(keys[i]) && session[keys[i]].is_array()) steps[i] = std::move(session[keys[i]]);
    session[keys[i]] = Json::array();
  }
  std::size_t total = common::writeJson(session).size();
  if (total > maxBytes) return std::nullopt;
  // The steps nearest the present are kept first: the last ones of each stack.
  for (int i = 0; i < 2; ++i) {
    if (!steps[i].is_array()) continue;
    std::size_t kept = 0;
    for (auto step = steps[i].rbegin(); step != steps[i].rend(); ++step, ++kept) {
      const std::size_t size = common::writeJson(*step).size() + 1;  // and its comma
      if (total + size > maxBytes) break;
      total += size;
    }
    Json list = Json::array();
    for (std::size_t at = steps[i].size() - kept; at < steps[i].size(); ++at) list.push_back(std::move(steps[i][at]));
    session[keys[i]] = std::move(list);
  }
  return session;
}

std::optional<std::string> boundedSessionText(Json session, std::size_t maxBytes) {
  std::optional<Json> bounded = boundedSession(std::move(session), maxBytes);
  return bounded ? std::optional(common::writeJson(*bounded)) : std::nullopt;
}

StoredSessionRead readStoredSession(const QString& text) {
  if (text.size() > StoredMarkBounds::kSessionBytes) return {std::nullopt, QStringLiteral("past the size bound"), true};
  std::optional<Json> parsed = common::parseJson(text.toStdString());
  if (!parsed || !parsed->is_object()) return {std::nullopt, QStringLiteral("Invalid annotation session"), false};
  Json session = std::move(*parsed);
  try {
    if (!common::givenMemberOf(session, "sequenceStyle") && common::memberOrNull(session, "selectedMarkId").is_string()) {
      const QString selected = QString::fromStdString(session["selectedMarkId"].get<std::string>());
      for (const Mark& mark : markList(common::memberOrNull(session, "marks"))) {
        if (mark.id == selected && mark.sequenceBadge) {
          session["sequenceStyle"] = sequenceStyleToJson(*mark.sequenceBadge);
          break;
        }
      }
    }
    const std::optional<ToolInput> input = toolInputFromJson(common::memberOrNull(session, "input"));
    if (!input) {
      // A session whose image file has moved keeps its styles, tool and settings only.
      session["input"] = nullptr;
      session["marks"] = Json::array();
      session["undoStack"] = Json::array();
      session["redoStack"] = Json::array();
      session["selectedMarkId"] = nullptr;
      session["history"] = nullptr;
      session["revision"] = 0;
      session["savedRevision"] = 0;
    } else {
      // All or nothing, like a history record: a session that lost one mark may have lost the
      // one that hid something.
      std::optional<QSizeF> picture;
      if (input->width && input->height) picture = QSizeF(double(*input->width), double(*input->height));
      if (const std::optional<StoredMarksFault> fault = storedSessionFault(session, picture))
        return {std::nullopt,
                *fault == StoredMarksFault::pastBound ? QStringLiteral("its marks are past a bound")
                                                      : QStringLiteral("its marks do not all read"),
                true};
    }
    return {annotationSessionState(session), QString(), false};
  } catch (const std::exception& e) {
    return {std::nullopt, QString::fromUtf8(e.what()), false};
  }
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

std::optional<QString> historyMarksNotice(const Json& modulePayload) {
  const Json* notice = common::givenMemberOf(modulePayload, "historyMarksNotice");
  if (!notice || !notice->is_object()) return std::nullopt;
  const std::optional<std::string> message = common::stringOf(*notice, "message");
  return message ? std::optional(QString::fromStdString(*message)) : std::nullopt;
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

HistorySaveRequest annotationHistoryRequest(const AnnotationHistoryEntry& entry) {
  Json session = annotationSessionJson(entry.session);
  session["savedRevision"] = entry.savedRevision;
  // A record keeps what its reopening reads: the oldest steps go first, never a mark.
  if (std::optional<Json> bounded = boundedSession(session, StoredMarkBounds::kSessionBytes)) {
    session = std::move(*bounded);
  } else {
    session["undoStack"] = Json::array();
    session["redoStack"] = Json::array();
  }
  // The marks' text first: reading "marks" gives the session one (null) when it has none.
  const QString marks = QString::fromStdString(common::writeJson(session["marks"]));
  return HistorySaveRequest{.kind = HistoryRecordKind::annotation,
                            .title = QStringLiteral("标注记录"),
                            .input = NullableMember<ToolInput>::of(entry.input),
                            .annotationsJson = marks,
                            .moduleState = std::move(session),
                            .preserveBeforeReplace = entry.preserveBeforeReplace,
                            .explicitSave = entry.preserveBeforeReplace ? std::nullopt : std::optional(entry.explicitSave),
                            .history = entry.history};
}

}  // namespace app
