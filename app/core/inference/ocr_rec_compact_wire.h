#pragma once

#include "app/core/inference/ocr_rec_compact_tensor.h"
#include "common/json.h"

namespace app {

// Checks every field of a worker's compact reply; throws CompactOutputProtocolException at the
// first that fails.
NativeOcrRecCompactTensor parseOcrRecCompactTensor(const common::Json& reply);

}  // namespace app
