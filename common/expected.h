#pragma once

#include <string>

#include <QString>

#include "common/basic_expected.h"
#include "common/json.h"

namespace common {

// A failure as a value: a stable code for callers to branch on, a message for people, and details
// (null when none) for what the code alone does not say.
struct Error {
  QString code;
  QString message;
  Json details;

  bool operator==(const Error&) const = default;
};

// "code: message", as a programming fault names the error it met.
inline std::string errorText(const Error& error) { return (error.code + ": " + error.message).toStdString(); }

// The one result type of the project's Qt code: either a T or an Error.
template <class T>
class [[nodiscard]] Expected : public BasicExpected<T, Error> {
 public:
  using BasicExpected<T, Error>::BasicExpected;
};

}  // namespace common
