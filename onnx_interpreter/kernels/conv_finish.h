#pragma once

#include <cstdint>

#include "onnx_interpreter/kernels/scalar_chain.h"

namespace onnxi {

// What a convolution applies to each stretch of its output while the stretch is in the cache: the element-wise
// steps that followed it (if any), then a tensor of the output's shape that was added to it (a residual
// connection, if any). Each stretch gets the values the separate nodes would give.
class ConvFinish {
public:
    // `residual` is indexed as the output that starts at `out`.
    ConvFinish(const ScalarChain* chain, const float* residual, const float* out)
        : chain_(chain), residual_(residual), out_(out)
    {
    }

    // values: `count` values of the output holding their sums and bias.
    void apply(float* values, int64_t count) const;
    // values[i] + bias first (in the same pass as the steps), then as apply.
    void applyAfterAdding(float bias, float* values, int64_t count) const;

private:
    const ScalarChain* chain_;
    const float* residual_;
    const float* out_;
};

}  // namespace onnxi
