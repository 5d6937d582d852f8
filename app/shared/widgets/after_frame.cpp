#include "app/shared/widgets/after_frame.h"

#include <QTimer>

namespace app {

void runAfterFrame(const AfterFrame& afterFrame, QObject* context, std::shared_ptr<bool> alive,
                   std::function<void()> run) {
  auto guarded = [alive = std::move(alive), run = std::move(run)] {
    if (*alive) run();
  };
  if (afterFrame) afterFrame(std::move(guarded));
  else QTimer::singleShot(0, context, std::move(guarded));
}

}  // namespace app
