#include "onnx_interpreter/kernels/conv_transpose_ops.h"

#include <algorithm>
#include <vector>

#include "onnx_interpreter/kernels/elementwise_core.h"
#include "onnx_interpreter/kernels/matmul_kernel.h"
#include "onnx_interpreter/kernels/thread_buffer.h"
#include "onnx_interpreter/pool/parallel_for.h"

namespace onnxi {

namespace {

IntVector listOr(const OptionalInts& v, size_t n, int64_t fill, const char* what, int64_t minimum)
{
    if (!v)
        return IntVector(n, fill);
    if (v->size() != n)
        throw ArgumentError("ConvTranspose: " + std::string(what) + " " + shapeToString(*v) + " needs "
                            + std::to_string(n) + " values");
    for (int64_t e : *v)
        if (e < minimum)
            throw ArgumentError("ConvTranspose: " + std::string(what) + " " + shapeToString(*v)
                                + " must all be at least " + std::to_string(minimum));
    return *v;
}

struct Plan {
    size_t n;
    int64_t N, C, O, Cg, Og;
    IntVector in, kernel, strides, dilations, begin, out;
};

void addBias(Tensor& out, const std::optional<FloatBuffer>& bias, const Plan& p)
{
    if (!bias)
        return;
    const int64_t plane = shapeProduct(p.out);
    for (int64_t b = 0; b < p.N; ++b)
        for (int64_t o = 0; o < p.O; ++o) {
            float* dst = out.floatData.data() + (b * p.O + o) * plane;
            for (int64_t i = 0; i < plane; ++i)
                dst[i] = dst[i] + (*bias)[o];
        }
}

// The product of one group's weight rows wt (L = output channels x kH x kW rows of Cg) with its input (Cg rows of P
// pixels, W to an input row), a block of pixels at a time, each value written to the one output it makes: kernel
// position (a, b) of pixel (m, v) is output (m kH + a, v kW + b). The values are the col2im path's, which adds each
// to a zero.
struct TransposeBlock;

void tiledProduct(const float* wt, const float* x, int64_t Cg, int64_t L, int64_t W, int64_t kH, int64_t kW,
                  int64_t P, float* out)
{
    const int64_t width = std::min<int64_t>(P, 256), blocks = (P + width - 1) / width;
    const int64_t outW = W * kW, plane = (P / W) * kH * outW;
    parallelFor(blocks, std::max<int64_t>(1, kMatmulMinParallelProducts / (L * Cg * width)), [&](int64_t from,
                                                                                               int64_t to) {
        float* block = threadBuffer<TransposeBlock>(static_cast<size_t>(L * width));
        for (int64_t blk = from; blk < to; ++blk) {
            const int64_t p0 = blk * width, cols = std::min(width, P - p0);
            matmulBlock(wt, x + p0, P, block, cols, L, Cg, cols, nullptr);
            for (int64_t l = 0; l < L; ++l) {
                const int64_t j = l / (kH * kW), a = l / kW % kH, b = l % kW;
                const float* src = block + l * cols;
                float* dst = out + j * plane + a * outW + b;
                // A stretch of pixels along one input row at a time.
                for (int64_t pixel = p0; pixel < p0 + cols;) {
                    const int64_t m = pixel / W, v0 = pixel % W, v1 = std::min(W, v0 + (p0 + cols - pixel));
                    float* row = dst + m * kH * outW;
                    const float* values = src + (pixel - p0) - v0;
                    for (int64_t v = v0; v < v1; ++v)
                        row[v * kW] = 0.0f + values[v];
                    pixel += v1 - v0;
                }
            }
        }
    });
}

// One image, one or two spatial dims (one dim runs as height 1): a product per group, then col2im.
void productPath(const float* x, const float* w, const Plan& p, float* out)
{
    const bool two = p.n == 2;
    const int64_t H = two ? p.in[0] : 1, W = p.in.back(), kH = two ? p.kernel[0] : 1, kW = p.kernel.back();
    const int64_t sH = two ? p.strides[0] : 1, sW = p.strides.back(), dH = two ? p.dilations[0] : 1,
                  dW = p.dilations.back();
    const int64_t padTop = two ? p.begin[0] : 0, padLeft = p.begin.back();
    const int64_t outH = two ? p.out[0] : 1, outW = p.out.back();
    const int64_t L = p.Og * kH * kW, P = H * W;
    std::vector<float> wt(static_cast<size_t>(L * p.Cg));
    // Strides equal to the kernel, without dilation or padding (an upsampling layer): each output takes exactly
    // one product term, so the product goes a block of columns at a time straight to its places.
    const bool tiled = L > 1 && sH == kH && sW == kW && dH == 1 && dW == 1 && padTop == 0 && padLeft == 0
                       && outH == H * kH && outW == W * kW;
    FloatBuffer product;
    if (!tiled)
        product = FloatBuffer::uninitialized(checkedCount({L, P}, "ConvTranspose"));  // overwritten whole
    for (int64_t g = 0; g < p.C / p.Cg; ++g) {
        for (int64_t c = 0; c < p.Cg; ++c)
            for (int64_t l = 0; l < L; ++l)
                wt[l * p.Cg + c] = w[(g * p.Cg + c) * L + l];
        if (tiled) {
            tiledProduct(wt.data(), x + g * p.Cg * P, p.Cg, L, W, kH, kW, P, out + g * p.Og * outH * outW);
            continue;
        }
        matmulKernel(wt.data(), 0, x, g * p.Cg * P, product.data(), 0, L, p.Cg, P);
        // Output channels touch disjoint planes, so a pool may take a share of them; within a plane the kernel
        // positions are added in the same order as before.
        parallelFor(p.Og, std::max<int64_t>(1, kMinParallelElements / (kH * kW * P)), [&](int64_t from,
                                                                                               int64_t to) {
            for (int64_t j = from; j < to; ++j)
                for (int64_t a = 0; a < kH; ++a)
                    for (int64_t b = 0; b < kW; ++b) {
                        const float* row = product.data() + ((j * kH + a) * kW + b) * P;
                        float* plane = out + (g * p.Og + j) * outH * outW;
                        // Input columns v whose output column b * dW + v * sW - padLeft lies inside the plane.
                        const int64_t c0 = b * dW - padLeft;
                        const int64_t v0 = c0 < 0 ? (-c0 + sW - 1) / sW : 0;
                        const int64_t v1 = c0 >= outW ? 0 : std::min(W, (outW - c0 + sW - 1) / sW);
                        for (int64_t m = 0; m < H; ++m) {
                            const int64_t u = a * dH + m * sH - padTop;
                            if (u < 0 || u >= outH)
                                continue;
                            float* dst = plane + u * outW + c0;
                            const float* src = row + m * W;
                            for (int64_t v = v0; v < v1; ++v)
                                dst[v * sW] = dst[v * sW] + src[v];
                        }
                    }
        });
    }
}

void directPath(const FloatBuffer& x, const FloatBuffer& w, const Plan& p, Tensor& out)
{
    const int64_t inVolume = shapeProduct(p.in), kVolume = shapeProduct(p.kernel), outVolume = shapeProduct(p.out);
    IntVector pos(p.n), kpos(p.n);
    for (int64_t b = 0; b < p.N; ++b)
        for (int64_t c = 0; c < p.C; ++c) {
            const int64_t g = c / p.Cg;
            std::fill(pos.begin(), pos.end(), 0);
            for (int64_t i = 0; i < inVolume; ++i) {
                const float v = x[(b * p.C + c) * inVolume + i];
                if (v != 0) {
                    std::fill(kpos.begin(), kpos.end(), 0);
                    for (int64_t q = 0; q < kVolume; ++q) {
                        int64_t offset = 0;
                        bool inside = true;
                        for (size_t d = 0; d < p.n && inside; ++d) {
                            const int64_t o = pos[d] * p.strides[d] + kpos[d] * p.dilations[d] - p.begin[d];
                            inside = o >= 0 && o < p.out[d];
                            offset = offset * p.out[d] + o;
                        }
                        if (inside)
                            for (int64_t j = 0; j < p.Og; ++j) {
                                float& dst = out.floatData[(b * p.O + g * p.Og + j) * outVolume + offset];
                                dst = dst + w[(c * p.Og + j) * kVolume + q] * v;
                            }
                        for (size_t d = p.n; d-- > 0;) {
                            if (++kpos[d] < p.kernel[d])
                                break;
                            kpos[d] = 0;
                        }
                    }
                }
                for (size_t d = p.n; d-- > 0;) {
                    if (++pos[d] < p.in[d])
                        break;
                    pos[d] = 0;
                }
            }
        }
}

}  // namespace

Tensor opConvTranspose(const Tensor& x, const Tensor& w, const std::optional<Tensor>& bias,
                       const OptionalInts& dilations, int64_t group, const OptionalInts& outputPadding,
                       const OptionalInts& outputShape, const OptionalInts& pads, const OptionalInts& strides)
{
    if (x.rank() < 3 || w.rank() != x.rank())
        throw ArgumentError("ConvTranspose: input " + shapeToString(x.shape) + " and weight "
                            + shapeToString(w.shape) + " need the same rank of at least 3");
    if (group < 1 || x.shape[1] % group != 0 || w.shape[0] != x.shape[1])
        throw ArgumentError("ConvTranspose: input channels " + std::to_string(x.shape[1]) + ", weight "
                            + shapeToString(w.shape) + " and group " + std::to_string(group) + " do not agree");
    if (x.shape[1] == 0)
        throw ArgumentError("ConvTranspose: input " + shapeToString(x.shape) + " has no channels");
    for (size_t d = 2; d < w.shape.size(); ++d)
        if (w.shape[d] < 1)
            throw ArgumentError("ConvTranspose: weight " + shapeToString(w.shape) + " has an empty kernel dim");
    Plan p;
    p.n = static_cast<size_t>(x.rank() - 2);
    p.N = x.shape[0];
    p.C = x.shape[1];
    p.Cg = p.C / group;
    p.Og = w.shape[1];
    p.O = group * p.Og;
    if (bias && bias->length() != p.O)
        throw ArgumentError("ConvTranspose: bias of " + std::to_string(bias->length()) + " values for "
                            + std::to_string(p.O) + " output channels");
    p.in.assign(x.shape.begin() + 2, x.shape.end());
    p.kernel.assign(w.shape.begin() + 2, w.shape.end());
    p.strides = listOr(strides, p.n, 1, "strides", 1);
    p.dilations = listOr(dilations, p.n, 1, "dilations", 1);
    const IntVector extra = listOr(outputPadding, p.n, 0, "output_padding", 0);
    const IntVector padList = listOr(pads, 2 * p.n, 0, "pads", 0);
    if (outputShape && outputShape->size() < p.n)
        throw ArgumentError("ConvTranspose: output_shape " + shapeToString(*outputShape) + " needs "
                            + std::to_string(p.n) + " spatial sizes");
    p.begin.resize(p.n);
    p.out.resize(p.n);
    for (size_t i = 0; i < p.n; ++i) {
        const int64_t full = (p.in[i] - 1) * p.strides[i] + (p.kernel[i] - 1) * p.dilations[i] + extra[i] + 1;
        if (outputShape) {
            p.out[i] = (*outputShape)[outputShape->size() - p.n + i];
            // Floor division, so a negative total (an output larger than the full size) pads the end.
            const int64_t total = full - p.out[i];
            const int64_t end = total >= 0 ? total / 2 : -((-total + 1) / 2);
            p.begin[i] = total - end;
        } else {
            p.begin[i] = padList[i];
            p.out[i] = full - padList[i] - padList[p.n + i];
        }
        if (p.out[i] < 0 || p.in[i] < 1)
            throw ArgumentError("ConvTranspose: spatial dim " + std::to_string(i) + " gives output size "
                                + std::to_string(p.out[i]) + " from input size " + std::to_string(p.in[i]));
    }
    Shape outShape = {p.N, p.O};
    outShape.insert(outShape.end(), p.out.begin(), p.out.end());
    Tensor out = Tensor::zerosFloat(outShape);
    const FloatBuffer xf = x.asFloatList(), wf = w.asFloatList();
    std::optional<FloatBuffer> bf;
    if (bias)
        bf = bias->asFloatList();
    if (!outputShape && p.N == 1 && p.n <= 2)
        productPath(xf.data(), wf.data(), p, out.floatData.data());
    else
        directPath(xf, wf, p, out);
    addBias(out, bf, p);
    return out;
}

}  // namespace onnxi
