#pragma once

#include <optional>
#include <string>
#include <vector>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

// Pads (or, with negative pads, crops) each axis. Modes: "constant", "reflect", "edge", "wrap".
// pads holds the begin pads then the end pads, for every axis or for the listed axes only.
// A float input stays float32; integer inputs come back as int64.
Tensor opPad(const Tensor& x, const std::vector<int64_t>& pads, const std::optional<std::vector<int64_t>>& axes,
             const std::string& mode, double value);
// A [outer, inner] view over the same buffer, split before axis.
Tensor opFlatten(const Tensor& x, int64_t axis);

}  // namespace onnxi
