#pragma once

#include <optional>
#include <vector>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

Tensor opFusedSDPA(const Tensor& q, const Tensor& k, const Tensor& v, const Tensor& mask, double scale);
Tensor opMultiHeadAttention(const Tensor& query, const Tensor& key, const Tensor& value,
                            const std::optional<Tensor>& bias, int64_t numHeads, std::optional<double> scale);
std::vector<Tensor> opGroupQueryAttention(const Tensor& query, const Tensor& key, const Tensor& value,
                                          const std::optional<Tensor>& bias, const std::optional<Tensor>& cosCache,
                                          const std::optional<Tensor>& sinCache, bool doRotary, bool interleaved,
                                          int64_t numHeads, int64_t kvNumHeads, const std::optional<Tensor>& pastKey,
                                          const std::optional<Tensor>& pastValue, std::optional<double> scale,
                                          double softcap, int64_t localWindowSize);
Tensor opRotaryEmbedding(const Tensor& input, const Tensor& positionIds, const Tensor& cosCache,
                         const Tensor& sinCache, bool interleaved, int64_t numHeads, int64_t rotaryEmbeddingDim = 0);

}  // namespace onnxi
