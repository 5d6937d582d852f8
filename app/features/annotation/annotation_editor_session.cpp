// The session map, its reading with defaults, and the local session kept in the preferences.
#include <QMetaObject>

#include <cmath>
#include <limits>

#include "app/core/annotation/mark_map.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/features/annotation/annotation_editor_controller.h"
#include "common/exception_text.h"
#include "common/json_fields.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

const QString kSessionKey = QStringLiteral("annotationEditor.session");
const QString kPreferencesKey = QStringLiteral("annotationEditor.preferences.v1");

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

Json AnnotationEditorController::exportSession() const {
  const AnnotationEditorState& s = state_;
  Json session = Json::object();
  session["input"] = s.input ? toJson(*s.input) : Json(nullptr);
  session["marks"] = marksToJson(s.marks);
  session["toolStyles"] = toolStylesToJson(s.toolStyles);
  session["selectedMarkId"] = s.selectedMarkId ? Json(s.selectedMarkId->toStdString()) : Json(nullptr);
  session["activeTool"] = toolName(s.activeTool);
  session["sequenceEnabled"] = s.sequenceEnabled;
  session["sequenceStyle"] = sequenceStyleToJson(s.sequenceStyle);
  session["zoom"] = s.zoom;
  session["revision"] = s.revision;
  session["savedRevision"] = s.savedRevision;
  session["undoStack"] = stackToJson(s.undoStack);
  session["redoStack"] = stackToJson(s.redoStack);
  session["history"] = s.history ? toJson(*s.history) : Json(nullptr);
  return session;
}

Json AnnotationEditorController::preferencesRecord() const {
  return Json{{"toolStyles", toolStylesToJson(state_.toolStyles)},
              {"sequenceStyle", sequenceStyleToJson(state_.sequenceStyle)},
              {"sequenceEnabled", state_.sequenceEnabled},
              {"activeTool", toolName(state_.activeTool)}};
}

void AnnotationEditorController::restoreSession(const Json& session) {
  if (!session.is_object()) throw common::JsonTypeError("session", "object", common::jsonTypeName(session));
  AnnotationEditorState next;
  next.toolStyles = mergedToolStyles(initialToolStyles(), common::memberOrNull(session, "toolStyles"));
  if (common::givenMemberOf(session, "marks") && !common::memberOrNull(session, "marks").is_array())
    throw common::JsonTypeError("marks", "list", common::jsonTypeName(common::memberOrNull(session, "marks")));
  next.marks = markList(common::memberOrNull(session, "marks"));
  next.input = toolInputFromJson(common::memberOrNull(session, "input"));
  const std::optional<std::string> selected = common::readOptionalString(session, "selectedMarkId");
  if (selected) next.selectedMarkId = QString::fromStdString(*selected);
  const Json& tool = common::memberOrNull(session, "activeTool");
  if (tool.is_string()) next.activeTool = enumByName<MarkType>(tool.get<std::string>());
  next.sequenceEnabled = common::memberOrNull(session, "sequenceEnabled") == Json(true);
  if (common::givenMemberOf(session, "sequenceStyle")) {
    next.sequenceStyle = inheritedBadge(sequenceStyleFromJson(common::memberOrNull(session, "sequenceStyle")));
  } else if (const Mark* mark = next.selectedMarkId ? next.markById(*next.selectedMarkId) : nullptr;
             mark && mark->sequenceBadge) {
    next.sequenceStyle = inheritedBadge(*mark->sequenceBadge);
  }
  next.zoom = std::clamp(finiteNumber(common::fieldOf(session, "zoom"), 1.0), 0.5, 3.0);
  next.revision = saturatedInteger(common::fieldOf(session, "revision"));
  next.savedRevision = saturatedInteger(common::fieldOf(session, "savedRevision"));
  for (const char* key : {"undoStack", "redoStack"}) {
    if (common::givenMemberOf(session, key) && !common::memberOrNull(session, key).is_array())
      throw common::JsonTypeError(key, "list", common::jsonTypeName(common::memberOrNull(session, key)));
  }
  next.undoStack = markStack(common::memberOrNull(session, "undoStack"));
  next.redoStack = markStack(common::memberOrNull(session, "redoStack"));
  next.history = historyToolContextFromJson(common::memberOrNull(session, "history"));
  setState(std::move(next));
  scheduleLocalSessionPersistence();
}

void AnnotationEditorController::scheduleLocalSessionPersistence() {
  if (!persistSession_ || persistScheduled_) return;
  persistScheduled_ = true;
  // Runs when the current turn of the event loop ends: one write for all changes of the turn.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!persistScheduled_) return;
        persistScheduled_ = false;
        persistLocalSession();
      },
      Qt::QueuedConnection);
}

QCoro::Task<void> AnnotationEditorController::flushLocalSession() {
  persistScheduled_ = false;
  if (!persistSession_) co_return;
  persistLocalSession();
  // The write just queued is the last one; waiting for an empty step behind it waits for it.
  common::SerialQueue::Job nothing = []() -> QCoro::Task<void> { co_return; };
  QCoro::Task<void> queued = persistChain_.run(std::move(nothing));
  co_await std::move(queued);
}

void AnnotationEditorController::persistLocalSession() {
  const QString session = QString::fromStdString(common::writeJson(exportSession()));
  const QString preferences = QString::fromStdString(common::writeJson(preferencesRecord()));
  persistChain_.enqueue([this, session, preferences] { return writeLocalSession(session, preferences); });
}

QCoro::Task<void> AnnotationEditorController::writeLocalSession(QString session, QString preferences) {
  const auto alive = alive_;
  const bool stored = co_await prefs_->setString(kSessionKey, session);
  if (!*alive || !stored) co_return;
  co_await prefs_->setString(kPreferencesKey, preferences);
}

QCoro::Task<void> AnnotationEditorController::loadLocalSession() {
  if (!localSessionLoadStarted_) {
    localSessionLoadStarted_ = true;
    runLocalSessionLoad();
  }
  co_await localSessionLoad_.wait();
}

QCoro::Task<void> AnnotationEditorController::runLocalSessionLoad() {
  const common::AsyncEvent done = localSessionLoad_;
  try {
    co_await readLocalSession();
  } catch (...) {
    // A store that cannot be read leaves the editor as it is.
    common::debugLog("annotation", QStringLiteral("local session not read: ") +
                                       common::exceptionText(std::current_exception()));
  }
  done.set();
}

QCoro::Task<void> AnnotationEditorController::readLocalSession() {
  if (!persistSession_) co_return;
  const auto alive = alive_;
  const std::optional<QString> sessionText = co_await prefs_->getString(kSessionKey);
  if (!*alive) co_return;
  const std::optional<QString> preferencesText = co_await prefs_->getString(kPreferencesKey);
  if (!*alive) co_return;

  if (sessionText && !sessionText->isEmpty() && !state_.input && !userTouched_) {
    try {
      std::optional<Json> parsed = common::parseJson(sessionText->toStdString());
      if (!parsed || !parsed->is_object()) throw std::runtime_error("Invalid annotation session");
      Json session = std::move(*parsed);
      if (!common::givenMemberOf(session, "sequenceStyle") && common::memberOrNull(session, "selectedMarkId").is_string()) {
        const QString selected = QString::fromStdString(session["selectedMarkId"].get<std::string>());
        for (const Mark& mark : markList(common::memberOrNull(session, "marks"))) {
          if (mark.id == selected && mark.sequenceBadge) {
            session["sequenceStyle"] = sequenceStyleToJson(*mark.sequenceBadge);
            break;
          }
        }
      }
      // A session whose image file has moved keeps its marks and history link: the preview shows
      // the image as unavailable, and nothing the user drew is dropped.
      if (!toolInputFromJson(common::memberOrNull(session, "input"))) {
        session["input"] = nullptr;
        session["marks"] = Json::array();
        session["undoStack"] = Json::array();
        session["redoStack"] = Json::array();
        session["selectedMarkId"] = nullptr;
        session["history"] = nullptr;
        session["revision"] = 0;
        session["savedRevision"] = 0;
      }
      restoreSession(session);
      localStateRestored_ = true;
    } catch (const std::exception&) {
      // A malformed stored session is skipped as a whole.
    }
  }

  if (preferencesText && !userTouched_) {
    try {
      const std::optional<Json> parsed = common::parseJson(preferencesText->toStdString());
      if (parsed && parsed->is_object()) {
        const Json& p = *parsed;
        AnnotationEditorStateChanges c;
        c.toolStyles = mergedToolStyles(state_.toolStyles, common::memberOrNull(p, "toolStyles"));
        c.sequenceStyle = inheritedBadge(sequenceStyleFromJson(common::memberOrNull(p, "sequenceStyle")));
        if (const std::optional<bool> enabled = common::boolOf(p, "sequenceEnabled")) c.sequenceEnabled = *enabled;
        const Json& tool = common::memberOrNull(p, "activeTool");
        if (tool.is_null()) {
          c.clearTool = true;
        } else if (tool.is_string()) {
          if (auto type = enumByName<MarkType>(tool.get<std::string>())) c.activeTool = *type;
        }
        AnnotationEditorState next = state_.copyWith(c);
        localStateRestored_ = true;
        setState(std::move(next));
      }
    } catch (const std::exception&) {
      // Malformed preferences are skipped as a whole.
    }
  }
}

}  // namespace app
