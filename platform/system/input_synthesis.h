#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>
#include <memory>

struct _XCBKeySymbols;

namespace platform::system {

class XConnection;

// Synthetic key and pointer input through XTest, as if from the real devices.
class InputSynthesis {
 public:
  InputSynthesis();
  ~InputSynthesis();

  bool isValid() const;
  bool keyPress(std::uint32_t keysym, QString* error = nullptr);
  bool keyRelease(std::uint32_t keysym, QString* error = nullptr);
  bool movePointer(QPoint position, QString* error = nullptr);
  // Button 1 is the left one, 3 the right one.
  bool click(int button, QString* error = nullptr);

 private:
  bool key(std::uint8_t type, std::uint32_t keysym, QString* error);
  bool send(std::uint8_t type, std::uint8_t detail, QPoint position, QString* error);

  std::unique_ptr<XConnection> x_;
  _XCBKeySymbols* symbols_ = nullptr;  // xcb_key_symbols_t
};

}  // namespace platform::system
