#include "platform/system/input_synthesis.h"

#include <cstdlib>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include "platform/system/x_connection.h"

namespace platform::system {
namespace {

bool fail(QString* error, const QString& why) {
  if (error) *error = QStringLiteral("input synthesis: %1").arg(why);
  return false;
}

}  // namespace

InputSynthesis::InputSynthesis() : x_(std::make_unique<XConnection>()) {
  if (x_->isValid()) symbols_ = xcb_key_symbols_alloc(x_->get());
}

InputSynthesis::~InputSynthesis() {
  if (symbols_) xcb_key_symbols_free(symbols_);
}

bool InputSynthesis::isValid() const { return x_->isValid(); }

bool InputSynthesis::send(std::uint8_t type, std::uint8_t detail, QPoint position, QString* error) {
  if (!x_->isValid()) return fail(error, x_->error());
  const auto cookie = xcb_test_fake_input_checked(x_->get(), type, detail, XCB_CURRENT_TIME,
                                                  type == XCB_MOTION_NOTIFY ? x_->root() : XCB_NONE,
                                                  static_cast<std::int16_t>(position.x()),
                                                  static_cast<std::int16_t>(position.y()), 0);
  if (xcb_generic_error_t* e = xcb_request_check(x_->get(), cookie)) {
    const int code = e->error_code;
    std::free(e);
    return fail(error, QStringLiteral("the X server refused the event (error %1; is XTEST there?)").arg(code));
  }
  return true;
}

bool InputSynthesis::key(std::uint8_t type, std::uint32_t keysym, QString* error) {
  if (!x_->isValid()) return fail(error, x_->error());
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
  const std::uint8_t keycode = codes ? codes[0] : 0;
  std::free(codes);
  if (keycode == 0) return fail(error, QStringLiteral("no key makes key symbol 0x%1").arg(keysym, 0, 16));
  return send(type, keycode, {}, error);
}

bool InputSynthesis::keyPress(std::uint32_t keysym, QString* error) { return key(XCB_KEY_PRESS, keysym, error); }
bool InputSynthesis::keyRelease(std::uint32_t keysym, QString* error) { return key(XCB_KEY_RELEASE, keysym, error); }

bool InputSynthesis::movePointer(QPoint position, QString* error) {
  return send(XCB_MOTION_NOTIFY, 0, position, error);
}

bool InputSynthesis::click(int button, QString* error) {
  if (button < 1 || button > 255) return fail(error, QStringLiteral("no mouse button %1").arg(button));
  const auto detail = static_cast<std::uint8_t>(button);
  return send(XCB_BUTTON_PRESS, detail, {}, error) && send(XCB_BUTTON_RELEASE, detail, {}, error);
}

}  // namespace platform::system
