// libFuzzer target: kernels on random shapes, values and attributes; errors are fine, crashes are not.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "onnx_interpreter/kernels/attention_ops.h"
#include "onnx_interpreter/kernels/binary_ops.h"
#include "onnx_interpreter/kernels/block_ops.h"
#include "onnx_interpreter/kernels/matmul_ops.h"
#include "onnx_interpreter/kernels/reduce_ops.h"
#include "onnx_interpreter/kernels/shape_ops.h"
#include "onnx_interpreter/kernels/unary_ops.h"

using namespace onnxi;

namespace {

class Bytes {
public:
    Bytes(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    uint8_t next() { return i_ < n_ ? d_[i_++] : 0; }
    int64_t small(int64_t lo, int64_t hi) { return lo + next() % (hi - lo + 1); }
    Tensor tensor()
    {
        Shape s(static_cast<size_t>(small(0, 4)));
        for (int64_t& d : s)
            d = small(0, 4);
        const int64_t n = shapeProduct(s);
        if (next() % 2) {
            FloatBuffer b(n);
            for (float& x : b)
                x = static_cast<float>(static_cast<int8_t>(next())) / 8;
            return Tensor::fromFloat(b, s);
        }
        Int64Buffer b(n);
        for (int64_t& x : b)
            x = static_cast<int8_t>(next());
        return Tensor::fromInt64(b, s);
    }
    IntList ints()
    {
        IntList v(static_cast<size_t>(small(0, 4)));
        for (int64_t& x : v)
            x = small(-5, 5);
        return v;
    }

private:
    const uint8_t* d_;
    size_t n_;
    size_t i_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    const int which = in.next() % 24;
    const Tensor a = in.tensor(), b = in.tensor(), c = in.tensor();
    const int64_t axis = in.small(-5, 5);
    try {
        switch (which) {
        case 0: opAdd(a, b); break;
        case 1: opDiv(a, b); break;
        case 2: opMod(a, b, in.next() % 2); break;
        case 3: opPow(a, b); break;
        case 4: opWhere(a, b, c); break;
        case 5: opLess(a, b); break;
        case 6: opReduceMean(a, in.ints(), in.next() % 2); break;
        case 7: opSoftmax(a, axis); break;
        case 8: opLayerNormalization(a, b, c, axis, 1e-5); break;
        case 9: opSlice(a, in.ints(), in.ints(), in.ints(), in.ints()); break;
        case 10: opSplit(a, axis, in.small(0, 4), std::nullopt); break;
        case 11: opGather(a, b, axis); break;
        case 12: opGatherND(a, b); break;
        case 13: opConcat({a, b}, axis); break;
        case 14: opExpand(a, b); break;
        case 15: opUnsqueeze(a, in.ints()); break;
        case 16: opSqueeze(a, in.ints()); break;
        case 17: opReshape(a, b); break;
        case 18: opMatMul(a, b); break;
        case 19: opEinsum(in.next() % 2 ? "ij,jk->ik" : "ii->i", {a, b}); break;
        case 20: opFusedSDPA(a, b, c, in.tensor(), 0.5); break;
        case 21: opMultiHeadAttention(a, b, c, std::nullopt, in.small(0, 3), std::nullopt); break;
        case 22: opRotaryEmbedding(a, b, c, c, in.next() % 2, in.small(0, 3)); break;
        case 23: opRMSNorm(a, b, axis, 1e-5); break;
        }
    } catch (const Error&) {
    }
    return 0;
}
