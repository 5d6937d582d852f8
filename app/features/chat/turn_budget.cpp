#include "app/features/chat/turn_budget.h"

#include <QElapsedTimer>
#include <QTimer>

namespace app {

qint64 TurnBudget::spentNs() {
  static QElapsedTimer clock;
  static bool counting = false;
  if (!counting) {
    counting = true;
    clock.start();
    // A zero timer fires in the next turn of the loop, where a new budget begins.
    QTimer::singleShot(0, [] { counting = false; });
  }
  return clock.nsecsElapsed();
}

}  // namespace app
