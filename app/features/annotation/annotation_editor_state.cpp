#include "app/features/annotation/annotation_editor_state.h"

namespace app {

ToolStyles initialToolStyles() {
  ToolStyles styles;
  for (std::size_t i = 0; i < styles.size(); ++i) styles[i] = defaultMarkStyles()[i];
  return styles;
}

SequenceBadgeStyle defaultSequenceStyle() { return SequenceBadgeStyle{}; }

AnnotationEditorState AnnotationEditorState::copyWith(const AnnotationEditorStateChanges& c) const {
  AnnotationEditorState next = *this;
  if (c.input) next.input = *c.input;
  if (c.document) next.document = *c.document;
  if (c.toolStyles) next.toolStyles = *c.toolStyles;
  if (c.selectedMarkId) next.document.select(*c.selectedMarkId);
  if (c.clearSelection) next.document.select(std::nullopt);
  if (c.activeTool) next.activeTool = *c.activeTool;
  if (c.clearTool) next.activeTool.reset();
  if (c.sequenceEnabled) next.sequenceEnabled = *c.sequenceEnabled;
  if (c.sequenceStyle) next.sequenceStyle = *c.sequenceStyle;
  if (c.zoom) next.zoom = *c.zoom;
  if (c.revision) next.revision = *c.revision;
  if (c.savedRevision) next.savedRevision = *c.savedRevision;
  if (c.history) next.history = *c.history;
  return next;
}

MarkStyle AnnotationEditorState::styleFor(MarkType type) const {
  const auto& style = toolStyles[static_cast<std::size_t>(type)];
  return style ? *style : defaultMarkStyle(type);
}

}  // namespace app
