#include "app/features/chat/turn_budget.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <deque>
#include <utility>

namespace app {
namespace {

struct Turn {
  QElapsedTimer clock;
  bool counting = false;  // the clock runs since the first drawing of this turn
  bool spentWhole = false;
  bool ranAlone = false;  // this turn began with work that runs alone
  std::deque<std::pair<QPointer<QObject>, std::function<void()>>> alone;
  QTimer* next = nullptr;  // fires in the next run of timers, where a new turn begins

  Turn() {
    next = new QTimer(QCoreApplication::instance());
    next->setSingleShot(true);
    next->setInterval(0);
    QObject::connect(next, &QTimer::timeout, [this] { begin(); });
  }

  void begin() {
    // The work of the turn before may have run after the last timers, and work that runs alone may
    // run before the next ones: a turn that drew or ran work alone is followed by one that draws
    // nothing before the next work alone, so that no two of them meet between two runs of timers.
    const bool busyBefore = counting || ranAlone;
    counting = false;
    spentWhole = false;
    ranAlone = false;
    while (!alone.empty() && !alone.front().first) alone.pop_front();
    if (alone.empty()) return;
    spentWhole = true;
    next->start();
    if (busyBefore) return;
    auto [context, work] = std::move(alone.front());
    alone.pop_front();
    ranAlone = true;
    work();
  }

  qint64 elapsedNs() {
    if (!counting) {
      counting = true;
      clock.start();
      if (!next->isActive()) next->start();
    }
    return clock.nsecsElapsed();
  }
};

Turn& turn() {
  static Turn* current = new Turn;
  return *current;
}

bool inRunningLoop() { return QThread::currentThread()->loopLevel() > 0; }

bool turnOver(qint64 budgetNs) {
  Turn& now = turn();
  return now.spentWhole || now.elapsedNs() > budgetNs;
}

}  // namespace

bool TurnBudget::spent(qint64 budgetNs, const QElapsedTimer& call) {
  return inRunningLoop() ? turnOver(budgetNs) : call.nsecsElapsed() > budgetNs;
}

bool TurnBudget::turnSpent(qint64 budgetNs) { return inRunningLoop() && turnOver(budgetNs); }

bool TurnBudget::callSpent(qint64 budgetNs, const QElapsedTimer& call) {
  return inRunningLoop() && call.nsecsElapsed() > budgetNs;
}

void TurnBudget::runAlone(QObject* context, std::function<void()> work) {
  Turn& now = turn();
  now.alone.emplace_back(context, std::move(work));
  if (!now.next->isActive()) now.next->start();
}

}  // namespace app
