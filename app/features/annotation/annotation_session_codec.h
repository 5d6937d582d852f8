#pragma once

#include "app/features/annotation/annotation_editor_controller.h"
#include "app/features/annotation/annotation_editor_state.h"
#include "app/core/history/history_save_request.h"
#include "common/json.h"

// The editor's session map, which a tab's snapshot carries between windows and the local session
// keeps in the preferences, and the preferences map of the choices kept across sessions.
namespace app {

common::Json annotationSessionJson(const AnnotationEditorState& state);
// The state a session map describes, missing members at their defaults. Throws common::JsonTypeError
// (or MarkMapFormatError) for a mistyped map.
AnnotationEditorState annotationSessionState(const common::Json& session);

// The JSON text of a session map as the preferences keep it: whole when it is within `maxBytes`,
// else without as many of its oldest undo and redo steps as it takes; none when its marks alone
// are past the bound.
std::optional<common::Json> boundedSession(common::Json session, std::size_t maxBytes);
std::optional<std::string> boundedSessionText(common::Json session, std::size_t maxBytes);

// A stored local session read back: its state, or why it is not restored (the text is damaged,
// its marks are, or it is past a bound). An image file that has gone leaves the session without
// its image, marks, stacks, revisions and history link.
struct StoredSessionRead {
  std::optional<AnnotationEditorState> state;
  QString refusal;       // empty when the state is given
  bool discard = false;  // refused for its size or its marks: no later start should read it again
};
StoredSessionRead readStoredSession(const QString& text);

// The session a transfer from the history brings: a capture record keeps its marks beside an empty
// session (under "annotationsJson" of the transfer's payload), and they open as editable marks.
common::Json sessionWithRecordMarks(common::Json session, const common::Json& modulePayload);

// The notice a transfer from the history carries when the record's marks could not be opened as
// editable marks and its marked picture opened instead; none otherwise.
std::optional<QString> historyMarksNotice(const common::Json& modulePayload);

// Tool styles, badge style, numbering and tool.
common::Json annotationPreferencesJson(const AnnotationEditorState& state);
// The choices a preferences map gives, over `state`'s tool styles.
AnnotationEditorStateChanges annotationPreferencesChanges(const common::Json& preferences, const AnnotationEditorState& state);

// The "history.saveRequested" request of the editor's work: kind, title, input, marks, session (with
// its saved revision), the reason flag and the record it updates.
HistorySaveRequest annotationHistoryRequest(const AnnotationHistoryEntry& entry);

}  // namespace app
