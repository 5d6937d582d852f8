#pragma once

#include <QtGlobal>

namespace app {

// The time that drawing work has taken in this turn of the event loop, shared by every view that
// draws in pieces: two views (or one view twice) updated in one turn then draw for one budget
// together, not for one each, and the turn stays within a frame.
class TurnBudget {
 public:
  // Nanoseconds since the first call in this turn; the clock starts again in the next turn.
  static qint64 spentNs();
  // Whether `budgetNs` is used up in this turn.
  static bool spent(qint64 budgetNs) { return spentNs() > budgetNs; }
};

}  // namespace app
