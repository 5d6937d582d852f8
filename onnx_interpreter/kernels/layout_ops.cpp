#include "onnx_interpreter/kernels/layout_ops.h"

#include <algorithm>
#include <cmath>

namespace onnxi {

namespace {

enum class PadMode { constant, reflect, edge, wrap };

PadMode padMode(const std::string& mode)
{
    if (mode == "constant")
        return PadMode::constant;
    if (mode == "reflect")
        return PadMode::reflect;
    if (mode == "edge")
        return PadMode::edge;
    if (mode == "wrap")
        return PadMode::wrap;
    throw UnsupportedError("Pad: mode \"" + mode + "\" not supported");
}

// Source coordinate of output coordinate c (already shifted by the begin pad), or -1 for the constant.
int64_t sourceCoordinate(int64_t c, int64_t dim, PadMode mode)
{
    if (c >= 0 && c < dim)
        return c;
    switch (mode) {
    case PadMode::constant: return -1;
    case PadMode::edge: return c < 0 ? 0 : dim - 1;
    case PadMode::wrap: return ((c % dim) + dim) % dim;
    case PadMode::reflect: {
        // Mirroring without repeating the edge has period 2 * (dim - 1).
        const int64_t period = 2 * (dim - 1);
        int64_t m = ((c % period) + period) % period;
        return m < dim ? m : period - m;
    }
    }
    return -1;
}

}  // namespace

Tensor opPad(const Tensor& x, const std::vector<int64_t>& pads, const std::optional<std::vector<int64_t>>& axes,
             const std::string& mode, double value)
{
    const PadMode padding = padMode(mode);
    const int64_t rank = x.rank();
    std::vector<int64_t> begin(rank, 0), end(rank, 0);
    if (axes) {
        const int64_t k = static_cast<int64_t>(axes->size());
        if (static_cast<int64_t>(pads.size()) != 2 * k)
            throw ArgumentError("Pad: " + std::to_string(pads.size()) + " pads for " + std::to_string(k)
                                + " axes; expected " + std::to_string(2 * k));
        std::vector<bool> seen(rank, false);
        for (int64_t j = 0; j < k; ++j) {
            const int64_t a = (*axes)[j] < 0 ? (*axes)[j] + rank : (*axes)[j];
            if (a < 0 || a >= rank)
                throw ArgumentError("Pad: axis " + std::to_string((*axes)[j]) + " is outside rank "
                                    + std::to_string(rank));
            if (seen[a])
                throw ArgumentError("Pad: axis " + std::to_string((*axes)[j]) + " is listed twice");
            seen[a] = true;
            begin[a] = pads[j];
            end[a] = pads[k + j];
        }
    } else {
        if (static_cast<int64_t>(pads.size()) != 2 * rank)
            throw ArgumentError("Pad: " + std::to_string(pads.size()) + " pads for rank " + std::to_string(rank)
                                + "; expected " + std::to_string(2 * rank));
        std::copy(pads.begin(), pads.begin() + rank, begin.begin());
        std::copy(pads.begin() + rank, pads.end(), end.begin());
    }

    Shape outShape(rank);
    std::vector<std::vector<int64_t>> source(rank);
    for (int64_t d = 0; d < rank; ++d) {
        const int64_t dim = x.shape[d];
        int64_t size = 0;
        if (__builtin_add_overflow(dim, begin[d], &size) || __builtin_add_overflow(size, end[d], &size) || size < 0)
            throw ArgumentError("Pad: pads " + std::to_string(begin[d]) + ", " + std::to_string(end[d])
                                + " do not fit axis " + std::to_string(d) + " of length " + std::to_string(dim));
        outShape[d] = size;
        const bool padded = begin[d] > 0 || end[d] > 0;
        if (padded && padding == PadMode::reflect && dim < 2)
            throw ArgumentError("Pad: \"reflect\" needs at least 2 elements on padded axis " + std::to_string(d)
                                + ", which has " + std::to_string(dim));
        if (padded && padding != PadMode::constant && dim == 0)
            throw ArgumentError("Pad: \"" + mode + "\" cannot pad the empty axis " + std::to_string(d));
    }
    const int64_t n = checkedCount(outShape, "Pad");
    for (int64_t d = 0; d < rank; ++d) {
        source[d].resize(outShape[d]);
        for (int64_t c = 0; c < outShape[d]; ++c)
            source[d][c] = sourceCoordinate(c - begin[d], x.shape[d], padding);
    }

    const bool isFloat = x.isFloat();
    if (!isFloat && !std::isfinite(value))
        throw ArgumentError("Pad: the constant " + std::to_string(value) + " has no integer value");
    FloatBuffer floats(isFloat ? n : 0);
    Int64Buffer ints(isFloat ? 0 : n);
    const Int64Buffer xi = isFloat ? Int64Buffer() : x.intData();
    const float fillF = static_cast<float>(value);
    const int64_t fillI = isFloat ? 0 : Tensor::floatToInt(value);
    const Shape strides = x.strides();

    std::vector<int64_t> index(rank, 0);
    for (int64_t i = 0; i < n; ++i) {
        int64_t offset = 0;
        bool inside = true;
        for (int64_t d = 0; d < rank && inside; ++d) {
            const int64_t s = source[d][index[d]];
            inside = s >= 0;
            offset += s * strides[d];
        }
        if (isFloat)
            floats[i] = inside ? x.floatData[offset] : fillF;
        else
            ints[i] = inside ? xi[offset] : fillI;
        for (int64_t d = rank - 1; d >= 0; --d) {
            if (++index[d] < outShape[d])
                break;
            index[d] = 0;
        }
    }
    return isFloat ? Tensor::fromFloat(floats, outShape) : Tensor::fromInt64(ints, outShape);
}

Tensor opFlatten(const Tensor& x, int64_t axis)
{
    const int64_t rank = x.rank();
    const int64_t a = axis < 0 ? axis + rank : axis;
    if (a < 0 || a > rank)
        throw ArgumentError("Flatten: axis " + std::to_string(axis) + " is outside [" + std::to_string(-rank) + ", "
                            + std::to_string(rank) + "]");
    const Shape outer(x.shape.begin(), x.shape.begin() + a), inner(x.shape.begin() + a, x.shape.end());
    Tensor y = x;
    y.shape = {shapeProduct(outer), shapeProduct(inner)};
    return y;
}

}  // namespace onnxi
