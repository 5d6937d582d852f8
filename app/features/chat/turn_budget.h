#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QtGlobal>

#include <functional>

namespace app {

// The time that drawing work has taken in this turn of the event loop, shared by every view that
// draws in pieces: two views (or one view twice) that draw in one turn draw for one budget
// together, not for one each, and the turn stays within a frame. A turn ends where the loop runs
// its timers again: posted events and network reads between two runs of timers are one turn for
// a timer waiting to fire. Outside a running event loop nothing else comes between two calls, and
// each call has a budget of its own.
class TurnBudget {
 public:
  // Whether `budgetNs` is used up in this turn; `call` was started by the caller as it began.
  static bool spent(qint64 budgetNs, const QElapsedTimer& call);
  // Whether `budgetNs` is used up in this turn of a running event loop; outside one never: with no
  // frame to keep, work that waits for a later turn there would only wait for the caller's next call.
  static bool turnSpent(qint64 budgetNs);
  // Whether `call` has run for `budgetNs` in a running event loop; outside one never.
  static bool callSpent(qint64 budgetNs, const QElapsedTimer& call);
  // Runs `work` first in a coming turn, while `context` lives, with that turn's budget spent: views
  // that draw in pieces (also inside `work`) wait for the turn after. The turn is the next one when
  // the current one neither draws nor runs such work, else the one after, which draws nothing until
  // then. For work of about a frame that must not meet drawing between two runs of timers; one such
  // work a turn.
  static void runAlone(QObject* context, std::function<void()> work);
};

}  // namespace app
