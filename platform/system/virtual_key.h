#pragma once

#include <cstdint>

namespace platform::system {

// Virtual-key codes (the Windows set the hotkey texts are parsed into) and X keysyms.
// Left/right modifier keys fold to the generic code (Shift 0x10, Ctrl 0x11,
// Alt 0x12, Win 0x5B). 0 when there is no counterpart.
std::uint32_t keysymForVirtualKey(int virtualKey);
int virtualKeyForKeysym(std::uint32_t keysym);

}  // namespace platform::system
