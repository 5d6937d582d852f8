#pragma once

#include <QString>

#include <exception>

namespace common {

// The message of a caught failure for logs and replies; "unknown error" for anything that is not a
// std::exception.
QString exceptionText(const std::exception_ptr& error);

}  // namespace common
