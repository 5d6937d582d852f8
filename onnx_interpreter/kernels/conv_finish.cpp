#include "onnx_interpreter/kernels/conv_finish.h"

namespace onnxi {

namespace {

void addInto(float* values, const float* addend, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        values[i] += addend[i];
}

}  // namespace

void ConvFinish::apply(float* values, int64_t count) const
{
    if (chain_)
        chain_->apply(values, values, count);
    if (residual_)
        addInto(values, residual_ + (values - out_), count);
}

void ConvFinish::applyAfterAdding(float bias, float* values, int64_t count) const
{
    static const ScalarChain noSteps({}, {});
    (chain_ ? *chain_ : noSteps).applyAfterAdding(bias, values, count);
    if (residual_)
        addInto(values, residual_ + (values - out_), count);
}

}  // namespace onnxi
