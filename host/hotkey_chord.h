#pragma once

#include <set>

namespace host {

// A multi-key chord watched key by key: fires once when exactly its keys are held, and again
// only after one of them was released.
class HotkeyChord {
 public:
  // Starts over with `keys` (folded virtual keys): nothing held, not fired.
  void reset(std::set<int> keys);
  void clear();
  // True when this press completes the chord.
  bool keyDown(int virtualKey);
  void keyUp(int virtualKey);

  const std::set<int>& requiredKeys() const { return required_; }
  const std::set<int>& pressedKeys() const { return pressed_; }
  bool fired() const { return fired_; }

 private:
  std::set<int> required_;
  std::set<int> pressed_;
  bool fired_ = false;
};

}  // namespace host
