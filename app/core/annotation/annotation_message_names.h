#pragma once

// The annotation editor's messages: an agent's commands and the history's openings, forwarded by the
// main window to the editor's tool window.
#include "app/core/foundation/messaging/message_name.h"

namespace app {

inline constexpr MessageName kAnnotationEditorLoadImage{"annotationEditor.loadImage"};
inline constexpr MessageName kAnnotationEditorOpenHistory{"annotationEditor.openHistory"};
inline constexpr MessageName kAnnotationEditorSelectTool{"annotationEditor.selectTool"};
inline constexpr MessageName kAnnotationEditorInspect{"annotationEditor.inspect"};
inline constexpr MessageName kAnnotationEditorSetColor{"annotationEditor.setColor"};
inline constexpr MessageName kAnnotationEditorAddMark{"annotationEditor.addMark"};
inline constexpr MessageName kAnnotationEditorSetSequence{"annotationEditor.setSequence"};
inline constexpr MessageName kAnnotationEditorUpdateText{"annotationEditor.updateText"};
inline constexpr MessageName kAnnotationEditorSaveHistory{"annotationEditor.saveHistory"};
inline constexpr MessageName kAnnotationEditorExportRequested{"annotationEditor.exportRequested"};

}  // namespace app
