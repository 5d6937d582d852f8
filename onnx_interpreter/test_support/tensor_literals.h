#pragma once

// Short tensor literals and a flat read-back for kernel tests.

#include <vector>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi::tensor_literals {

inline Tensor F(std::vector<float> v, Shape s) { return Tensor::fromFloat(FloatBuffer(std::move(v)), std::move(s)); }
inline Tensor F(std::vector<float> v) { const auto n = static_cast<int64_t>(v.size()); return F(std::move(v), {n}); }
inline Tensor I(std::vector<int64_t> v, Shape s) { return Tensor::fromInt64(Int64Buffer(std::move(v)), std::move(s)); }
inline Tensor I(std::vector<int64_t> v) { const auto n = static_cast<int64_t>(v.size()); return I(std::move(v), {n}); }

inline std::vector<double> values(const Tensor& t)
{
    std::vector<double> v;
    for (int64_t i = 0; i < t.length(); ++i)
        v.push_back(t.getD(i));
    return v;
}

}  // namespace onnxi::tensor_literals
