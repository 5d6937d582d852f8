#include "onnx_interpreter/kernels/indexing_ops.h"

#include <algorithm>

#include "onnx_interpreter/kernels/elementwise_core.h"

namespace onnxi {

namespace {

// A copy of x as float32, or as int64 for any other element type.
Tensor widenedCopy(const Tensor& x)
{
    if (x.isFloat()) {
        FloatBuffer out(x.length());
        std::copy(x.floatData.begin(), x.floatData.begin() + x.length(), out.begin());
        return Tensor::fromFloat(out, x.shape);
    }
    const Int64Buffer v = x.asIntList();
    Int64Buffer out(x.length());
    std::copy(v.begin(), v.begin() + x.length(), out.begin());
    return Tensor::fromInt64(out, x.shape);
}

// Moves element `from` of src to element `to` of dst; both of the same widened type.
void copyElement(const Tensor& src, int64_t from, Tensor& dst, int64_t to)
{
    if (dst.isFloat())
        dst.floatData[to] = src.floatData[from];
    else
        dst.int64Data[to] = src.getI(from);
}

Tensor emptyLike(const Tensor& x, Shape shape)
{
    return x.isFloat() ? Tensor::zerosFloat(std::move(shape)) : Tensor::zerosInt64(std::move(shape));
}

int64_t correctedIndex(int64_t v, int64_t dim, const char* op, int64_t axis)
{
    const int64_t i = v < 0 ? v + dim : v;
    if (i < 0 || i >= dim)
        throw ArgumentError(std::string(op) + ": index " + std::to_string(v) + " is outside axis "
                            + std::to_string(axis) + " of length " + std::to_string(dim));
    return i;
}

}  // namespace

Tensor opScatterND(const Tensor& data, const Tensor& indices, const Tensor& updates)
{
    if (indices.rank() == 0)
        throw ArgumentError("ScatterND: indices must have rank 1 or more");
    const int64_t k = indices.shape.back();
    if (k < 1 || k > data.rank())
        throw ArgumentError("ScatterND: index depth " + std::to_string(k) + " must be between 1 and the data rank "
                            + std::to_string(data.rank()));
    Shape wantUpdates(indices.shape.begin(), indices.shape.end() - 1);
    wantUpdates.insert(wantUpdates.end(), data.shape.begin() + k, data.shape.end());
    if (updates.shape != wantUpdates)
        throw ArgumentError("ScatterND: updates have shape " + shapeToString(updates.shape) + ", expected "
                            + shapeToString(wantUpdates));
    const Shape sliceDims(data.shape.begin() + k, data.shape.end());
    const int64_t slice = shapeProduct(sliceDims);
    const int64_t tuples = indices.length() / k;
    const Shape strides = data.strides();
    const Int64Buffer idx = indices.asIntList();
    Tensor out = widenedCopy(data);
    for (int64_t j = 0; j < tuples; ++j) {
        int64_t offset = 0;
        for (int64_t t = 0; t < k; ++t)
            offset += correctedIndex(idx[j * k + t], data.shape[t], "ScatterND", t) * strides[t];
        for (int64_t e = 0; e < slice; ++e) {
            if (out.isFloat())
                out.floatData[offset + e] = static_cast<float>(updates.getD(j * slice + e));
            else
                out.int64Data[offset + e] = updates.getI(j * slice + e);
        }
    }
    return out;
}

Tensor opGatherElements(const Tensor& data, const Tensor& indices, int64_t axis)
{
    const int64_t a = normalizeAxis(axis, data.rank(), "GatherElements");
    if (indices.rank() != data.rank())
        throw ArgumentError("GatherElements: indices of rank " + std::to_string(indices.rank())
                            + " for data of rank " + std::to_string(data.rank()));
    const Shape strides = data.strides();
    const Int64Buffer idx = indices.asIntList();
    Tensor out = emptyLike(data, indices.shape);
    for (int64_t i = 0, n = indices.length(); i < n; ++i) {
        Shape c = unflatten(i, indices.shape);
        c[a] = correctedIndex(idx[i], data.shape[a], "GatherElements", a);
        int64_t from = 0;
        for (int64_t d = 0; d < data.rank(); ++d) {
            if (c[d] >= data.shape[d])
                throw ArgumentError("GatherElements: indices dim " + std::to_string(d) + " ("
                                    + std::to_string(indices.shape[d]) + ") exceeds the data's ("
                                    + std::to_string(data.shape[d]) + ")");
            from += c[d] * strides[d];
        }
        copyElement(data, from, out, i);
    }
    return out;
}

Tensor opTile(const Tensor& x, const std::vector<int64_t>& repeats)
{
    if (static_cast<int64_t>(repeats.size()) != x.rank())
        throw ArgumentError("Tile: " + std::to_string(repeats.size()) + " repeats for rank "
                            + std::to_string(x.rank()));
    Shape outShape(x.shape.size());
    for (size_t d = 0; d < outShape.size(); ++d) {
        if (repeats[d] < 0)
            throw ArgumentError("Tile: repeat " + std::to_string(repeats[d]) + " is negative");
        if (__builtin_mul_overflow(x.shape[d], repeats[d], &outShape[d]))
            throw ArgumentError("Tile: the result shape overflows");
    }
    Tensor out = emptyLike(x, outShape);
    const int64_t n = checkedCount(outShape, "Tile");
    const Shape strides = x.strides();
    Shape c(outShape.size(), 0);
    for (int64_t i = 0; i < n; ++i) {
        int64_t from = 0;
        for (size_t d = 0; d < c.size(); ++d)
            from += (c[d] % x.shape[d]) * strides[d];
        copyElement(x, from, out, i);
        for (size_t d = c.size(); d-- > 0;) {
            if (++c[d] < outShape[d])
                break;
            c[d] = 0;
        }
    }
    return out;
}

Tensor opTrilu(const Tensor& x, int64_t k, bool upper)
{
    if (x.rank() < 2)
        throw ArgumentError("Trilu: input of rank " + std::to_string(x.rank()) + "; needs rank 2 or more");
    const int64_t rows = x.shape[x.rank() - 2], cols = x.shape.back();
    Tensor out = emptyLike(x, x.shape);
    // An empty matrix has nothing to keep.
    if (rows == 0 || cols == 0)
        return out;
    const int64_t matrices = x.length() / (rows * cols);
    for (int64_t m = 0; m < matrices; ++m)
        for (int64_t r = 0; r < rows; ++r)
            for (int64_t c = 0; c < cols; ++c) {
                const int64_t diagonal = c - r;
                if (upper ? diagonal >= k : diagonal <= k)
                    copyElement(x, (m * rows + r) * cols + c, out, (m * rows + r) * cols + c);
            }
    return out;
}

Tensor opNonZero(const Tensor& x)
{
    std::vector<int64_t> positions;
    for (int64_t i = 0, n = x.length(); i < n; ++i)
        if (x.getD(i) != 0)  // true for NaN, false for -0
            positions.push_back(i);
    const int64_t rows = std::max<int64_t>(x.rank(), 1), count = static_cast<int64_t>(positions.size());
    Int64Buffer out(rows * count);
    const Shape strides = x.rank() == 0 ? Shape{1} : x.strides();
    for (int64_t p = 0; p < count; ++p) {
        int64_t rest = positions[p];
        for (int64_t j = 0; j < rows; ++j) {
            out[j * count + p] = rest / strides[j];
            rest %= strides[j];
        }
    }
    return Tensor::fromInt64(out, {rows, count});
}

Tensor opCumSum(const Tensor& x, int64_t axis, bool exclusive, bool reverse)
{
    const int64_t a = normalizeAxis(axis, x.rank(), "CumSum");
    int64_t outer = 1, inner = 1;
    for (int64_t d = 0; d < a; ++d)
        outer *= x.shape[d];
    for (int64_t d = a + 1; d < x.rank(); ++d)
        inner *= x.shape[d];
    const int64_t n = x.shape[a];
    Tensor out = emptyLike(x, x.shape);
    for (int64_t o = 0; o < outer; ++o)
        for (int64_t in = 0; in < inner; ++in) {
            float sf = 0;
            int64_t si = 0;
            for (int64_t step = 0; step < n; ++step) {
                const int64_t j = reverse ? n - 1 - step : step;
                const int64_t at = (o * n + j) * inner + in;
                if (out.isFloat()) {
                    const float before = sf;
                    sf = static_cast<float>(static_cast<double>(sf) + x.floatData[at]);
                    out.floatData[at] = exclusive ? before : sf;
                } else {
                    const int64_t before = si;
                    si = static_cast<int64_t>(static_cast<uint64_t>(si) + static_cast<uint64_t>(x.getI(at)));
                    out.int64Data[at] = exclusive ? before : si;
                }
            }
        }
    return out;
}

}  // namespace onnxi
