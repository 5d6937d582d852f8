#pragma once

#include <QString>

#include <cstdint>

#include "common/expected.h"

namespace platform::system {

// The keyboard and the pointer held for one window of this program, on Qt's own X connection so
// the events still reach Qt. Events over the program's other windows go to them as usual (owner
// events); everything else goes to the grabbing window. A window that nobody manages gets no focus
// from a window manager: without this its keys would go wherever the focus was.
// The server also ends both grabs when the window is unmapped or the program dies.
class InputGrab {
 public:
  InputGrab() = default;
  ~InputGrab();
  InputGrab(const InputGrab&) = delete;
  InputGrab& operator=(const InputGrab&) = delete;

  // Grabs both for the mapped `window`; an error (and nothing held) when either is refused, e.g.
  // while another program holds it ("inputGrabRefused"), or without an X connection or window
  // ("noDisplay").
  common::Expected<void> take(std::uint32_t window);
  // Ends both grabs; harmless when none is held.
  void release();
  bool held() const { return window_ != 0; }

 private:
  std::uint32_t window_ = 0;
};

}  // namespace platform::system
