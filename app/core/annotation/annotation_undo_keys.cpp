#include "app/core/annotation/annotation_undo_keys.h"

#include <QKeyEvent>

namespace app {

std::optional<AnnotationUndoKey> annotationUndoKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers mods =
      event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  if (event.matches(QKeySequence::Undo) || (event.key() == Qt::Key_Z && mods == Qt::ControlModifier))
    return AnnotationUndoKey::undo;
  if (event.matches(QKeySequence::Redo) || (event.key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier)) ||
      (event.key() == Qt::Key_Y && mods == Qt::ControlModifier))
    return AnnotationUndoKey::redo;
  return std::nullopt;
}

}  // namespace app
