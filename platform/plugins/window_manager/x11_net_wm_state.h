#pragma once

#include <QByteArray>

class QWindow;

namespace platform {

// EWMH hints that Qt does not set for us. Both do nothing off X11.

// Adds or removes one _NET_WM_STATE atom (EWMH) on a top-level window: on the property while
// the window is unmapped (Qt keeps atoms it does not know when it maps the window) and by a
// client message to the root window once it is mapped.
void setNetWmState(QWindow* window, const QByteArray& stateAtom, bool on, bool mapped);

// Sets _NET_WM_WINDOW_OPACITY (0 transparent .. 0xffffffff opaque), which compositors read.
void setNetWmWindowOpacity(QWindow* window, double opacity);

}  // namespace platform
