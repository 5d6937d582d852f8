#include "platform/system/input_synthesis.h"

#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include "platform/system/x_connection.h"

namespace platform::system {
namespace {

common::Error fail(const char* code, const QString& why) {
  return common::Error{QLatin1String(code), QStringLiteral("input synthesis: %1").arg(why), nullptr};
}

common::Error noButton(int button) { return fail("noSuchButton", QStringLiteral("no mouse button %1").arg(button)); }

}  // namespace

InputSynthesis::InputSynthesis() : x_(std::make_unique<XConnection>()) {
  if (x_->isValid()) symbols_ = xcb_key_symbols_alloc(x_->get());
}

InputSynthesis::~InputSynthesis() {
  restoreBorrowedKeys();
  if (symbols_) xcb_key_symbols_free(symbols_);
}

bool InputSynthesis::isValid() const { return x_->isValid(); }

common::Expected<void> InputSynthesis::send(std::uint8_t type, std::uint8_t detail, QPoint position) {
  if (!x_->isValid()) return fail("noDisplay", x_->error());
  const auto cookie = xcb_test_fake_input_checked(x_->get(), type, detail, XCB_CURRENT_TIME,
                                                  type == XCB_MOTION_NOTIFY ? x_->root() : XCB_NONE,
                                                  static_cast<std::int16_t>(position.x()),
                                                  static_cast<std::int16_t>(position.y()), 0);
  if (xcb_generic_error_t* e = xcb_request_check(x_->get(), cookie)) {
    const int code = e->error_code;
    std::free(e);
    return fail("eventRefused", QStringLiteral("the X server refused the event (error %1; is XTEST there?)").arg(code));
  }
  return {};
}

common::Expected<void> InputSynthesis::key(std::uint8_t type, std::uint32_t keysym) {
  if (!x_->isValid()) return fail("noDisplay", x_->error());
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
  const std::uint8_t keycode = codes ? codes[0] : 0;
  std::free(codes);
  if (keycode == 0) return fail("noKeyForKeysym", QStringLiteral("no key makes key symbol 0x%1").arg(keysym, 0, 16));
  return send(type, keycode, {});
}

common::Expected<void> InputSynthesis::keyPress(std::uint32_t keysym) { return key(XCB_KEY_PRESS, keysym); }
common::Expected<void> InputSynthesis::keyRelease(std::uint32_t keysym) { return key(XCB_KEY_RELEASE, keysym); }

common::Expected<void> InputSynthesis::movePointer(QPoint position) { return send(XCB_MOTION_NOTIFY, 0, position); }

common::Expected<void> InputSynthesis::click(int button) {
  if (button < 1 || button > 255) return noButton(button);
  const auto detail = static_cast<std::uint8_t>(button);
  if (common::Expected<void> pressed = send(XCB_BUTTON_PRESS, detail, {}); !pressed) return pressed;
  return send(XCB_BUTTON_RELEASE, detail, {});
}

common::Expected<void> InputSynthesis::buttonPress(int button) {
  if (button < 1 || button > 255) return noButton(button);
  return send(XCB_BUTTON_PRESS, static_cast<std::uint8_t>(button), {});
}

common::Expected<void> InputSynthesis::buttonRelease(int button) {
  if (button < 1 || button > 255) return noButton(button);
  return send(XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button), {});
}

std::uint32_t InputSynthesis::keysymForCodePoint(char32_t codePoint) {
  if (codePoint == '\n' || codePoint == '\r') return XK_Return;
  if (codePoint == '\t') return XK_Tab;
  // Latin-1 keysyms are their code points.
  if ((codePoint >= 0x20 && codePoint <= 0x7e) || (codePoint >= 0xa0 && codePoint <= 0xff)) return codePoint;
  return 0x01000000u + codePoint;
}

namespace {

// The core keyboard mapping: keysyms_per_keycode keysyms for every keycode from min to max.
struct KeyboardMapping {
  std::uint8_t minKeycode = 0;
  int perKeycode = 0;
  std::vector<xcb_keysym_t> keysyms;

  int keycodeCount() const { return perKeycode > 0 ? static_cast<int>(keysyms.size()) / perKeycode : 0; }
  xcb_keysym_t at(int index, int column) const { return keysyms[static_cast<size_t>(index * perKeycode + column)]; }
};

KeyboardMapping readMapping(xcb_connection_t* connection) {
  KeyboardMapping mapping;
  const xcb_setup_t* setup = xcb_get_setup(connection);
  mapping.minKeycode = setup->min_keycode;
  const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  auto* reply = xcb_get_keyboard_mapping_reply(
      connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr);
  if (!reply) return mapping;
  mapping.perKeycode = reply->keysyms_per_keycode;
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
  mapping.keysyms.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(reply));
  std::free(reply);
  return mapping;
}

}  // namespace

common::Expected<InputSynthesis::TextKeys> InputSynthesis::prepareText(const QString& text) {
  TextKeys result;
  if (!x_->isValid()) return fail("noDisplay", x_->error());
  KeyboardMapping mapping = readMapping(x_->get());
  if (mapping.perKeycode <= 0) return fail("noKeyboardMapping", QStringLiteral("the X server sent no keyboard mapping"));
  std::optional<common::Error> refused;  // a remap the server refused
  // Spare keycodes: no keysym at all, not borrowed yet.
  QList<int> spare;
  for (int index = 0; index < mapping.keycodeCount(); ++index) {
    bool empty = true;
    for (int column = 0; column < mapping.perKeycode && empty; ++column) empty = mapping.at(index, column) == 0;
    if (empty && !borrowed_.contains(static_cast<std::uint8_t>(mapping.minKeycode + index))) spare << index;
  }
  QList<std::pair<xcb_keysym_t, std::uint8_t>> remapped;
  int position = 0;
  while (position < text.size()) {
    const bool pair = text[position].isHighSurrogate() && position + 1 < text.size() && text[position + 1].isLowSurrogate();
    const char32_t codePoint = pair ? QChar::surrogateToUcs4(text[position], text[position + 1]) : text[position].unicode();
    const xcb_keysym_t keysym = keysymForCodePoint(codePoint);
    std::optional<CharacterKey> key;
    for (int index = 0; index < mapping.keycodeCount() && !key; ++index) {
      const auto keycode = static_cast<std::uint8_t>(mapping.minKeycode + index);
      if (mapping.at(index, 0) == keysym) key = CharacterKey{keycode, false};
      else if (mapping.perKeycode > 1 && mapping.at(index, 1) == keysym) key = CharacterKey{keycode, true};
    }
    for (const auto& [sym, keycode] : remapped)
      if (!key && sym == keysym) key = CharacterKey{keycode, false};
    if (!key) {
      if (spare.isEmpty()) break;  // the rest waits for the next round
      const auto keycode = static_cast<std::uint8_t>(mapping.minKeycode + spare.takeFirst());
      std::vector<xcb_keysym_t> columns(static_cast<size_t>(mapping.perKeycode), keysym);
      const auto cookie = xcb_change_keyboard_mapping_checked(x_->get(), 1, keycode,
                                                              static_cast<std::uint8_t>(mapping.perKeycode), columns.data());
      if (xcb_generic_error_t* e = xcb_request_check(x_->get(), cookie)) {
        std::free(e);
        refused = fail("remapRefused", QStringLiteral("the X server refused to remap keycode %1").arg(keycode));
        break;
      }
      borrowed_ << keycode;
      remapped.append({keysym, keycode});
      result.remapped = true;
      key = CharacterKey{keycode, false};
    }
    key->units = pair ? 2 : 1;
    result.keys << *key;
    position += key->units;
  }
  result.consumed = position;
  if (result.consumed == 0 && !text.isEmpty()) {
    if (refused) return *refused;
    return fail("noSpareKeycode", QStringLiteral("no spare keycode is left to type U+%1").arg(text[0].unicode(), 4, 16, QChar('0')));
  }
  return result;
}

common::Expected<void> InputSynthesis::typeKey(const CharacterKey& key) {
  std::uint8_t shift = 0;
  if (key.shift) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, XK_Shift_L);
    shift = codes ? codes[0] : 0;
    std::free(codes);
    if (shift == 0) return fail("noKeyForKeysym", QStringLiteral("no key makes Shift"));
  }
  common::Expected<void> typed;
  if (shift != 0) typed = send(XCB_KEY_PRESS, shift, {});
  if (typed) typed = send(XCB_KEY_PRESS, key.keycode, {});
  if (typed) typed = send(XCB_KEY_RELEASE, key.keycode, {});
  // Shift goes up even when the key failed.
  if (shift != 0) {
    if (common::Expected<void> released = send(XCB_KEY_RELEASE, shift, {}); !released) return released;
  }
  return typed;
}

namespace {

// Whether `window` is `ancestor` or lies inside it.
bool isWithin(xcb_connection_t* connection, xcb_window_t window, xcb_window_t ancestor) {
  constexpr int kMaxDepth = 32;
  for (int depth = 0; depth < kMaxDepth && window != XCB_NONE; ++depth) {
    if (window == ancestor) return true;
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!tree) return false;
    const bool atRoot = tree->root == window;
    window = tree->parent;
    std::free(tree);
    if (atRoot) return false;
  }
  return false;
}

// Holds the X server for this connection alone while it lives.
class ServerGrab {
 public:
  explicit ServerGrab(xcb_connection_t* connection) : connection_(connection) { xcb_grab_server(connection_); }
  ~ServerGrab() {
    xcb_ungrab_server(connection_);
    xcb_flush(connection_);
  }
  ServerGrab(const ServerGrab&) = delete;
  ServerGrab& operator=(const ServerGrab&) = delete;

 private:
  xcb_connection_t* connection_;
};

}  // namespace

common::Expected<void> InputSynthesis::whileFocusIn(std::uint32_t window,
                                                    const std::function<common::Expected<void>(QRect frame)>& send) {
  if (!x_->isValid()) return fail("noDisplay", x_->error());
  xcb_connection_t* connection = x_->get();
  const ServerGrab grab(connection);
  auto* focus = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
  const xcb_window_t focused = focus ? focus->focus : XCB_NONE;
  std::free(focus);
  if (!isWithin(connection, focused, window)) {
    return fail("focusElsewhere", QStringLiteral("the keyboard focus is in window 0x%1, not in 0x%2")
                                      .arg(focused, 0, 16)
                                      .arg(window, 0, 16));
  }
  // Read on this connection: the hold blocks every other one.
  return send(x_->rootGeometry(window));
}

void InputSynthesis::restoreBorrowedKeys() {
  if (!x_->isValid() || borrowed_.isEmpty()) return;
  const KeyboardMapping mapping = readMapping(x_->get());
  const std::vector<xcb_keysym_t> empty(static_cast<size_t>(std::max(mapping.perKeycode, 1)), 0);
  for (const std::uint8_t keycode : borrowed_) {
    xcb_change_keyboard_mapping(x_->get(), 1, keycode, static_cast<std::uint8_t>(empty.size()), empty.data());
  }
  borrowed_.clear();
  xcb_flush(x_->get());
}

}  // namespace platform::system
