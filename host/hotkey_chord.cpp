#include "host/hotkey_chord.h"

#include <algorithm>
#include <utility>

#include "host/hotkey_combination.h"

namespace host {

void HotkeyChord::reset(std::set<int> keys) {
  required_ = std::move(keys);
  pressed_.clear();
  fired_ = false;
}

void HotkeyChord::clear() { reset({}); }

bool HotkeyChord::keyDown(int virtualKey) {
  pressed_.insert(foldVirtualKey(virtualKey));
  if (!fired_ && !required_.empty() && pressed_ == required_) {
    fired_ = true;
    return true;
  }
  return false;
}

void HotkeyChord::keyUp(int virtualKey) {
  pressed_.erase(foldVirtualKey(virtualKey));
  const bool allHeld = std::all_of(required_.begin(), required_.end(),
                                   [this](int key) { return pressed_.contains(key); });
  if (!allHeld) {
    fired_ = false;
  }
}

}  // namespace host
