#pragma once

#include <optional>

class QKeyEvent;

namespace app {

enum class AnnotationUndoKey { undo, redo };

// The undo and redo keys of both annotation surfaces: Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo,
// whatever key scheme the desktop names (its own undo and redo keys count too).
std::optional<AnnotationUndoKey> annotationUndoKey(const QKeyEvent& event);

}  // namespace app
