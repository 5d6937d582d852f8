// libFuzzer target: kernels on random shapes, values and attributes; errors are fine, crashes are not.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "onnx_interpreter/kernels/activation_ops.h"
#include "onnx_interpreter/kernels/attention_ops.h"
#include "onnx_interpreter/kernels/binary_ops.h"
#include "onnx_interpreter/kernels/block_ops.h"
#include "onnx_interpreter/kernels/conv_ops.h"
#include "onnx_interpreter/kernels/conv_transpose_ops.h"
#include "onnx_interpreter/kernels/indexing_ops.h"
#include "onnx_interpreter/kernels/layout_ops.h"
#include "onnx_interpreter/kernels/matmul_ops.h"
#include "onnx_interpreter/kernels/pool_norm_ops.h"
#include "onnx_interpreter/kernels/quant_ops.h"
#include "onnx_interpreter/kernels/reduce_ops.h"
#include "onnx_interpreter/kernels/resample_ops.h"
#include "onnx_interpreter/kernels/rnn_ops.h"
#include "onnx_interpreter/kernels/selection_ops.h"
#include "onnx_interpreter/kernels/shape_ops.h"
#include "onnx_interpreter/kernels/stft_ops.h"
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
    std::optional<IntList> maybeInts() { return next() % 2 ? std::optional<IntList>(ints()) : std::nullopt; }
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

const char* const kPadModes[] = {"constant", "reflect", "edge", "wrap", "other"};
const char* const kAutoPads[] = {"NOTSET", "SAME_UPPER", "SAME_LOWER", "VALID"};
const char* const kCoordModes[] = {"half_pixel", "align_corners", "asymmetric", "pytorch_half_pixel"};
const char* const kNearestModes[] = {"floor", "ceil", "round_prefer_ceil", "round_prefer_floor"};
const char* const kGridModes[] = {"linear", "nearest", "bicubic"};
const char* const kGridPadding[] = {"zeros", "border", "reflection"};
const char* const kDirections[] = {"forward", "reverse", "bidirectional"};

std::optional<Tensor> maybe(Bytes& in, const Tensor& t) { return in.next() % 2 ? std::optional<Tensor>(t) : std::nullopt; }

std::optional<std::vector<double>> scalesOf(Bytes& in)
{
    if (in.next() % 4 == 0)
        return std::nullopt;
    std::vector<double> v(static_cast<size_t>(in.small(0, 4)));
    for (double& x : v)
        x = static_cast<double>(in.small(-2, 12)) / 4;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    const int which = in.next() % 60;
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
        case 24: opPad(a, in.ints(), in.maybeInts(), kPadModes[in.next() % 5], 1.5); break;
        case 25: opFlatten(a, axis); break;
        case 26: opTopK(a, in.small(-1, 4), axis, in.next() % 2); break;
        case 27: opArgMinMax(a, axis, in.next() % 2, in.next() % 2, in.next() % 2); break;
        case 28: opNonMaxSuppression(a, b, in.next() % 2, in.small(-1, 3), std::nullopt, 0.5); break;
        case 29: opReduceMinMax(a, in.maybeInts(), in.next() % 2, in.next() % 2); break;
        case 30: opReduceProd(a, in.maybeInts(), in.next() % 2); break;
        case 31: opScatterND(a, b, c); break;
        case 32: opGatherElements(a, b, axis); break;
        case 33: opTile(a, in.ints()); break;
        case 34: opTrilu(a, in.small(-3, 3), in.next() % 2); break;
        case 35: opNonZero(a); break;
        case 36: opCumSum(a, axis, in.next() % 2, in.next() % 2); break;
        case 37:
            opConv(a, b, std::nullopt, kAutoPads[in.next() % 4], in.maybeInts(), in.small(0, 3), in.maybeInts(),
                   in.maybeInts());
            break;
        case 38:
            opConvTranspose(a, b, std::nullopt, in.maybeInts(), in.small(0, 3), in.maybeInts(), in.maybeInts(),
                            in.maybeInts(), in.maybeInts());
            break;
        case 39: {
            PoolOptions o;
            o.kernel = in.ints();
            o.autoPad = kAutoPads[in.next() % 4];
            o.ceilMode = in.next() % 2;
            o.pads = in.maybeInts();
            o.strides = in.maybeInts();
            o.dilations = in.maybeInts();
            o.countIncludePad = in.next() % 2;
            in.next() % 2 ? opMaxPool(a, o) : opAveragePool(a, o);
            break;
        }
        case 40: opGlobalPool(a, in.next() % 2); break;
        case 41: opGroupNormalization(a, b, c, in.small(0, 4), 1e-5); break;
        case 42: opBatchNormalization(a, b, c, b, c, 1e-5); break;
        case 43: opPRelu(a, b); break;
        case 44: opRound(a); break;
        case 45:
            opResize(a, kCoordModes[in.next() % 4], in.next() % 2 ? "nearest" : "linear", kNearestModes[in.next() % 4],
                     scalesOf(in), in.next() % 2 ? in.maybeInts() : std::nullopt);
            break;
        case 46: {
            RoiAlignOptions o;
            o.halfPixel = in.next() % 2;
            o.max = in.next() % 2;
            o.outputHeight = in.small(0, 3);
            o.outputWidth = in.small(0, 3);
            o.samplingRatio = in.small(0, 3);
            o.spatialScale = static_cast<double>(in.small(0, 8)) / 4;
            opRoiAlign(a, b, c, o);
            break;
        }
        case 47: opGridSample(a, b, in.next() % 2, kGridModes[in.next() % 3], kGridPadding[in.next() % 3]); break;
        case 48: {
            std::optional<int64_t> length;
            if (in.next() % 2)
                length = in.small(-1, 5);
            opSTFT(a, in.small(-1, 3), maybe(in, b), length, in.next() % 2);
            break;
        }
        case 49: opQuantizeLinear(a, b, maybe(in, c), axis, QuantRange::forSigned(in.next() % 2)); break;
        case 50: opDequantizeLinear(a, b, maybe(in, c), axis); break;
        case 51: opDynamicQuantizeLinear(a); break;
        case 52: opMatMulInteger(a, b, maybe(in, c), maybe(in, c)); break;
        case 53: {
            QuantConvOptions o{in.maybeInts(), in.small(0, 3), in.maybeInts(), in.maybeInts()};
            in.next() % 2 ? opConvInteger(a, b, maybe(in, c), maybe(in, c), o)
                          : opQLinearConv(a, c, maybe(in, c), b, c, maybe(in, c), c, maybe(in, c), maybe(in, c), o,
                                          QuantRange::forSigned(in.next() % 2));
            break;
        }
        case 54:
            opQLinearMatMul(a, c, maybe(in, c), b, c, maybe(in, c), c, maybe(in, c), QuantRange::forSigned(false));
            break;
        case 55:
            opMatMulNBits(a, b, c, maybe(in, c), in.small(-1, 8), in.small(-1, 4), in.small(-1, 8), in.next() % 2 ? 4 : 8);
            break;
        case 56:
        case 57:
        case 58: {
            RecurrentInputs r{a, b, c, maybe(in, c), maybe(in, in.tensor()), maybe(in, c), maybe(in, c), maybe(in, c)};
            RecurrentOptions o;
            o.hiddenSize = in.small(0, 3);
            o.direction = kDirections[in.next() % 3];
            o.linearBeforeReset = in.next() % 2;
            which == 56 ? opRNN(r, o) : which == 57 ? opGRU(r, o) : opLSTM(r, o);
            break;
        }
        case 59: {
            ConvScratch band;
            band.bandStart = in.small(-1, 4);
            band.bandEnd = in.small(-1, 5);
            opConv(a, b, std::nullopt, "NOTSET", in.maybeInts(), in.small(0, 3), in.maybeInts(), in.maybeInts(), band);
            break;
        }
        }
    } catch (const Error&) {
    }
    return 0;
}
