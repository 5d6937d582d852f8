#pragma once

#include <cstdint>
#include <vector>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

// One step of a fused run of element-wise nodes with float32 scalar constants, applied to the running value v.
enum class ChainStep : int64_t {
    add,         // v + a
    mul,         // v * a
    sub,         // v - a
    subFrom,     // a - v
    div,         // v / a
    divInto,     // a / v
    clip,        // v clipped to [a, b] (NaN stays NaN)
    mulClipAdd,  // v * clip(v + a, b, c): the hard-swish shape
    gelu,        // the erf form of Gelu, as opGelu computes it on float32
};

// Number of constants a step reads.
int stepArity(ChainStep step);

// The steps in order, in single precision. Each step rounds as its own node would, so the result equals
// running the nodes one by one.
class ScalarChain {
public:
    struct Op {
        ChainStep step;
        float a = 0, b = 0, c = 0;
    };

    // Fails on an unknown step or too few constants.
    ScalarChain(const std::vector<int64_t>& steps, const std::vector<double>& constants);

    bool empty() const { return ops_.empty(); }
    // dst[i] = the chain of src[i] for `count` values; dst may be src. Best on runs that fit the L1 cache, such
    // as the row a convolution has just written.
    void apply(const float* src, float* dst, int64_t count) const;
    // values[i] + bias, then the chain, in place and in the same pass (a convolution's bias and the steps after
    // it); an empty chain only adds.
    void applyAfterAdding(float bias, float* values, int64_t count) const;

private:
    std::vector<Op> ops_;
};

// The chain over a float32 tensor, in one pass over the data.
Tensor opScalarChain(const Tensor& x, const ScalarChain& chain);

}  // namespace onnxi
