#include "platform/system/global_hotkey.h"

#include <QSocketNotifier>
#include <X11/keysym.h>
#include <cstdlib>
#include <vector>
#include <xcb/xcb_keysyms.h>

#include "platform/system/x_connection.h"

namespace platform::system {
namespace {

constexpr std::uint8_t kBadAccess = 10;

// The modifier bit NumLock is mapped to on this display (usually Mod2).
std::uint16_t numLockMask(xcb_connection_t* c, xcb_key_symbols_t* symbols) {
  xcb_keycode_t* numLock = xcb_key_symbols_get_keycode(symbols, XK_Num_Lock);
  if (!numLock) return 0;
  std::uint16_t mask = 0;
  if (auto* reply = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr)) {
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    for (int modifier = 0; modifier < 8 && !mask; ++modifier)
      for (int i = 0; i < reply->keycodes_per_modifier; ++i)
        for (const xcb_keycode_t* k = numLock; *k != XCB_NO_SYMBOL; ++k)
          if (codes[modifier * reply->keycodes_per_modifier + i] == *k) mask = static_cast<std::uint16_t>(1 << modifier);
    std::free(reply);
  }
  std::free(numLock);
  return mask;
}

}  // namespace

GlobalHotkey::GlobalHotkey(QObject* parent) : QObject(parent), x_(std::make_unique<XConnection>()) {
  if (!x_->isValid()) return;
  symbols_ = xcb_key_symbols_alloc(x_->get());
  notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(x_->get()), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &GlobalHotkey::readEvents);
}

GlobalHotkey::~GlobalHotkey() {
  unregisterHotkey();
  if (symbols_) xcb_key_symbols_free(symbols_);
}

std::uint16_t GlobalHotkey::lockMasks() const { return XCB_MOD_MASK_LOCK | numLockMask(x_->get(), symbols_); }

common::Expected<void> GlobalHotkey::registerHotkey(std::uint32_t keysym, std::uint16_t modifiers) {
  auto fail = [&](const char* code, const QString& why) {
    return common::Error{QLatin1String(code),
                         QStringLiteral("global hotkey 0x%1+0x%2: %3").arg(modifiers, 0, 16).arg(keysym, 0, 16).arg(why),
                         nullptr};
  };
  if (!x_->isValid()) return fail("noDisplay", x_->error());
  if (isRegistered()) return fail("hotkeyRegistered", QStringLiteral("a hotkey is registered already"));
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
  const std::uint8_t keycode = codes ? codes[0] : 0;
  std::free(codes);
  if (keycode == 0) return fail("noKeyForKeysym", QStringLiteral("no key on this keyboard makes that key symbol"));

  // CapsLock and NumLock count as modifiers in X: grab with every combination of them.
  const std::uint16_t numLock = numLockMask(x_->get(), symbols_);
  std::vector<std::uint16_t> variants{0, XCB_MOD_MASK_LOCK};
  if (numLock) variants.insert(variants.end(), {numLock, static_cast<std::uint16_t>(numLock | XCB_MOD_MASK_LOCK)});
  std::vector<xcb_void_cookie_t> cookies;
  for (const auto variant : variants)
    cookies.push_back(xcb_grab_key_checked(x_->get(), 1, x_->root(), modifiers | variant, keycode,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  bool taken = false;
  bool failed = false;
  for (const auto cookie : cookies) {
    if (xcb_generic_error_t* e = xcb_request_check(x_->get(), cookie)) {
      (e->error_code == kBadAccess ? taken : failed) = true;
      std::free(e);
    }
  }
  if (taken || failed) {
    for (const auto variant : variants) xcb_ungrab_key(x_->get(), keycode, x_->root(), modifiers | variant);
    xcb_flush(x_->get());
    return taken ? fail("hotkeyTaken", QStringLiteral("already grabbed by another program"))
                 : fail("grabRefused", QStringLiteral("the X server refused the grab"));
  }
  keycode_ = keycode;
  modifiers_ = modifiers;
  down_ = false;
  return {};
}

void GlobalHotkey::unregisterHotkey() {
  if (!isRegistered()) return;
  // Lock masks may have been remapped since; AnyModifier would drop other grabs of ours.
  const std::uint16_t numLock = numLockMask(x_->get(), symbols_);
  for (const std::uint16_t variant : {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK), numLock,
                                      static_cast<std::uint16_t>(numLock | XCB_MOD_MASK_LOCK)})
    xcb_ungrab_key(x_->get(), keycode_, x_->root(), modifiers_ | variant);
  xcb_flush(x_->get());
  keycode_ = 0;
  modifiers_ = 0;
}

void GlobalHotkey::readEvents() {
  const std::uint16_t ignored = lockMasks();
  while (xcb_generic_event_t* event = xcb_poll_for_event(x_->get())) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
      auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
      const bool ourKey = isRegistered() && key->detail == keycode_;
      // A release counts whatever modifiers are still held; a press needs exactly ours.
      const bool ours = ourKey && (type == XCB_KEY_RELEASE || (key->state & ~ignored & 0xff) == modifiers_);
      if (ours && type == XCB_KEY_RELEASE) {
        down_ = false;
        releaseTime_ = key->time;
      } else if (ours && !down_ && !(key->time == releaseTime_ && releaseTime_ != 0)) {
        // Auto-repeat sends release+press with one timestamp; only a fresh press counts.
        down_ = true;
        emit pressed();
      } else if (ours) {
        down_ = true;
      }
    }
    std::free(event);
  }
}

}  // namespace platform::system
