#include "onnx_interpreter/dispatch/op_dispatch.h"

#include <algorithm>
#include <unordered_map>

#include "onnx_interpreter/dispatch/kernel_adapters.h"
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
#include "onnx_interpreter/kernels/reduce_ops.h"
#include "onnx_interpreter/kernels/scalar_chain.h"
#include "onnx_interpreter/kernels/selection_ops.h"
#include "onnx_interpreter/kernels/shape_ops.h"
#include "onnx_interpreter/kernels/unary_ops.h"

namespace onnxi {

const Tensor& DispatchCall::need(size_t i) const
{
    if (i >= inputs.size())
        throw ArgumentError("Input index " + std::to_string(i) + " out of range: the node names "
                            + std::to_string(inputs.size()) + " inputs");
    if (!inputs[i])
        throw ArgumentError("Required input " + std::to_string(i) + " (\"" + node.input[i] + "\") has no value");
    return *inputs[i];
}

std::optional<std::vector<int64_t>> DispatchCall::ints(size_t i) const
{
    if (!has(i))
        return std::nullopt;
    const Int64Buffer v = inputs[i]->asIntList();
    return std::vector<int64_t>(v.begin(), v.end());
}

std::vector<Tensor> DispatchCall::all() const
{
    std::vector<Tensor> out;
    for (size_t i = 0; i < inputs.size(); ++i)
        out.push_back(need(i));
    return out;
}

int64_t DispatchCall::requiredInt(const char* name) const
{
    if (auto v = attrs.getInt(name))
        return *v;
    throw ArgumentError(std::string("Required attribute \"") + name + "\" is absent");
}

double DispatchCall::requiredFloat(const char* name) const
{
    if (auto v = attrs.getFloat(name))
        return *v;
    throw ArgumentError(std::string("Required attribute \"") + name + "\" is absent");
}

namespace {

using R = std::vector<Tensor>;

R one(Tensor t) { return {std::move(t)}; }

template <Tensor (*F)(const Tensor&)>
R unary(DispatchCall& c)
{
    return one(F(c.need(0)));
}

template <Tensor (*F)(const Tensor&, const Tensor&)>
R binary(DispatchCall& c)
{
    return one(F(c.need(0), c.need(1)));
}

template <Tensor (*F)(const Tensor&, const Axes&, bool)>
R reduce(DispatchCall& c)
{
    Axes axes = c.has(1) ? c.ints(1) : c.attrs.getInts("axes");
    if (axes && axes->empty() && c.attrs.intOr("noop_with_empty_axes", 0) == 0)
        axes.reset();  // an empty list with the no-op flag unset means every axis
    return one(F(c.need(0), axes, c.attrs.intOr("keepdims", 1) != 0));
}

R sliceLastSeq(DispatchCall& c)
{
    const Tensor& x = c.need(0);
    if (x.rank() < 2 || x.shape[x.rank() - 2] <= 1)
        return one(x);
    const int64_t T = x.shape[x.rank() - 2], D = x.shape.back();
    Shape shape = x.shape;
    shape[shape.size() - 2] = 1;
    const int64_t outer = x.length() / (T * D);
    FloatBuffer out(outer * D);
    for (int64_t o = 0; o < outer; ++o)
        for (int64_t d = 0; d < D; ++d)
            out[o * D + d] = static_cast<float>(x.getD((o * T + T - 1) * D + d));
    return one(Tensor::fromFloat(out, shape));
}

R skipSimplifiedLayerNorm(DispatchCall& c)
{
    const Tensor sum = opAdd(c.need(0), c.need(1));
    Tensor y = opRMSNorm(sum, c.need(2), -1, c.attrs.floatOr("epsilon", 1e-5));
    if (c.has(3))
        y = opAdd(y, *c.opt(3));
    R out{y};
    const size_t names = c.node.output.size();
    if (names >= 2)
        out.push_back(Tensor::scalarFloat(0));
    if (names >= 3)
        out.push_back(Tensor::scalarFloat(0));
    if (names >= 4)
        out.push_back(sum);
    return out;
}

R clip(DispatchCall& c)
{
    auto bound = [&](size_t i, const char* name) -> std::optional<Tensor> {
        if (c.has(i))
            return c.opt(i);
        if (auto v = c.attrs.getFloat(name))
            return Tensor::scalarFloat(*v);
        return std::nullopt;
    };
    return one(opClip(c.need(0), bound(1, "min"), bound(2, "max")));
}

R gemm(DispatchCall& c)
{
    Tensor b = c.need(1);
    bool transB = c.attrs.intOr("transB", 0) != 0;
    const std::string& bName = c.node.input[1];
    if (transB && c.executor.initializers().count(bName) && !c.executor.isOverridable(bName)) {
        b = c.executor.transposedWeight(bName, b);
        transB = false;
    }
    return one(opGemm(c.need(0), b, c.opt(2), c.attrs.intOr("transA", 0) != 0, transB, c.attrs.floatOr("alpha", 1.0),
                      c.attrs.floatOr("beta", 1.0)));
}

R slice(DispatchCall& c)
{
    if (c.inputs.size() == 1) {
        auto starts = c.attrs.getInts("starts"), ends = c.attrs.getInts("ends");
        if (!starts || !ends)
            throw ArgumentError("Slice needs the starts and ends attributes");
        return one(opSlice(c.need(0), *starts, *ends, c.attrs.getInts("axes"), std::nullopt));
    }
    c.need(1);
    c.need(2);
    return one(opSlice(c.need(0), *c.ints(1), *c.ints(2), c.ints(3), c.ints(4)));
}

R dropout(DispatchCall& c)
{
    const Tensor& x = c.need(0);
    if (c.node.output.size() >= 2 && !c.node.output[1].empty()) {
        Int64Buffer ones(x.length());
        std::fill(ones.begin(), ones.end(), 1);
        return {x, Tensor::fromInt64(ones, x.shape)};
    }
    return {x};
}

Tensor reduceMax(const Tensor& x, const Axes& axes, bool keepdims) { return opReduceMinMax(x, axes, keepdims, true); }
Tensor reduceMin(const Tensor& x, const Axes& axes, bool keepdims) { return opReduceMinMax(x, axes, keepdims, false); }

template <bool Max>
R argMinMax(DispatchCall& c)
{
    return one(opArgMinMax(c.need(0), c.attrs.intOr("axis", 0), c.attrs.intOr("keepdims", 1) != 0, Max,
                           c.attrs.intOr("select_last_index", 0) != 0));
}

// The first element of an optional scalar input.
std::optional<double> firstValue(DispatchCall& c, size_t i)
{
    if (!c.has(i) || c.opt(i)->length() == 0)
        return std::nullopt;
    return c.opt(i)->getD(0);
}

R topK(DispatchCall& c)
{
    const Tensor& k = c.need(1);
    if (k.length() == 0)
        throw ArgumentError("TopK: input K holds no value");
    return opTopK(c.need(0), k.getI(0), c.attrs.intOr("axis", -1), c.attrs.intOr("largest", 1) != 0);
}

R nonMaxSuppression(DispatchCall& c)
{
    const std::optional<double> maxBoxes = firstValue(c, 2);
    return one(opNonMaxSuppression(c.need(0), c.need(1), c.attrs.intOr("center_point_box", 0) != 0,
                                   maxBoxes ? Tensor::floatToInt(*maxBoxes) : 0, firstValue(c, 4),
                                   firstValue(c, 3).value_or(0.0)));
}

R scatterND(DispatchCall& c)
{
    if (c.attrs.stringOr("reduction", "none") != "none")
        throw UnsupportedError("ScatterND: only reduction=none supported");
    return one(opScatterND(c.need(0), c.need(1), c.need(2)));
}

R cumSum(DispatchCall& c)
{
    const Tensor& axis = c.need(1);
    if (axis.length() == 0)
        throw ArgumentError("CumSum: input axis holds no value");
    return one(opCumSum(c.need(0), axis.getI(0), c.attrs.intOr("exclusive", 0) != 0,
                        c.attrs.intOr("reverse", 0) != 0));
}

R trilu(DispatchCall& c)
{
    const std::optional<double> k = firstValue(c, 1);
    return one(opTrilu(c.need(0), k ? Tensor::floatToInt(*k) : 0, c.attrs.intOr("upper", 1) != 0));
}

ScalarChain scalarChainOf(DispatchCall& c)
{
    return ScalarChain(c.attrs.getInts("steps").value_or(IntVector{}),
                       c.attrs.getFloats("values").value_or(std::vector<double>{}));
}

// False for the paths that never read a column matrix: depthwise, the 1 x 1 shortcut and a Winograd plan the
// kernel is sure to take (explicit pads of 1 are used as given). Their workspace would be dead memory the size
// of a column matrix, hundreds of megabytes on a large image.
bool needsColumnMatrix(const Tensor& x, const Tensor& w, int64_t group, const std::string& autoPad,
                       const OptionalInts& pads, const OptionalInts& strides, const ConvScratch& scratch)
{
    if (group >= 1 && w.shape[1] == 1 && w.shape[0] / group == 1)
        return false;
    const bool explicitPads = autoPad != "SAME_UPPER" && autoPad != "SAME_LOWER" && autoPad != "VALID";
    if (scratch.winogradPlan && explicitPads && x.rank() == 4)
        return false;
    const auto allEqual = [](const OptionalInts& v, int64_t e) {
        return !v || std::all_of(v->begin(), v->end(), [e](int64_t s) { return s == e; });
    };
    const bool unitKernel = std::all_of(w.shape.begin() + 2, w.shape.end(), [](int64_t k) { return k == 1; });
    return !(unitKernel && allEqual(strides, 1) && (!explicitPads || allEqual(pads, 0)));
}

R conv(DispatchCall& c)
{
    const Tensor& x = c.need(0);
    const Tensor& w = c.need(1);
    const std::string autoPad = c.attrs.stringOr("auto_pad", "NOTSET");
    const auto dilations = c.attrs.getInts("dilations"), pads = c.attrs.getInts("pads"),
               strides = c.attrs.getInts("strides");
    const int64_t group = c.attrs.intOr("group", 1);
    ConvScratch scratch;
    const std::string& weightName = c.node.input[1];
    const bool constantWeight = c.executor.initializers().count(weightName) && !c.executor.isOverridable(weightName);
    if (x.rank() == 4 && constantWeight && winogradAttributes(w, group, strides, dilations, pads))
        scratch.winogradPlan = &c.executor.winogradPlan(c.node, w);
    // The kernel checks the rest (unit strides, no pads); it keeps the transpose for a one-pixel input only.
    Tensor transposed;
    if (x.rank() == 4 && constantWeight && group == 1 && w.isFloat() && w.rank() == 4 && w.shape[2] == 1
        && w.shape[3] == 1 && x.shape[2] * x.shape[3] == 1) {
        Tensor matrix = w;
        matrix.shape = {w.shape[0], w.shape[1]};
        transposed = c.executor.transposedWeight("conv:" + weightName, matrix);
        scratch.transposedPointWeight = &transposed;
    }
    if ((x.rank() == 3 || x.rank() == 4) && w.rank() == x.rank() && needsColumnMatrix(x, w, group, autoPad, pads,
                                                                                       strides, scratch)) {
        const Shape in(x.shape.begin() + 2, x.shape.end()), kernel(w.shape.begin() + 2, w.shape.end());
        const Shape out = convOutputSpatial(in, kernel, strides, pads, dilations, autoPad);
        const int64_t k = w.shape[1] * shapeProduct(kernel);
        scratch.workspace = &c.executor.convWorkspace(c.node, convColumnFloats(k, shapeProduct(out)));
    }
    // A fused Conv: with the element-wise steps that followed it, and the residual added after them.
    const ScalarChain chain = scalarChainOf(c);
    const Tensor* residual = c.node.opType == "_FusedConvAdd" ? &c.need(3) : nullptr;
    return one(opConv(x, w, c.opt(2), autoPad, dilations, group, pads, strides, scratch,
                      chain.empty() ? nullptr : &chain, residual));
}

// The product's operand of the sum's shape first: the other is the gate.
R mulAdd(DispatchCall& c)
{
    const Tensor& r = c.need(2);
    const bool gateFirst = c.need(0).shape != r.shape && c.need(1).shape == r.shape;
    return one(opMulAdd(c.need(gateFirst ? 1 : 0), c.need(gateFirst ? 0 : 1), r));
}

R matMul(DispatchCall& c)
{
    return one(opMatMul(c.need(0), c.need(1)));
}

R matMulAdd(DispatchCall& c)
{
    return one(opMatMul(c.need(0), c.need(1), &c.need(2)));
}

// Fails when the node asks for an output past the first, which these kernels do not produce.
void onlyFirstOutput(DispatchCall& c, const char* what)
{
    for (size_t i = 1; i < c.node.output.size(); ++i)
        if (!c.node.output[i].empty())
            throw UnsupportedError(c.node.opType + ": " + what + " not supported");
}

PoolOptions poolOptions(DispatchCall& c)
{
    PoolOptions o;
    auto kernel = c.attrs.getInts("kernel_shape");
    if (!kernel)
        throw ArgumentError(c.node.opType + " needs the kernel_shape attribute");
    o.kernel = *kernel;
    o.autoPad = c.attrs.stringOr("auto_pad", "NOTSET");
    o.ceilMode = c.attrs.intOr("ceil_mode", 0) != 0;
    o.pads = c.attrs.getInts("pads");
    o.strides = c.attrs.getInts("strides");
    o.dilations = c.attrs.getInts("dilations");
    o.countIncludePad = c.attrs.intOr("count_include_pad", 0) != 0;
    return o;
}

R maxPool(DispatchCall& c)
{
    onlyFirstOutput(c, "the Indices output");
    return one(opMaxPool(c.need(0), poolOptions(c)));
}

R batchNormalization(DispatchCall& c)
{
    if (c.attrs.intOr("training_mode", 0) != 0)
        throw UnsupportedError("BatchNormalization: training_mode=1 not supported");
    onlyFirstOutput(c, "the running mean and variance outputs");
    return one(opBatchNormalization(c.need(0), c.need(1), c.need(2), c.need(3), c.need(4),
                                    c.attrs.floatOr("epsilon", 1e-5)));
}

R convTranspose(DispatchCall& c)
{
    if (c.attrs.stringOr("auto_pad", "NOTSET") != "NOTSET")
        throw UnsupportedError("ConvTranspose: auto_pad " + c.attrs.stringOr("auto_pad", "") + " not supported");
    return one(opConvTranspose(c.need(0), c.need(1), c.opt(2), c.attrs.getInts("dilations"),
                               c.attrs.intOr("group", 1), c.attrs.getInts("output_padding"),
                               c.attrs.getInts("output_shape"), c.attrs.getInts("pads"), c.attrs.getInts("strides")));
}

R pad(DispatchCall& c)
{
    auto pads = c.has(1) ? c.ints(1) : c.attrs.getInts("pads");
    if (!pads)
        throw ArgumentError("Pad needs pads (input 1 or the pads attribute)");
    double value = c.attrs.floatOr("value", 0.0);
    if (c.has(2) && c.opt(2)->length() > 0)
        value = c.opt(2)->getD(0);
    return one(opPad(c.need(0), *pads, c.ints(3), c.attrs.getString("mode").value_or("constant"), value));
}

R randomNormal(DispatchCall& c)
{
    auto shape = c.attrs.getInts("shape");
    if (!shape)
        throw ArgumentError("RandomNormal needs the shape attribute");
    return one(opRandomNormalFill(*shape, c.attrs.floatOr("mean", 0.0)));
}

R unsqueeze(DispatchCall& c)
{
    auto axes = c.has(1) ? c.ints(1) : c.attrs.getInts("axes");
    if (!axes)
        throw ArgumentError("Unsqueeze needs axes");
    return one(opUnsqueeze(c.need(0), *axes));
}

const std::vector<std::pair<std::string, Kernel>>& table()
{
    // Op types in dispatch order; a null kernel is an op type whose kernel is not built yet.
    static const std::vector<std::pair<std::string, Kernel>> rows = {
        {"Identity", [](DispatchCall& c) { return one(c.need(0)); }},
        {"_SliceLastSeq", sliceLastSeq},
        {"_FusedGelu", [](DispatchCall& c) { return one(opGelu(c.need(0))); }},
        {"_FusedAddRelu", binary<opAddRelu>},
        {"_FusedMulAdd", mulAdd},
        {"_FusedConvChain", conv},
        {"_FusedConvAdd", conv},
        {"_FusedMatMulAdd", matMulAdd},
        {"_FusedScalarChain", [](DispatchCall& c) { return one(opScalarChain(c.need(0), scalarChainOf(c))); }},
        {"_FusedGlu", [](DispatchCall& c) { return one(opGlu(c.need(0), c.attrs.intOr("axis", 0))); }},
        {"_FusedRMSNorm",
         [](DispatchCall& c) {
             return one(opRMSNorm(c.need(0), c.need(1), c.requiredInt("axis"), c.requiredFloat("epsilon")));
         }},
        {"GroupQueryAttention",
         [](DispatchCall& c) {
             return opGroupQueryAttention(c.need(0), c.need(1), c.need(2), c.opt(10), c.opt(7), c.opt(8),
                                          c.attrs.intOr("do_rotary", 0) != 0,
                                          c.attrs.intOr("rotary_interleaved", 0) != 0, c.requiredInt("num_heads"),
                                          c.requiredInt("kv_num_heads"), c.opt(3), c.opt(4), c.attrs.getFloat("scale"),
                                          c.attrs.floatOr("softcap", 0.0), c.attrs.intOr("local_window_size", -1));
         }},
        {"MultiHeadAttention",
         [](DispatchCall& c) {
             return one(opMultiHeadAttention(c.need(0), c.need(1), c.need(2), c.opt(5), c.requiredInt("num_heads"),
                                             c.attrs.getFloat("scale")));
         }},
        {"RotaryEmbedding",
         [](DispatchCall& c) {
             return one(opRotaryEmbedding(c.need(0), c.need(1), c.need(2), c.need(3),
                                          c.attrs.intOr("interleaved", 0) != 0, c.attrs.intOr("num_heads", 0),
                                          c.attrs.intOr("rotary_embedding_dim", 0)));
         }},
        {"SimplifiedLayerNormalization",
         [](DispatchCall& c) {
             return one(opRMSNorm(c.need(0), c.need(1), c.attrs.intOr("axis", -1), c.attrs.floatOr("epsilon", 1e-5)));
         }},
        {"SkipSimplifiedLayerNormalization", skipSimplifiedLayerNorm},
        {"_FusedSDPA",
         [](DispatchCall& c) {
             return one(opFusedSDPA(c.need(0), c.need(1), c.need(2), c.need(3), c.requiredFloat("scale")));
         }},
        {"Add", binary<opAdd>},
        {"Sub", binary<opSub>},
        {"Mul", binary<opMul>},
        {"Mod", [](DispatchCall& c) { return one(opMod(c.need(0), c.need(1), c.attrs.intOr("fmod", 0) != 0)); }},
        {"Div", binary<opDiv>},
        {"Pow", binary<opPow>},
        {"Sqrt", unary<opSqrt>},
        {"Reciprocal", unary<opReciprocal>},
        {"Relu", unary<opRelu>},
        {"Erf", unary<opErf>},
        {"Clip", clip},
        {"Cast",
         [](DispatchCall& c) {
             const Tensor& x = c.need(0);
             return one(opCast(x, c.requiredInt("to")));
         }},
        {"Shape",
         [](DispatchCall& c) { return one(opShape(c.need(0), c.attrs.getInt("end"), c.attrs.getInt("start"))); }},
        {"Reshape", binary<opReshape>},
        {"Transpose",
         [](DispatchCall& c) {
             const Tensor& x = c.need(0);
             std::vector<int64_t> perm;
             for (int64_t i = x.rank() - 1; i >= 0; --i)
                 perm.push_back(i);
             return one(opTranspose(x, c.attrs.getInts("perm").value_or(perm)));
         }},
        {"Squeeze",
         [](DispatchCall& c) { return one(opSqueeze(c.need(0), c.has(1) ? c.ints(1) : c.attrs.getInts("axes"))); }},
        {"Unsqueeze", unsqueeze},
        {"Concat", [](DispatchCall& c) { return one(opConcat(c.all(), c.requiredInt("axis"))); }},
        {"Gather", [](DispatchCall& c) { return one(opGather(c.need(0), c.need(1), c.attrs.intOr("axis", 0))); }},
        {"GatherND", binary<opGatherND>},
        {"Expand", binary<opExpand>},
        {"Slice", slice},
        {"ReduceMean", reduce<opReduceMean>},
        {"Softmax", [](DispatchCall& c) { return one(opSoftmax(c.need(0), c.attrs.intOr("axis", -1))); }},
        {"LogSoftmax", [](DispatchCall& c) { return one(opLogSoftmax(c.need(0), c.attrs.intOr("axis", -1))); }},
        {"LayerNormalization",
         [](DispatchCall& c) {
             return one(opLayerNormalization(c.need(0), c.need(1), c.need(2), c.attrs.intOr("axis", -1),
                                             c.attrs.floatOr("epsilon", 1e-5)));
         }},
        {"MatMul", matMul},
        {"Gemm", gemm},
        {"Einsum",
         [](DispatchCall& c) {
             auto eq = c.attrs.getString("equation");
             if (!eq)
                 throw ArgumentError("Einsum needs the equation attribute");
             return one(opEinsum(*eq, c.all()));
         }},
        {"Constant", [](DispatchCall& c) { return one(c.attrs.constantTensor()); }},
        {"ConstantOfShape",
         [](DispatchCall& c) { return one(opConstantOfShape(c.need(0), c.attrs.getTensor("value"))); }},
        {"RandomUniform",
         [](DispatchCall& c) {
             auto shape = c.attrs.getInts("shape");
             if (!shape)
                 throw ArgumentError("RandomUniform needs the shape attribute");
             std::optional<int64_t> seed;
             if (auto s = c.attrs.getFloat("seed"))
                 seed = Tensor::floatToInt(*s);
             return one(opRandomUniform(*shape, seed, c.attrs.floatOr("low", 0.0), c.attrs.floatOr("high", 1.0)));
         }},
        {"Range", [](DispatchCall& c) { return one(opRange(c.need(0), c.need(1), c.need(2))); }},
        {"Abs", unary<opAbs>},
        {"Neg", unary<opNeg>},
        {"Sigmoid", unary<opSigmoid>},
        {"Tanh", unary<opTanh>},
        {"Cos", unary<opCos>},
        {"Sin", unary<opSin>},
        {"Exp", unary<opExp>},
        {"Log", unary<opLog>},
        {"Not", unary<opNot>},
        {"IsNaN", unary<opIsNaN>},
        {"IsInf",
         [](DispatchCall& c) {
             return one(opIsInf(c.need(0), c.attrs.intOr("detect_negative", 1) != 0,
                                c.attrs.intOr("detect_positive", 1) != 0));
         }},
        {"Equal", binary<opEqual>},
        {"Greater", binary<opGreater>},
        {"Less", binary<opLess>},
        {"GreaterOrEqual", binary<opGreaterOrEqual>},
        {"LessOrEqual", binary<opLessOrEqual>},
        {"And", binary<opAnd>},
        {"Or", binary<opOr>},
        {"Max", [](DispatchCall& c) { return one(opMax(c.all())); }},
        {"Min", [](DispatchCall& c) { return one(opMin(c.all())); }},
        {"Where", [](DispatchCall& c) { return one(opWhere(c.need(0), c.need(1), c.need(2))); }},
        {"ReduceSum", reduce<opReduceSum>},
        {"ReduceSumSquare", reduce<opReduceSumSquare>},
        {"ReduceL2", reduce<opReduceL2>},
        {"Split",
         [](DispatchCall& c) {
             return opSplit(c.need(0), c.attrs.intOr("axis", 0), static_cast<int64_t>(c.node.output.size()),
                            c.has(1) ? c.ints(1) : c.attrs.getInts("split"));
         }},
        {"STFT", adapters::stft},
        {"ReduceProd", reduce<opReduceProd>},
        {"ReduceMax", reduce<reduceMax>},
        {"ReduceMin", reduce<reduceMin>},
        {"CumSum", cumSum},
        {"GatherElements", [](DispatchCall& c) { return one(opGatherElements(c.need(0), c.need(1), c.attrs.intOr("axis", 0))); }},
        {"Conv", conv},
        {"ConvTranspose", convTranspose},
        {"MaxPool", maxPool},
        {"AveragePool", [](DispatchCall& c) { return one(opAveragePool(c.need(0), poolOptions(c))); }},
        {"GlobalAveragePool", [](DispatchCall& c) { return one(opGlobalPool(c.need(0), false)); }},
        {"GlobalMaxPool", [](DispatchCall& c) { return one(opGlobalPool(c.need(0), true)); }},
        {"BatchNormalization", batchNormalization},
        {"GroupNormalization", [](DispatchCall& c) {
             return one(opGroupNormalization(c.need(0), c.need(1), c.need(2), c.requiredInt("num_groups"),
                                             c.attrs.floatOr("epsilon", 1e-5)));
         }},
        {"GridSample", adapters::gridSample},
        {"RoiAlign", adapters::roiAlign},
        {"ArgMax", argMinMax<true>},
        {"ArgMin", argMinMax<false>},
        {"InstanceNormalization", [](DispatchCall& c) {
             return one(opInstanceNormalization(c.need(0), c.need(1), c.need(2), c.attrs.floatOr("epsilon", 1e-5)));
         }},
        {"Resize", adapters::resize},
        {"Flatten", [](DispatchCall& c) { return one(opFlatten(c.need(0), c.attrs.intOr("axis", 1))); }},
        {"Upsample", adapters::upsample},
        {"Dropout", dropout},
        {"LeakyRelu", [](DispatchCall& c) { return one(opLeakyRelu(c.need(0), c.attrs.floatOr("alpha", 0.01))); }},
        {"Elu", [](DispatchCall& c) { return one(opElu(c.need(0), c.attrs.floatOr("alpha", 1.0))); }},
        {"HardSigmoid", [](DispatchCall& c) {
             return one(opHardSigmoid(c.need(0), c.attrs.floatOr("alpha", 0.2), c.attrs.floatOr("beta", 0.5)));
         }},
        {"HardSwish", unary<opHardSwish>},
        {"Softplus", unary<opSoftplus>},
        {"Sign", unary<opSign>},
        {"Atan", unary<opAtan>},
        {"Floor", unary<opFloor>},
        {"Ceil", unary<opCeil>},
        {"Round", unary<opRound>},
        {"Gelu",
         [](DispatchCall& c) { return one(opGelu(c.need(0), c.attrs.getString("approximate") == "tanh")); }},
        {"PRelu", binary<opPRelu>},
        {"Size", unary<opSize>},
        {"RandomNormalLike", [](DispatchCall& c) { return one(opRandomNormalFill(c.need(0).shape, c.attrs.floatOr("mean", 0.0))); }},
        {"RandomNormal", randomNormal},
        {"Tile", [](DispatchCall& c) { c.need(1); return one(opTile(c.need(0), *c.ints(1))); }},
        {"NonZero", unary<opNonZero>},
        {"TopK", topK},
        {"NonMaxSuppression", nonMaxSuppression},
        {"Trilu", trilu},
        {"ScatterND", scatterND},
        {"QuantizeLinear", adapters::quantizeLinear},
        {"DequantizeLinear", adapters::dequantizeLinear},
        {"DynamicQuantizeLinear", adapters::dynamicQuantizeLinear},
        {"MatMulInteger", adapters::matMulInteger},
        {"ConvInteger", adapters::convInteger},
        {"QLinearMatMul", adapters::qLinearMatMul},
        {"MatMulNBits", adapters::matMulNBits},
        {"QLinearConv", adapters::qLinearConv},
        {"Pad", pad},
        {"LSTM", adapters::lstm},
        {"GRU", adapters::gru},
        {"RNN", adapters::rnn},
    };
    return rows;
}

const std::unordered_map<std::string, Kernel>& index()
{
    static const auto map = [] {
        std::unordered_map<std::string, Kernel> m;
        for (const auto& [name, kernel] : table())
            m.emplace(name, kernel);
        return m;
    }();
    return map;
}

}  // namespace

Kernel findKernel(const std::string& opType)
{
    auto it = index().find(opType);
    return it == index().end() ? nullptr : it->second;
}

bool isImplemented(const std::string& opType) { return findKernel(opType) != nullptr; }

const std::vector<std::string>& dispatchOpTypes()
{
    static const auto names = [] {
        std::vector<std::string> n;
        for (const auto& row : table())
            n.push_back(row.first);
        return n;
    }();
    return names;
}

std::vector<Tensor> OnnxGraphExecutor::dispatch(const NodeProto& node, const InputList& inputs, const AttrMap& attrs)
{
    Kernel kernel = findKernel(node.opType);
    if (!kernel)
        throw UnsupportedError("ONNX op \"" + node.opType + "\" not implemented in the in-app interpreter");
    DispatchCall call{*this, node, inputs, attrs};
    return kernel(call);
}

}  // namespace onnxi
