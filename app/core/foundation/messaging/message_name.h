#pragma once

#include <QByteArrayView>
#include <QHashFunctions>
#include <QString>

#include <string>
#include <string_view>

namespace app {

// The name of a message between engines, as its wire carries it ("area.name"). Every name is a
// constant of <wing>/<wing>_message_names.h, used by sender and receiver alike: the constructor is
// explicit so that a bare literal never becomes one. A name views its text, which constants keep
// for the program's life; a name made over other text lives no longer than that text.
class MessageName {
 public:
  constexpr explicit MessageName(std::string_view text) : text_(text) {}

  constexpr std::string_view text() const { return text_; }
  QString toQString() const { return QString::fromUtf8(text_.data(), qsizetype(text_.size())); }
  std::string toStdString() const { return std::string(text_); }

  friend constexpr bool operator==(MessageName, MessageName) = default;
  friend size_t qHash(MessageName name, size_t seed = 0) noexcept {
    return qHash(QByteArrayView(name.text_.data(), qsizetype(name.text_.size())), seed);
  }

 private:
  std::string_view text_;
};

}  // namespace app
