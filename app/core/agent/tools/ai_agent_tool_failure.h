#pragma once

#include "common/coded_failure.h"

namespace app {

// A tool's work refused or its arguments rejected, with the code and text the model is told; the
// details are the further entries of the refusal (an object, or null when none).
class AiAgentToolFailure : public common::CodedFailure {
 public:
  using common::CodedFailure::CodedFailure;
};

// Throws the refusal with this code and the text the model is told.
[[noreturn]] inline void throwToolRefusal(const char* code, const QString& error) {
  throw AiAgentToolFailure(QString::fromUtf8(code), error);
}

}  // namespace app
