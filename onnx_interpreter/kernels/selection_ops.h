#pragma once

#include <optional>
#include <vector>

#include "onnx_interpreter/kernels/reduce_ops.h"
#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

// The k largest (or smallest) elements along axis, sorted, equal values by lower index: [values, indices].
std::vector<Tensor> opTopK(const Tensor& x, int64_t k, int64_t axis, bool largest);
Tensor opArgMinMax(const Tensor& x, int64_t axis, bool keepdims, bool max, bool selectLastIndex);
// Boxes [batches, boxes, 4], scores [batches, classes, boxes]; int64 [n, 3] of (batch, class, box).
Tensor opNonMaxSuppression(const Tensor& boxes, const Tensor& scores, bool centerPointBox, int64_t maxPerClass,
                           std::optional<double> scoreThreshold, double iouThreshold);
// Absent axes reduce every axis; an empty list reduces none.
Tensor opReduceMinMax(const Tensor& x, const Axes& axes, bool keepdims, bool max);
Tensor opReduceProd(const Tensor& x, const Axes& axes, bool keepdims);

}  // namespace onnxi
