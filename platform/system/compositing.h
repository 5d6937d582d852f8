#pragma once

namespace platform::system {

// Whether a compositing manager runs on the display, asked over a connection of its own: only then
// are the see-through parts of a window blended over what lies under it. False without a display.
bool compositingManagerRunning();

}  // namespace platform::system
