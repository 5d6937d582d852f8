#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

#include "app/core/annotation/mark.h"
#include "app/core/foundation/values/history_tool_context.h"

namespace app {

// The agent's editing commands as the editor runs them, in image pixels.

// A mark the agent adds.
struct AgentMarkRequest {
  MarkType type = MarkType::rect;
  QRectF rect;
  MarkStyleChanges style;
  QList<QPointF> points;
  std::optional<QString> text;
  std::optional<bool> sequenceEnabled;  // none: the editor's numbering decides
  bool privacy = false;
};

struct AgentMarkAdded {
  QString markId;
  MarkType type = MarkType::rect;
  qsizetype markCount = 0;
  QString imagePath;
  QRectF rect;
  std::optional<qint64> sequenceNumber;
  ArrowDirection arrowDirection = ArrowDirection::end;
  StickyBackgroundMode stickyBackgroundMode = StickyBackgroundMode::image;
  bool privacy = false;
};

struct AgentTextRequest {
  QString markId;
  QString text;
};

// A badge set or taken off one mark.
struct AgentSequenceRequest {
  QString markId;
  bool remove = false;
  qint64 number = 0;
  bool numberWasInteger = true;  // the reply repeats the number as it came
  QPointF anchor;                // normalised in the mark's rectangle
};

// A save of the editor's state into the history.
struct AgentHistorySaved {
  HistoryToolContext history;
  QString imagePath;
  qsizetype savedMarkCount = 0;
  qint64 savedRevision = 0;
  bool pendingChanges = false;
};

}  // namespace app
