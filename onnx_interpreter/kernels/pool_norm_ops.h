#pragma once

#include <optional>
#include <string>

#include "onnx_interpreter/kernels/conv_ops.h"
#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

struct PoolOptions {
    std::string autoPad = "NOTSET";
    bool ceilMode = false;
    IntVector kernel;
    OptionalInts pads, strides, dilations;
    bool countIncludePad = false;
};

// Windowed pooling over [N, C, spatial...]; padded positions never contribute. NaN inputs are ignored by max.
Tensor opMaxPool(const Tensor& x, const PoolOptions& options);
Tensor opAveragePool(const Tensor& x, const PoolOptions& options);
// [N, C, 1, ..., 1]: the max (NaN ignored) or the mean of each plane.
Tensor opGlobalPool(const Tensor& x, bool max);
Tensor opBatchNormalization(const Tensor& x, const Tensor& scale, const Tensor& bias, const Tensor& mean,
                            const Tensor& variance, double epsilon);
// Scale and bias per group (length = groups) or per channel (length = channels).
Tensor opGroupNormalization(const Tensor& x, const Tensor& scale, const Tensor& bias, int64_t groups,
                            double epsilon);
Tensor opInstanceNormalization(const Tensor& x, const Tensor& scale, const Tensor& bias, double epsilon);

}  // namespace onnxi
