#pragma once

#include <optional>
#include <string>
#include <vector>

#include "onnx_interpreter/kernels/scalar_chain.h"
#include "onnx_interpreter/kernels/winograd_plan.h"
#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

using IntVector = std::vector<int64_t>;
using OptionalInts = std::optional<IntVector>;

struct ResolvedPads {
    IntVector pads;  // every begin pad, then every end pad
    IntVector out;   // output size per spatial dim
};

// Padding and output sizes of a windowed op. dilations and strides are full lists.
ResolvedPads resolvePads(const std::string& autoPad, const IntVector& dilations, const IntVector& in,
                         const IntVector& kernel, const OptionalInts& pads, const IntVector& strides,
                         bool ceilMode = false, const char* op = "Conv");
IntVector convOutputSpatial(const IntVector& in, const IntVector& kernel, const OptionalInts& strides,
                            const OptionalInts& pads, const OptionalInts& dilations, const std::string& autoPad);

// Floats of column workspace a call on the column-matrix path uses, for k = C/group x kH x kW and p output
// positions: a block of columns for each thread that may take part in this thread's loops.
int64_t convColumnFloats(int64_t k, int64_t p);

// Per-node buffers the executor lends to one call (both may be null), and the band of output rows to compute
// (all rows when absent; the Winograd path always computes every row).
struct ConvScratch {
    std::vector<float>* workspace = nullptr;
    WinogradF2x2Plan* winogradPlan = nullptr;
    // The [K, O] transpose of a constant 1 x 1 weight with one group: a one-pixel input is then multiplied with
    // every lane of the vectors in use.
    const Tensor* transposedPointWeight = nullptr;
    std::optional<int64_t> bandStart;
    std::optional<int64_t> bandEnd;
};

// True when a constant weight and the node's attributes fit the Winograd path: float32 [O, C, 3, 3], group 1,
// unit (or absent) strides and dilations, and pads given as four 1s.
bool winogradAttributes(const Tensor& w, int64_t group, const OptionalInts& strides, const OptionalInts& dilations,
                        const OptionalInts& pads);

// Channels-first convolution; a 3x3 unit-stride pad-1 kernel with a plan runs the Winograd path. `chain`, when
// given, is applied to the output as it is made, then `residual` (when given) is added to it, with the values the
// separate nodes would give: in place while cached when it is float32 of the output's shape, else afterwards with
// Add's broadcasting.
Tensor opConv(const Tensor& x, const Tensor& w, const std::optional<Tensor>& bias, const std::string& autoPad,
              const OptionalInts& dilations, int64_t group, const OptionalInts& pads, const OptionalInts& strides,
              ConvScratch scratch = {}, const ScalarChain* chain = nullptr, const Tensor* residual = nullptr);

}  // namespace onnxi
