#include "onnx_interpreter/kernels/scalar_chain.h"

#include <algorithm>
#include <string>

#include "onnx_interpreter/kernels/elementwise_core.h"
#include "onnx_interpreter/pool/parallel_for.h"

namespace onnxi {

namespace {

struct Op {
    ChainStep step;
    float a = 0, b = 0, c = 0;
};

inline float clamp(float v, float lo, float hi)
{
    const float up = v > hi ? hi : v;
    return v < lo ? lo : up;
}

// One step from src to dst (the same block after the first step); the switch stays outside the loops so that
// each loop vectorises.
void apply(const Op& op, const float* src, float* dst, int64_t count)
{
    const float a = op.a, b = op.b, c = op.c;
    switch (op.step) {
    case ChainStep::add: for (int64_t i = 0; i < count; ++i) dst[i] = src[i] + a; break;
    case ChainStep::mul: for (int64_t i = 0; i < count; ++i) dst[i] = src[i] * a; break;
    case ChainStep::sub: for (int64_t i = 0; i < count; ++i) dst[i] = src[i] - a; break;
    case ChainStep::subFrom: for (int64_t i = 0; i < count; ++i) dst[i] = a - src[i]; break;
    case ChainStep::div: for (int64_t i = 0; i < count; ++i) dst[i] = src[i] / a; break;
    case ChainStep::divInto: for (int64_t i = 0; i < count; ++i) dst[i] = a / src[i]; break;
    case ChainStep::clip: for (int64_t i = 0; i < count; ++i) dst[i] = clamp(src[i], a, b); break;
    case ChainStep::mulClipAdd:
        for (int64_t i = 0; i < count; ++i)
            dst[i] = src[i] * clamp(src[i] + a, b, c);
        break;
    }
}

// Elements per block: the block runs step by step, so each step is one vectorisable loop over values that stay
// in the L1 cache.
constexpr int64_t kBlock = 1024;

}  // namespace

int stepArity(ChainStep step)
{
    switch (step) {
    case ChainStep::clip: return 2;
    case ChainStep::mulClipAdd: return 3;
    default: return 1;
    }
}

Tensor opScalarChain(const Tensor& x, const std::vector<int64_t>& steps, const std::vector<double>& constants)
{
    if (!x.isFloat())
        throw ArgumentError("Scalar chain needs a float32 input, got " + x.toString());
    std::vector<Op> ops;
    size_t next = 0;
    for (int64_t s : steps) {
        if (s < 0 || s > static_cast<int64_t>(ChainStep::mulClipAdd))
            throw ArgumentError("Scalar chain: unknown step " + std::to_string(s));
        Op op{static_cast<ChainStep>(s)};
        float* slots[3] = {&op.a, &op.b, &op.c};
        for (int i = 0; i < stepArity(op.step); ++i, ++next) {
            if (next >= constants.size())
                throw ArgumentError("Scalar chain: " + std::to_string(constants.size()) + " constants for "
                                    + std::to_string(steps.size()) + " steps");
            *slots[i] = static_cast<float>(constants[next]);
        }
        ops.push_back(op);
    }
    const int64_t n = x.length();
    FloatBuffer out = FloatBuffer::uninitialized(n);
    const float* in = x.floatData.data();
    float* dst = out.data();
    parallelFor((n + kBlock - 1) / kBlock, kMinParallelElements / kBlock, [&](int64_t from, int64_t to) {
        for (int64_t b = from; b < to; ++b) {
            const int64_t begin = b * kBlock, end = std::min(n, begin + kBlock);
            if (ops.empty())
                std::copy(in + begin, in + end, dst + begin);
            for (size_t k = 0; k < ops.size(); ++k)
                apply(ops[k], (k == 0 ? in : dst) + begin, dst + begin, end - begin);
        }
    });
    return Tensor::fromFloat(out, x.shape);
}

}  // namespace onnxi
