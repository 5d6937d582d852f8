#pragma once

#include "common/coded_failure.h"

namespace app::updates {

// A failed update step.
class UpdateInstallFailure : public common::CodedFailure {
 public:
  using CodedFailure::CodedFailure;
};

}  // namespace app::updates
