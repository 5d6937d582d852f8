#include "onnx_interpreter/kernels/shape_ops.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "onnx_interpreter/kernels/elementwise_core.h"
#include "onnx_interpreter/pool/parallel_for.h"

namespace onnxi {
namespace {

// Copies elements by source offset into a float32 tensor, or an int64 one for integer sources.
template <class Offset>
Tensor gatherElements(const Tensor& src, Shape shape, int64_t n, Offset offsetOf)
{
    if (src.isFloat()) {
        FloatBuffer out(n);
        const float* in = src.floatData.data();
        for (int64_t i = 0; i < n; ++i)
            out[i] = in[offsetOf(i)];
        return Tensor::fromFloat(out, std::move(shape));
    }
    Int64Buffer out(n);
    for (int64_t i = 0; i < n; ++i)
        out[i] = src.getI(offsetOf(i));
    return Tensor::fromInt64(out, std::move(shape));
}

// Copies blocks of `block` elements starting at the given source offsets, one after another.
Tensor copyBlocks(const Tensor& src, Shape shape, const std::vector<int64_t>& starts, int64_t block)
{
    const int64_t n = checkedCount(shape, "result");
    return gatherElements(src, std::move(shape), n, [&](int64_t i) { return starts[i / block] + i % block; });
}

IntList shapeValues(const Tensor& t, const char* op)
{
    const Int64Buffer v = t.asIntList();
    IntList out(v.begin(), v.end());
    for (int64_t d : out)
        if (d < 0)
            throw ArgumentError(std::string(op) + ": negative dimension " + std::to_string(d));
    return out;
}

}  // namespace

Tensor opSlice(const Tensor& data, const IntList& starts, const IntList& ends, const std::optional<IntList>& axes,
               const std::optional<IntList>& steps)
{
    const int64_t r = data.rank();
    Shape st(r, 0), en = data.shape, step(r, 1);
    const size_t count = starts.size();
    if (ends.size() < count || (axes && axes->size() < count) || (steps && steps->size() < count))
        throw ArgumentError("Slice: starts, ends, axes and steps differ in length");
    for (size_t i = 0; i < count; ++i) {
        const int64_t a = normalizeAxis(axes ? (*axes)[i] : static_cast<int64_t>(i), r, "Slice");
        const int64_t D = data.shape[a];
        int64_t s = starts[i], e = ends[i];
        const int64_t k = steps ? (*steps)[i] : 1;
        if (k == 0)
            throw ArgumentError("Slice: integer division by zero (step 0)");
        if (s < 0)
            s += D;
        if (e < 0)
            e += D;
        if (k > 0) {
            s = std::clamp<int64_t>(s, 0, D);
            e = std::clamp<int64_t>(e, 0, D);
        } else {
            s = std::clamp<int64_t>(s, 0, std::max<int64_t>(D - 1, 0));
            e = std::clamp<int64_t>(e, -1, D);
        }
        st[a] = s;
        en[a] = e;
        step[a] = k;
    }
    Shape out(r);
    for (int64_t a = 0; a < r; ++a) {
        // Clamped starts and ends are small; the step's magnitude is taken unsigned so no value overflows.
        const int64_t k = step[a];
        const int64_t diff = k > 0 ? en[a] - st[a] : st[a] - en[a];
        const uint64_t mag = k > 0 ? uint64_t(k) : uint64_t(-(k + 1)) + 1;
        // An empty dimension stays empty: a negative step's clamp to [0, D - 1] has no valid start there.
        out[a] = diff > 0 && data.shape[a] > 0 ? static_cast<int64_t>((uint64_t(diff) - 1) / mag + 1) : 0;
    }
    const Shape srcStrides = data.strides();
    const int64_t n = checkedCount(out, "Slice");
    Shape idx(r, 0);
    int64_t off = 0;
    for (int64_t a = 0; a < r; ++a)
        off += st[a] * srcStrides[a];
    std::vector<int64_t> offsets(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        offsets[static_cast<size_t>(i)] = off;
        for (int64_t d = r - 1; d >= 0; --d) {
            ++idx[d];
            off += step[d] * srcStrides[d];
            if (idx[d] < out[d])
                break;
            off -= step[d] * srcStrides[d] * out[d];
            idx[d] = 0;
        }
    }
    return gatherElements(data, out, n, [&](int64_t i) { return offsets[static_cast<size_t>(i)]; });
}

std::vector<Tensor> opSplit(const Tensor& x, int64_t axis, int64_t count, const std::optional<IntList>& sizesIn)
{
    const int64_t a = normalizeAxis(axis, x.rank(), "Split");
    const int64_t D = x.shape[a];
    IntList sizes;
    if (sizesIn) {
        sizes = *sizesIn;
    } else {
        if (count == 0)
            throw ArgumentError("Split: integer division by zero (no outputs)");
        const int64_t c = (D + count - 1) / count;
        sizes.assign(static_cast<size_t>(count - 1), c);
        sizes.push_back(D - c * (count - 1));
    }
    std::vector<Tensor> parts;
    int64_t o = 0;
    for (int64_t s : sizes) {
        parts.push_back(opSlice(x, {o}, {o + s}, IntList{a}, std::nullopt));
        o += s;
    }
    return parts;
}

Tensor opGather(const Tensor& data, const Tensor& indices, int64_t axis)
{
    const int64_t a = normalizeAxis(axis, data.rank(), "Gather");
    Shape out(data.shape.begin(), data.shape.begin() + a);
    out.insert(out.end(), indices.shape.begin(), indices.shape.end());
    out.insert(out.end(), data.shape.begin() + a + 1, data.shape.end());
    int64_t outer = 1, inner = 1;
    for (int64_t i = 0; i < data.rank(); ++i)
        if (i < a)
            outer *= data.shape[i];
        else if (i > a)
            inner *= data.shape[i];
    const int64_t D = data.shape[a];
    const int64_t m = indices.length();
    std::vector<int64_t> starts;
    starts.reserve(static_cast<size_t>(outer * m));
    for (int64_t o = 0; o < outer; ++o)
        for (int64_t j = 0; j < m; ++j) {
            int64_t k = indices.getI(j);
            if (k < -D || k >= D)
                throw ArgumentError("Gather: index " + std::to_string(k) + " is outside [" + std::to_string(-D) + ", "
                                    + std::to_string(D - 1) + "]");
            if (k < 0)
                k += D;
            starts.push_back((o * D + k) * inner);
        }
    return copyBlocks(data, out, starts, std::max<int64_t>(inner, 1));
}

Tensor opGatherND(const Tensor& data, const Tensor& indices)
{
    if (indices.rank() < 1)
        throw ArgumentError("GatherND: indices must have rank 1 or more");
    const int64_t q = indices.shape.back();
    if (q > data.rank())
        throw ArgumentError("GatherND: index tuples of " + std::to_string(q) + " components for data of rank "
                            + std::to_string(data.rank()));
    Shape out(indices.shape.begin(), indices.shape.end() - 1);
    out.insert(out.end(), data.shape.begin() + q, data.shape.end());
    int64_t block = 1;
    for (int64_t i = q; i < data.rank(); ++i)
        block *= data.shape[i];
    const Shape strides = data.strides();
    const int64_t tuples = shapeProduct(Shape(indices.shape.begin(), indices.shape.end() - 1));
    std::vector<int64_t> starts;
    for (int64_t t = 0; t < tuples; ++t) {
        int64_t off = 0;
        for (int64_t c = 0; c < q; ++c) {
            const int64_t D = data.shape[c];
            int64_t v = indices.getI(t * q + c);
            if (v < -D || v >= D)
                throw ArgumentError("GatherND: index " + std::to_string(v) + " is outside dimension "
                                    + std::to_string(c) + " of size " + std::to_string(D));
            if (v < 0)
                v += D;
            off += v * strides[c];
        }
        starts.push_back(off);
    }
    return copyBlocks(data, out, starts, std::max<int64_t>(block, 1));
}

Tensor opConcat(const std::vector<Tensor>& inputs, int64_t axis)
{
    if (inputs.empty())
        throw ArgumentError("Concat needs at least one input");
    const Tensor& first = inputs[0];
    const int64_t a = normalizeAxis(axis, first.rank(), "Concat");
    Shape out = first.shape;
    out[a] = 0;
    for (const Tensor& t : inputs) {
        if (t.rank() != first.rank())
            throw ArgumentError("Concat: input of shape " + shapeToString(t.shape) + " does not match "
                                + shapeToString(first.shape));
        for (int64_t i = 0; i < t.rank(); ++i)
            if (i != a && t.shape[i] != first.shape[i])
                throw ArgumentError("Concat: input of shape " + shapeToString(t.shape) + " does not match "
                                    + shapeToString(first.shape) + " outside axis " + std::to_string(a));
        if (t.isFloat() != first.isFloat())
            throw ArgumentError("Concat: inputs mix float32 and integer tensors");
        out[a] += t.shape[a];
    }
    int64_t outer = 1, inner = 1;
    for (int64_t i = 0; i < first.rank(); ++i)
        if (i < a)
            outer *= out[i];
        else if (i > a)
            inner *= out[i];
    const int64_t n = checkedCount(out, "Concat");
    auto fill = [&](auto& buf, auto read) {
        int64_t w = 0;
        for (int64_t o = 0; o < outer; ++o)
            for (const Tensor& t : inputs) {
                const int64_t chunk = t.shape[a] * inner;
                for (int64_t j = 0; j < chunk; ++j)
                    buf[w++] = read(t, o * chunk + j);
            }
    };
    if (first.isFloat()) {
        // Every element is copied over; a pool may take a share of each long piece.
        FloatBuffer buf = FloatBuffer::uninitialized(n);
        float* w = buf.data();
        for (int64_t o = 0; o < outer; ++o)
            for (const Tensor& t : inputs) {
                const int64_t chunk = t.shape[a] * inner;
                const float* src = t.floatData.data() + o * chunk;
                parallelFor(chunk, kMinParallelElements, [&](int64_t from, int64_t to) {
                    std::copy(src + from, src + to, w + from);
                });
                w += chunk;
            }
        return Tensor::fromFloat(buf, out);
    }
    Int64Buffer buf(n);
    fill(buf, [](const Tensor& t, int64_t i) { return t.getI(i); });
    return Tensor::fromInt64(buf, out);
}

Tensor opExpand(const Tensor& x, const Tensor& shape)
{
    const Shape out = broadcastShape(x.shape, shapeValues(shape, "Expand"));
    const int64_t n = checkedCount(out, "Expand");
    BroadcastWalker w(out, {&x.shape});
    std::vector<int64_t> offsets(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i, w.next())
        offsets[static_cast<size_t>(i)] = w.offset(0);
    return gatherElements(x, out, n, [&](int64_t i) { return offsets[static_cast<size_t>(i)]; });
}

Tensor opUnsqueeze(const Tensor& x, const IntList& axes)
{
    const int64_t R = x.rank() + static_cast<int64_t>(axes.size());
    std::vector<bool> set(static_cast<size_t>(R), false);
    for (int64_t a : axes) {
        const int64_t n = normalizeAxis(a, R, "Unsqueeze");
        if (set[static_cast<size_t>(n)])
            throw ArgumentError("Unsqueeze: axis " + std::to_string(a) + " is repeated");
        set[static_cast<size_t>(n)] = true;
    }
    Shape out;
    size_t next = 0;
    for (int64_t i = 0; i < R; ++i)
        out.push_back(set[static_cast<size_t>(i)] ? 1 : x.shape[next++]);
    Tensor t = x;
    t.shape = out;
    return t;
}

Tensor opSqueeze(const Tensor& x, const std::optional<IntList>& axes)
{
    std::vector<bool> drop(static_cast<size_t>(x.rank()), false);
    if (!axes) {
        for (int64_t i = 0; i < x.rank(); ++i)
            drop[static_cast<size_t>(i)] = x.shape[i] == 1;
    } else {
        for (int64_t a : *axes) {
            const int64_t n = normalizeAxis(a, x.rank(), "Squeeze");
            if (x.shape[n] != 1)
                throw ArgumentError("Squeeze: dimension " + std::to_string(n) + " of " + shapeToString(x.shape)
                                    + " is not 1");
            drop[static_cast<size_t>(n)] = true;
        }
    }
    Tensor t = x;
    t.shape.clear();
    for (int64_t i = 0; i < x.rank(); ++i)
        if (!drop[static_cast<size_t>(i)])
            t.shape.push_back(x.shape[i]);
    return t;
}

Tensor opReshape(const Tensor& x, const Tensor& shape)
{
    const Int64Buffer v = shape.asIntList();
    return x.reshape(Shape(v.begin(), v.end()));
}

Tensor opShape(const Tensor& x, std::optional<int64_t> end, std::optional<int64_t> start)
{
    const int64_t r = x.rank();
    auto norm = [r](int64_t v) { return std::clamp<int64_t>(v < 0 ? v + r : v, 0, r); };
    const int64_t s = norm(start.value_or(0)), e = norm(end.value_or(r));
    const int64_t n = std::max<int64_t>(e - s, 0);
    Int64Buffer out(n);
    for (int64_t i = 0; i < n; ++i)
        out[i] = x.shape[s + i];
    return Tensor::fromInt64(out, {n});
}

Tensor opRange(const Tensor& start, const Tensor& limit, const Tensor& delta)
{
    if (start.length() < 1 || limit.length() < 1 || delta.length() < 1)
        throw ArgumentError("Range: start, limit and delta must each hold one element");
    const double s = start.getD(0), l = limit.getD(0), d = delta.getD(0);
    const double c = std::max(0.0, std::ceil((l - s) / d));
    if (!std::isfinite(c))
        throw ArgumentError("Range: element count is not finite (delta " + std::to_string(d) + ")");
    if (c > double(kMaxElements))
        throw ArgumentError("Range: " + std::to_string(c) + " elements exceed the limit of "
                            + std::to_string(kMaxElements));
    const auto count = static_cast<int64_t>(c);
    if (!start.isFloat() && !delta.isFloat()) {
        const int64_t si = start.getI(0), di = delta.getI(0);
        Int64Buffer out(count);
        for (int64_t i = 0; i < count; ++i)
            out[i] = si + i * di;
        return Tensor::fromInt64(out, {count});
    }
    FloatBuffer out(count);
    for (int64_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(double(i) * d + s);
    return Tensor::fromFloat(out, {count});
}

Tensor opConstantOfShape(const Tensor& shape, const std::optional<Tensor>& value)
{
    const Shape s = shapeValues(shape, "ConstantOfShape");
    const int64_t n = checkedCount(s, "ConstantOfShape");
    if (value && value->length() < 1)
        throw ArgumentError("ConstantOfShape: value tensor is empty");
    if (!value || value->isFloat()) {
        FloatBuffer out(n);
        std::fill(out.begin(), out.end(), value ? value->floatData[0] : 0.0f);
        return Tensor::fromFloat(out, s);
    }
    Int64Buffer out(n);
    std::fill(out.begin(), out.end(), value->getI(0));
    return Tensor::fromInt64(out, s);
}

Tensor opRandomUniform(const IntList& shape, std::optional<int64_t> seed, double low, double high)
{
    for (int64_t d : shape)
        if (d < 0)
            throw ArgumentError("RandomUniform: negative dimension " + std::to_string(d));
    const int64_t n = checkedCount(shape, "RandomUniform");
    std::mt19937 gen(static_cast<uint32_t>(seed.value_or(1234567)));
    FloatBuffer out(n);
    for (int64_t i = 0; i < n; ++i) {
        const double a = gen() >> 6, b = gen() >> 5;
        const double u = (a * 134217728.0 + b) / 9007199254740992.0;
        out[i] = static_cast<float>(u * (high - low) + low);
    }
    return Tensor::fromFloat(out, shape);
}

Tensor opTranspose(const Tensor& x, const IntList& perm)
{
    const int64_t r = x.rank();
    if (static_cast<int64_t>(perm.size()) != r)
        throw ArgumentError("Transpose: permutation of " + std::to_string(perm.size()) + " axes for rank "
                            + std::to_string(r));
    std::vector<bool> seen(static_cast<size_t>(r), false);
    Shape out(r), srcStride(r);
    const Shape st = x.strides();
    for (int64_t i = 0; i < r; ++i) {
        const int64_t p = normalizeAxis(perm[i], r, "Transpose");
        if (seen[static_cast<size_t>(p)])
            throw ArgumentError("Transpose: axis " + std::to_string(p) + " is repeated");
        seen[static_cast<size_t>(p)] = true;
        out[i] = x.shape[p];
        srcStride[i] = st[p];
    }
    const int64_t n = x.length();
    std::vector<int64_t> offsets(static_cast<size_t>(n));
    Shape idx(r, 0);
    int64_t off = 0;
    for (int64_t i = 0; i < n; ++i) {
        offsets[static_cast<size_t>(i)] = off;
        for (int64_t d = r - 1; d >= 0; --d) {
            ++idx[d];
            off += srcStride[d];
            if (idx[d] < out[d])
                break;
            off -= srcStride[d] * out[d];
            idx[d] = 0;
        }
    }
    return gatherElements(x, out, n, [&](int64_t i) { return offsets[static_cast<size_t>(i)]; });
}

}  // namespace onnxi
