#pragma once

#include <optional>
#include <vector>

#include "onnx_interpreter/kernels/conv_ops.h"
#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

// The saturation range of a quantised output: [0, 255] or [-128, 127].
struct QuantRange {
    int64_t qmax = 255;
    int64_t qmin = 0;
    static QuantRange forSigned(bool isSigned) { return isSigned ? QuantRange{127, -128} : QuantRange{255, 0}; }
};

// Per-tensor, or per-axis when the scale holds two or more values. Returns int8 when qmin < 0, else uint8.
Tensor opQuantizeLinear(const Tensor& x, const Tensor& scale, const std::optional<Tensor>& zeroPoint, int64_t axis,
                        QuantRange range);
Tensor opDequantizeLinear(const Tensor& x, const Tensor& scale, const std::optional<Tensor>& zeroPoint, int64_t axis);
// [y (uint8), y_scale (rank-0 float32), y_zero_point (rank-0 int64)].
std::vector<Tensor> opDynamicQuantizeLinear(const Tensor& x);

// Integer products with per-tensor, per-row (A) or per-column (B) zero points; int64 results.
Tensor opMatMulInteger(const Tensor& a, const Tensor& b, const std::optional<Tensor>& aZeroPoint,
                       const std::optional<Tensor>& bZeroPoint);
Tensor opQLinearMatMul(const Tensor& a, const Tensor& aScale, const std::optional<Tensor>& aZeroPoint, const Tensor& b,
                       const Tensor& bScale, const std::optional<Tensor>& bZeroPoint, const Tensor& yScale,
                       const std::optional<Tensor>& yZeroPoint, QuantRange range);

struct QuantConvOptions {
    OptionalInts dilations;
    int64_t group = 1;
    OptionalInts pads;
    OptionalInts strides;
};

// [oH, oW] of a two-dimensional convolution with full attribute lists.
IntVector convOutSpatial(const Shape& x, const Shape& w, const IntVector& strides, const IntVector& pads,
                         const IntVector& dilations);
Tensor opConvInteger(const Tensor& x, const Tensor& w, const std::optional<Tensor>& xZeroPoint,
                     const std::optional<Tensor>& wZeroPoint, const QuantConvOptions& options);
Tensor opQLinearConv(const Tensor& x, const Tensor& xScale, const std::optional<Tensor>& xZeroPoint, const Tensor& w,
                     const Tensor& wScale, const std::optional<Tensor>& wZeroPoint, const Tensor& yScale,
                     const std::optional<Tensor>& yZeroPoint, const std::optional<Tensor>& bias,
                     const QuantConvOptions& options, QuantRange range);

// A [..., K] times the 4-bit block-quantised N x K matrix B; float32 [..., N].
Tensor opMatMulNBits(const Tensor& a, const Tensor& b, const Tensor& scales, const std::optional<Tensor>& zeroPoints,
                     int64_t k, int64_t n, int64_t blockSize, int64_t bits);

}  // namespace onnxi
