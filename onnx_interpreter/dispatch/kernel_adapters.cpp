#include "onnx_interpreter/dispatch/kernel_adapters.h"

#include "onnx_interpreter/kernels/quant_ops.h"
#include "onnx_interpreter/kernels/resample_ops.h"
#include "onnx_interpreter/kernels/rnn_ops.h"
#include "onnx_interpreter/kernels/stft_ops.h"

namespace onnxi::adapters {

namespace {

using R = std::vector<Tensor>;

void rejectUnless(bool ok, const std::string& op, const std::string& what);

std::optional<std::vector<double>> doubles(DispatchCall& c, size_t i)
{
    if (!c.has(i) || c.opt(i)->length() == 0)
        return std::nullopt;
    const Tensor& t = *c.inputs[i];
    std::vector<double> v;
    for (int64_t k = 0; k < t.length(); ++k)
        v.push_back(t.getD(k));
    return v;
}

void rejectUnless(bool ok, const std::string& op, const std::string& what)
{
    if (!ok)
        throw UnsupportedError(op + ": " + what + " not supported");
}

// An optional input that is absent when the node does not list it or its value is empty.
std::optional<Tensor> given(DispatchCall& c, size_t i)
{
    if (!c.has(i) || c.opt(i)->length() == 0)
        return std::nullopt;
    return c.opt(i);
}

// Signed when the output zero point is an int8 initializer or an int8 value, or output_dtype asks for int8.
QuantRange outputRange(DispatchCall& c, size_t zeroPointInput)
{
    if (auto dtype = c.attrs.getInt("output_dtype")) {
        rejectUnless(*dtype == 2 || *dtype == 3, c.node.opType, "output_dtype " + std::to_string(*dtype));
        return QuantRange::forSigned(*dtype == 3);
    }
    if (zeroPointInput >= c.node.input.size() || c.node.input[zeroPointInput].empty())
        return QuantRange::forSigned(false);
    const bool int8Initializer = c.executor.initializerType(c.node.input[zeroPointInput]) == 3;
    const bool int8Value = c.has(zeroPointInput) && c.opt(zeroPointInput)->dtype == DType::int8;
    return QuantRange::forSigned(int8Initializer || int8Value);
}

QuantConvOptions quantConvOptions(DispatchCall& c)
{
    const std::string autoPad = c.attrs.stringOr("auto_pad", "NOTSET");
    rejectUnless(autoPad == "NOTSET", c.node.opType, "auto_pad " + autoPad);
    return {c.attrs.getInts("dilations"), c.attrs.intOr("group", 1), c.attrs.getInts("pads"),
            c.attrs.getInts("strides")};
}

// Inputs X, W, R, B, sequence_lens, initial_h, initial_c, P and the attributes of a recurrent node.
std::vector<Tensor> recurrent(DispatchCall& c, std::vector<Tensor> (*kernel)(const RecurrentInputs&,
                                                                            const RecurrentOptions&))
{
    const std::string& op = c.node.opType;
    rejectUnless(c.attrs.intOr("layout", 0) == 0, op, "layout 1");
    rejectUnless(c.attrs.intOr("input_forget", 0) == 0, op, "input_forget");
    RecurrentInputs in{c.need(0), c.need(1), c.need(2), given(c, 3), given(c, 4), given(c, 5), given(c, 6),
                       given(c, 7)};
    RecurrentOptions o;
    o.hiddenSize = c.requiredInt("hidden_size");
    o.direction = c.attrs.stringOr("direction", "forward");
    o.activations = c.attrs.getStrings("activations");
    o.clip = c.attrs.getFloat("clip");
    o.linearBeforeReset = c.attrs.intOr("linear_before_reset", 0) != 0;
    return kernel(in, o);
}

}  // namespace

R rnn(DispatchCall& c) { return recurrent(c, opRNN); }
R gru(DispatchCall& c) { return recurrent(c, opGRU); }
R lstm(DispatchCall& c) { return recurrent(c, opLSTM); }

R quantizeLinear(DispatchCall& c)
{
    rejectUnless(c.attrs.intOr("block_size", 0) == 0, "QuantizeLinear", "block_size");
    return {opQuantizeLinear(c.need(0), c.need(1), given(c, 2), c.attrs.intOr("axis", 1), outputRange(c, 2))};
}

R dequantizeLinear(DispatchCall& c)
{
    rejectUnless(c.attrs.intOr("block_size", 0) == 0, "DequantizeLinear", "block_size");
    return {opDequantizeLinear(c.need(0), c.need(1), given(c, 2), c.attrs.intOr("axis", 1))};
}

R dynamicQuantizeLinear(DispatchCall& c) { return opDynamicQuantizeLinear(c.need(0)); }

R matMulInteger(DispatchCall& c) { return {opMatMulInteger(c.need(0), c.need(1), given(c, 2), given(c, 3))}; }

R convInteger(DispatchCall& c)
{
    return {opConvInteger(c.need(0), c.need(1), given(c, 2), given(c, 3), quantConvOptions(c))};
}

R qLinearMatMul(DispatchCall& c)
{
    return {opQLinearMatMul(c.need(0), c.need(1), given(c, 2), c.need(3), c.need(4), given(c, 5), c.need(6),
                            given(c, 7), outputRange(c, 7))};
}

R qLinearConv(DispatchCall& c)
{
    return {opQLinearConv(c.need(0), c.need(1), given(c, 2), c.need(3), c.need(4), given(c, 5), c.need(6),
                          given(c, 7), given(c, 8), quantConvOptions(c), outputRange(c, 7))};
}

R matMulNBits(DispatchCall& c)
{
    if (c.node.input.size() > 4)
        throw UnsupportedError("MatMulNBits: g_idx/bias inputs not supported");
    return {opMatMulNBits(c.need(0), c.need(1), c.need(2), given(c, 3), c.requiredInt("K"), c.requiredInt("N"),
                          c.requiredInt("block_size"), c.attrs.intOr("bits", 4))};
}

R resize(DispatchCall& c)
{
    const AttrMap& a = c.attrs;
    const std::string mode = a.stringOr("mode", "nearest");
    const std::string coord = a.stringOr("coordinate_transformation_mode", "half_pixel");
    rejectUnless(mode == "nearest" || mode == "linear", "Resize", "mode " + mode);
    rejectUnless(coord == "half_pixel" || coord == "align_corners" || coord == "asymmetric"
                     || coord == "pytorch_half_pixel",
                 "Resize", "coordinate_transformation_mode " + coord);
    rejectUnless(a.intOr("exclude_outside", 0) == 0, "Resize", "exclude_outside");
    rejectUnless(a.intOr("antialias", 0) == 0, "Resize", "antialias");
    rejectUnless(!a.getInts("axes"), "Resize", "the axes attribute");
    rejectUnless(a.stringOr("keep_aspect_ratio_policy", "stretch") == "stretch", "Resize",
                 "keep_aspect_ratio_policy " + a.stringOr("keep_aspect_ratio_policy", ""));
    const auto scales = doubles(c, c.inputs.size() == 2 ? 1 : 2);
    std::optional<std::vector<int64_t>> sizes;
    if (c.has(3) && c.opt(3)->length() > 0)
        sizes = c.ints(3);
    return {opResize(c.need(0), coord, mode, a.stringOr("nearest_mode", "round_prefer_floor"), scales, sizes)};
}

R upsample(DispatchCall& c)
{
    std::string mode = c.attrs.stringOr("mode", "nearest");
    if (mode == "bilinear")
        mode = "linear";
    rejectUnless(mode == "nearest" || mode == "linear", "Upsample", "mode " + mode);
    auto scales = doubles(c, 1);
    if (!scales)
        scales = c.attrs.getFloats("scales");
    return {opResize(c.need(0), "asymmetric", mode, "floor", scales, std::nullopt, "Upsample")};
}

R roiAlign(DispatchCall& c)
{
    const AttrMap& a = c.attrs;
    RoiAlignOptions o;
    const std::string coord =
        a.stringOr("coordinate_transformation_mode", c.executor.opset() >= 16 ? "half_pixel" : "output_half_pixel");
    o.halfPixel = coord == "half_pixel";
    o.max = a.stringOr("mode", "avg") == "max";
    o.outputHeight = a.intOr("output_height", 1);
    o.outputWidth = a.intOr("output_width", 1);
    o.spatialScale = a.floatOr("spatial_scale", 1.0);
    o.samplingRatio = a.intOr("sampling_ratio", 0);
    return {opRoiAlign(c.need(0), c.need(1), c.need(2), o)};
}

R gridSample(DispatchCall& c)
{
    return {opGridSample(c.need(0), c.need(1), c.attrs.intOr("align_corners", 0) != 0,
                         c.attrs.stringOr("mode", "linear"), c.attrs.stringOr("padding_mode", "zeros"))};
}

R stft(DispatchCall& c)
{
    const Tensor& step = c.need(1);
    if (step.length() == 0)
        throw ArgumentError("STFT: frame_step holds no value");
    std::optional<int64_t> frameLength;
    if (c.has(3) && c.opt(3)->length() > 0)
        frameLength = c.opt(3)->getI(0);
    return {opSTFT(c.need(0), step.getI(0), c.opt(2), frameLength, c.attrs.intOr("onesided", 1) != 0)};
}

}  // namespace onnxi::adapters
