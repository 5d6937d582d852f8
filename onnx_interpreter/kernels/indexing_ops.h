#pragma once

#include <vector>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

// Float32 inputs give float32 results; any other element type gives int64.
// Writes update blocks into a copy of data; later index tuples win.
Tensor opScatterND(const Tensor& data, const Tensor& indices, const Tensor& updates);
Tensor opGatherElements(const Tensor& data, const Tensor& indices, int64_t axis);
Tensor opTile(const Tensor& x, const std::vector<int64_t>& repeats);
// Keeps the upper (or lower) triangle of each matrix of the last two dims, offset by k diagonals.
Tensor opTrilu(const Tensor& x, int64_t k, bool upper);
// int64 [max(rank, 1), count]: the coordinates of the non-zero elements in flat order (NaN counts).
Tensor opNonZero(const Tensor& x);
Tensor opCumSum(const Tensor& x, int64_t axis, bool exclusive, bool reverse);

}  // namespace onnxi
