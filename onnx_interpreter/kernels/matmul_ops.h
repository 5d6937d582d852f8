#pragma once

#include <optional>
#include <string>
#include <vector>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

Tensor opMatMul(const Tensor& a, const Tensor& b);
Tensor opGemm(const Tensor& a, const Tensor& b, const std::optional<Tensor>& c, bool transA, bool transB,
              double alpha, double beta);
Tensor opEinsum(const std::string& equation, const std::vector<Tensor>& inputs);

}  // namespace onnxi
