#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace app {

// A page's hook that runs work once the next frame is shown (tests and hosts without one give none).
using AfterFrame = std::function<void(std::function<void()>)>;

// Runs `run` after the next frame when there is a hook, else on the next event-loop turn of
// `context`; never once `alive` has turned false (the page is gone).
void runAfterFrame(const AfterFrame& afterFrame, QObject* context, std::shared_ptr<bool> alive,
                   std::function<void()> run);

}  // namespace app
