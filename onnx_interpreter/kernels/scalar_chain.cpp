#include "onnx_interpreter/kernels/scalar_chain.h"

#include <algorithm>
#include <string>

#include "onnx_interpreter/kernels/block_ops.h"
#include "onnx_interpreter/kernels/elementwise_core.h"
#include "onnx_interpreter/kernels/vector_builds.h"
#include "onnx_interpreter/pool/parallel_for.h"


namespace onnxi {

namespace {

using Op = ScalarChain::Op;

inline float clamp(float v, float lo, float hi)
{
    const float up = v > hi ? hi : v;
    return v < lo ? lo : up;
}

// Elements per block: the block runs step by step, so each step is one vectorisable loop over values that stay
// in the L1 cache.
constexpr int64_t kBlock = 1024;

// One step in place over `count` values; the switch stays outside the loops so that each loop vectorises.
inline __attribute__((always_inline)) void step(const Op& op, float* v, int64_t count)
{
    const float a = op.a, b = op.b, c = op.c;
    switch (op.step) {
    case ChainStep::add: for (int64_t i = 0; i < count; ++i) v[i] = v[i] + a; break;
    case ChainStep::mul: for (int64_t i = 0; i < count; ++i) v[i] = v[i] * a; break;
    case ChainStep::sub: for (int64_t i = 0; i < count; ++i) v[i] = v[i] - a; break;
    case ChainStep::subFrom: for (int64_t i = 0; i < count; ++i) v[i] = a - v[i]; break;
    case ChainStep::div: for (int64_t i = 0; i < count; ++i) v[i] = v[i] / a; break;
    case ChainStep::divInto: for (int64_t i = 0; i < count; ++i) v[i] = a / v[i]; break;
    case ChainStep::clip: for (int64_t i = 0; i < count; ++i) v[i] = clamp(v[i], a, b); break;
    case ChainStep::mulClipAdd:
        for (int64_t i = 0; i < count; ++i)
            v[i] = v[i] * clamp(v[i] + a, b, c);
        break;
    case ChainStep::gelu: geluValues(v, v, count); break;
    }
}

// `first`, when given, is a step that runs before the chain's own.
inline __attribute__((always_inline)) void chainBody(const Op* first, const Op* ops, size_t n, const float* src,
                                                     float* dst, int64_t count)
{
    for (int64_t begin = 0; begin < count; begin += kBlock) {
        const int64_t len = std::min(kBlock, count - begin);
        if (src != dst)
            std::copy_n(src + begin, len, dst + begin);
        if (first)
            step(*first, dst + begin, len);
        for (size_t k = 0; k < n; ++k)
            step(ops[k], dst + begin, len);
    }
}

__attribute__((target("avx512f"))) void chainAvx512(const Op* first, const Op* ops, size_t n, const float* src,
                                                     float* dst, int64_t count)
{
    chainBody(first, ops, n, src, dst, count);
}

__attribute__((target("avx2"))) void chainAvx2(const Op* first, const Op* ops, size_t n, const float* src,
                                               float* dst, int64_t count)
{
    chainBody(first, ops, n, src, dst, count);
}

void chainBaseline(const Op* first, const Op* ops, size_t n, const float* src, float* dst, int64_t count)
{
    chainBody(first, ops, n, src, dst, count);
}

using ChainFn = void (*)(const Op*, const Op*, size_t, const float*, float*, int64_t);

void runChain(const Op* first, const Op* ops, size_t n, const float* src, float* dst, int64_t count)
{
    static const ChainFn chain = widestBuild<ChainFn>(chainAvx512, chainAvx2, chainBaseline);
    chain(first, ops, n, src, dst, count);
}

}  // namespace

int stepArity(ChainStep step)
{
    switch (step) {
    case ChainStep::clip: return 2;
    case ChainStep::mulClipAdd: return 3;
    case ChainStep::gelu: return 0;
    default: return 1;
    }
}

ScalarChain::ScalarChain(const std::vector<int64_t>& steps, const std::vector<double>& constants)
{
    size_t next = 0;
    for (int64_t s : steps) {
        if (s < 0 || s > static_cast<int64_t>(ChainStep::gelu))
            throw ArgumentError("Scalar chain: unknown step " + std::to_string(s));
        Op op{static_cast<ChainStep>(s)};
        float* slots[3] = {&op.a, &op.b, &op.c};
        for (int i = 0; i < stepArity(op.step); ++i, ++next) {
            if (next >= constants.size())
                throw ArgumentError("Scalar chain: " + std::to_string(constants.size()) + " constants for "
                                    + std::to_string(steps.size()) + " steps");
            *slots[i] = static_cast<float>(constants[next]);
        }
        ops_.push_back(op);
    }
}

void ScalarChain::apply(const float* src, float* dst, int64_t count) const
{
    runChain(nullptr, ops_.data(), ops_.size(), src, dst, count);
}

void ScalarChain::applyAfterAdding(float bias, float* values, int64_t count) const
{
    const Op add{ChainStep::add, bias};
    runChain(&add, ops_.data(), ops_.size(), values, values, count);
}

Tensor opScalarChain(const Tensor& x, const ScalarChain& chain)
{
    if (!x.isFloat())
        throw ArgumentError("Scalar chain needs a float32 input, got " + x.toString());
    const int64_t n = x.length();
    FloatBuffer out = FloatBuffer::uninitialized(n);
    const float* in = x.floatData.data();
    float* dst = out.data();
    parallelFor((n + kBlock - 1) / kBlock, kMinParallelElements / kBlock, [&](int64_t from, int64_t to) {
        const int64_t begin = from * kBlock, end = std::min(n, to * kBlock);
        chain.apply(in + begin, dst + begin, end - begin);
    });
    return Tensor::fromFloat(out, x.shape);
}

}  // namespace onnxi
