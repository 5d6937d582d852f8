#pragma once

#include <stdexcept>
#include <string>

#include <QString>

#include "common/json.h"

namespace common {

// A failed step with a stable code for callers, the message the user sees, kept unchanged, and
// what else a reply carries about it (null when nothing). what() is "code: message" unless the
// family keeps a text of its own.
class CodedFailure : public std::runtime_error {
 public:
  // The texts are copied, not moved: the arguments of the delegation are evaluated in any order.
  CodedFailure(const QString& code, const QString& message, Json details = nullptr)
      : CodedFailure((code + QStringLiteral(": ") + message).toStdString(), code, message, std::move(details)) {}
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }
  const Json& details() const { return details_; }

 protected:
  // For a member whose what() is its text alone: the text is its message too. The tag keeps it apart
  // from the public constructor for members that inherit constructors.
  struct TextOnly {};
  CodedFailure(TextOnly, QString code, const std::string& text)
      : CodedFailure(text, std::move(code), QString::fromStdString(text), nullptr) {}
  CodedFailure(const std::string& whatText, QString code, QString message, Json details)
      : std::runtime_error(whatText), code_(std::move(code)), message_(std::move(message)), details_(std::move(details)) {}

 private:
  QString code_;
  QString message_;
  Json details_;
};

}  // namespace common
