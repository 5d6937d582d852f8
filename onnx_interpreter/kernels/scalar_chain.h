#pragma once

#include <cstdint>
#include <vector>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

// One step of a fused run of element-wise nodes with float32 scalar constants, applied to the running value v.
enum class ChainStep : int64_t {
    add,         // v + a
    mul,         // v * a
    sub,         // v - a
    subFrom,     // a - v
    div,         // v / a
    divInto,     // a / v
    clip,        // v clipped to [a, b] (NaN stays NaN)
    mulClipAdd,  // v * clip(v + a, b, c): the hard-swish shape
};

// Number of constants a step reads.
int stepArity(ChainStep step);

// The steps in order over a float32 tensor, in single precision, one pass over the data. Each step rounds as
// its own node would, so the result equals running the nodes one by one.
Tensor opScalarChain(const Tensor& x, const std::vector<int64_t>& steps, const std::vector<double>& constants);

}  // namespace onnxi
