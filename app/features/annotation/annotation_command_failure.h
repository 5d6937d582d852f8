#pragma once

#include "common/coded_failure.h"

namespace app {

// A refused editor command: the code the agent reads ("invalidAnnotationBounds", ...), the message it
// shows, and in the details what the refusal adds (the existing file's "path").
class AnnotationCommandFailure : public common::CodedFailure {
 public:
  using CodedFailure::CodedFailure;
};

}  // namespace app
