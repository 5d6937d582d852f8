#pragma once

namespace host {

// Start at login through the XDG autostart entry; there is no package identity on Linux.
bool isStorePackage();
bool isStartupEnabled();
// True when the requested state holds afterwards.
bool setStartupEnabled(bool enable);

}  // namespace host
