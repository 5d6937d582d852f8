#pragma once

#include <optional>
#include <vector>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

using IntList = std::vector<int64_t>;

Tensor opSlice(const Tensor& data, const IntList& starts, const IntList& ends, const std::optional<IntList>& axes,
               const std::optional<IntList>& steps);
std::vector<Tensor> opSplit(const Tensor& x, int64_t axis, int64_t count, const std::optional<IntList>& sizes);
Tensor opGather(const Tensor& data, const Tensor& indices, int64_t axis);
Tensor opGatherND(const Tensor& data, const Tensor& indices);
Tensor opConcat(const std::vector<Tensor>& inputs, int64_t axis);
Tensor opExpand(const Tensor& x, const Tensor& shape);
Tensor opUnsqueeze(const Tensor& x, const IntList& axes);
Tensor opSqueeze(const Tensor& x, const std::optional<IntList>& axes);
Tensor opReshape(const Tensor& x, const Tensor& shape);
Tensor opShape(const Tensor& x, std::optional<int64_t> end, std::optional<int64_t> start);
Tensor opRange(const Tensor& start, const Tensor& limit, const Tensor& delta);
Tensor opConstantOfShape(const Tensor& shape, const std::optional<Tensor>& value);
Tensor opRandomUniform(const IntList& shape, std::optional<int64_t> seed, double low, double high);
Tensor opTranspose(const Tensor& x, const IntList& perm);

}  // namespace onnxi
