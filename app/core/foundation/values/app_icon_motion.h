#pragma once

namespace app {

// How an animated app icon moves once; the dock's catalog names one for each of its items.
enum class AppIconMotion { none, pulse, pop, tiltLeft, tiltRight, drop, close };

}  // namespace app
