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
  std::deque<std::pair<QPointer<QObject>, std::function<void()>>> alone;
  QTimer* next = nullptr;  // fires in the next run of timers, where a new turn begins

  Turn() {
    next = new QTimer(QCoreApplication::instance());
    next->setSingleShot(true);
    next->setInterval(0);
    QObject::connect(next, &QTimer::timeout, [this] { begin(); });
  }

  void begin() {
    counting = false;
    spentWhole = false;
    while (!alone.empty()) {
      auto [context, work] = std::move(alone.front());
      alone.pop_front();
      if (!context) continue;
      spentWhole = true;
      next->start();
      work();
      return;
    }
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

}  // namespace

bool TurnBudget::spent(qint64 budgetNs, const QElapsedTimer& call) {
  if (QThread::currentThread()->loopLevel() == 0) return call.nsecsElapsed() > budgetNs;
  Turn& now = turn();
  return now.spentWhole || now.elapsedNs() > budgetNs;
}

void TurnBudget::runAlone(QObject* context, std::function<void()> work) {
  Turn& now = turn();
  now.alone.emplace_back(context, std::move(work));
  if (!now.next->isActive()) now.next->start();
}

}  // namespace app
