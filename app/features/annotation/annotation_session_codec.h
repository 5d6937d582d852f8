#pragma once

#include "app/features/annotation/annotation_editor_controller.h"
#include "app/features/annotation/annotation_editor_state.h"
#include "common/json.h"

// The editor's session map, which a tab's snapshot carries between windows and the local session
// keeps in the preferences, and the preferences map of the choices kept across sessions.
namespace app {

common::Json annotationSessionJson(const AnnotationEditorState& state);
// The state a session map describes, missing members at their defaults. Throws common::JsonTypeError
// (or MarkMapFormatError) for a mistyped map.
AnnotationEditorState annotationSessionState(const common::Json& session);

// The session a transfer from the history brings: a capture record keeps its marks beside an empty
// session (under "annotationsJson" of the transfer's payload), and they open as editable marks.
common::Json sessionWithRecordMarks(common::Json session, const common::Json& modulePayload);

// Tool styles, badge style, numbering and tool.
common::Json annotationPreferencesJson(const AnnotationEditorState& state);
// The choices a preferences map gives, over `state`'s tool styles.
AnnotationEditorStateChanges annotationPreferencesChanges(const common::Json& preferences, const AnnotationEditorState& state);

// The "history.saveRequested" payload of the editor's work: kind, title, input, marks, session (with
// its saved revision), the reason flag and the record it updates.
common::Json annotationHistoryPayload(const AnnotationHistoryEntry& entry);

}  // namespace app
