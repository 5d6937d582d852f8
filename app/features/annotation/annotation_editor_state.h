#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

#include "app/core/annotation/document/annotation_document.h"
#include "app/core/annotation/mark.h"
#include "app/core/history/history_query.h"
#include "app/core/foundation/values/tool_input.h"

namespace app {

using ToolStyles = std::array<std::optional<MarkStyle>, enumCount<MarkType>()>;

// The tool styles every new editor starts with: a copy of the defaults for all nine kinds.
ToolStyles initialToolStyles();

// The badge new marks inherit before anything was chosen.
SequenceBadgeStyle defaultSequenceStyle();

struct AnnotationEditorStateChanges {
  std::optional<std::optional<ToolInput>> input;
  std::optional<AnnotationDocument> document;
  std::optional<ToolStyles> toolStyles;
  std::optional<QString> selectedMarkId;
  std::optional<MarkType> activeTool;
  std::optional<bool> sequenceEnabled;
  std::optional<SequenceBadgeStyle> sequenceStyle;
  std::optional<double> zoom;
  std::optional<qint64> revision;
  std::optional<qint64> savedRevision;
  std::optional<std::optional<HistoryToolContext>> history;
  bool clearSelection = false;  // wins over selectedMarkId, and over the document's
  bool clearTool = false;       // wins over activeTool
};

// Everything one editing session holds. An immutable value: changes build a new one.
struct AnnotationEditorState {
  std::optional<ToolInput> input;
  AnnotationDocument document;  // the marks, the selected one and the undo history
  ToolStyles toolStyles = initialToolStyles();
  std::optional<MarkType> activeTool;
  bool sequenceEnabled = false;
  SequenceBadgeStyle sequenceStyle = defaultSequenceStyle();
  double zoom = 1.0;
  qint64 revision = 0;
  qint64 savedRevision = 0;
  std::optional<HistoryToolContext> history;

  AnnotationEditorState copyWith(const AnnotationEditorStateChanges& changes) const;

  const QList<Mark>& marks() const { return document.marks(); }
  const std::optional<QString>& selectedMarkId() const { return document.selectedId(); }
  // The mark with the selected id; none when nothing or no existing mark is selected.
  const Mark* selectedMark() const { return document.selected(); }
  const Mark* markById(const QString& id) const { return document.find(id); }
  MarkStyle styleFor(MarkType type) const;
  bool hasUnsavedChanges() const { return revision != savedRevision; }
};

}  // namespace app
