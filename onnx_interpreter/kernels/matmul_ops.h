#pragma once

#include <optional>
#include <string>
#include <vector>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

// `rowBias`, when given, is added to the product as Add would: a float32 row of the product's width to each
// stretch while it is cached, anything else afterwards with Add's broadcasting.
Tensor opMatMul(const Tensor& a, const Tensor& b, const Tensor* rowBias = nullptr);
Tensor opGemm(const Tensor& a, const Tensor& b, const std::optional<Tensor>& c, bool transA, bool transB,
              double alpha, double beta);
Tensor opEinsum(const std::string& equation, const std::vector<Tensor>& inputs);

}  // namespace onnxi
