#include "onnx_interpreter/kernels/selection_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "onnx_interpreter/kernels/elementwise_core.h"

namespace onnxi {

namespace {

// Total order: -0 below +0, NaN above everything and equal to itself.
bool totalLess(double a, double b)
{
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    if (a == b)
        return std::signbit(a) && !std::signbit(b);
    return a < b;
}

struct AxisSplit {
    int64_t outer = 1, n = 1, inner = 1;
};

AxisSplit splitAt(const Shape& shape, int64_t axis)
{
    AxisSplit s;
    for (int64_t i = 0; i < static_cast<int64_t>(shape.size()); ++i)
        (i < axis ? s.outer : i == axis ? s.n : s.inner) *= shape[i];
    return s;
}

Tensor fromDoubles(const std::vector<double>& v, Shape shape, bool asFloat, const char* op)
{
    const auto n = static_cast<int64_t>(v.size());
    if (asFloat) {
        FloatBuffer out(n);
        for (int64_t i = 0; i < n; ++i)
            out[i] = static_cast<float>(v[i]);
        return Tensor::fromFloat(out, std::move(shape));
    }
    Int64Buffer out(n);
    for (int64_t i = 0; i < n; ++i) {
        if (!std::isfinite(v[i]))
            throw ArgumentError(std::string(op) + ": the result " + std::to_string(v[i])
                                + " has no integer value (an empty reduction of integers)");
        out[i] = Tensor::floatToInt(v[i]);
    }
    return Tensor::fromInt64(out, std::move(shape));
}

// Folds every element into the accumulator of its kept position, in flat order.
template <class Fold>
Tensor foldAxes(const Tensor& x, const Axes& axes, bool keepdims, double init, Fold fold, const char* op)
{
    const int64_t rank = x.rank();
    std::vector<bool> reduced(rank, !axes.has_value());
    if (axes)
        for (int64_t a : *axes)
            reduced[normalizeAxis(a, rank, op)] = true;

    Shape outShape, cellStride(rank, 0);
    int64_t cells = 1;
    for (int64_t d = rank - 1; d >= 0; --d)
        if (!reduced[d]) {
            cellStride[d] = cells;
            cells *= x.shape[d];
        }
    for (int64_t d = 0; d < rank; ++d)
        if (!reduced[d])
            outShape.push_back(x.shape[d]);
        else if (keepdims)
            outShape.push_back(1);

    std::vector<double> acc(static_cast<size_t>(cells), init);
    Shape index(rank, 0);
    int64_t cell = 0;
    for (int64_t i = 0, n = x.length(); i < n; ++i) {
        acc[cell] = fold(acc[cell], x.getD(i));
        for (int64_t d = rank - 1; d >= 0; --d) {
            cell += cellStride[d];
            if (++index[d] < x.shape[d])
                break;
            cell -= cellStride[d] * x.shape[d];
            index[d] = 0;
        }
    }
    return fromDoubles(acc, outShape, x.isFloat(), op);
}

}  // namespace

std::vector<Tensor> opTopK(const Tensor& x, int64_t k, int64_t axis, bool largest)
{
    const int64_t a = normalizeAxis(axis, x.rank(), "TopK");
    const AxisSplit s = splitAt(x.shape, a);
    if (k < 0 || k > s.n)
        throw ArgumentError("TopK: k = " + std::to_string(k) + " is outside the axis length " + std::to_string(s.n));
    Shape outShape = x.shape;
    outShape[a] = k;
    const int64_t total = checkedCount(outShape, "TopK");
    Int64Buffer indices(total);
    std::vector<int64_t> order(static_cast<size_t>(s.n));
    for (int64_t o = 0; o < s.outer; ++o)
        for (int64_t in = 0; in < s.inner; ++in) {
            const int64_t base = o * s.n * s.inner + in;
            auto value = [&](int64_t j) { return x.getD(base + j * s.inner); };
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](int64_t i, int64_t j) {
                const double vi = value(i), vj = value(j);
                if (vi == vj)
                    return false;  // stable: the lower index stays first
                return largest ? totalLess(vj, vi) : totalLess(vi, vj);
            });
            for (int64_t j = 0; j < k; ++j) {
                const int64_t at = o * k * s.inner + j * s.inner + in;
                indices[at] = order[j];
            }
        }
    // The chosen elements themselves, so integers beyond double precision come back exact.
    const int64_t span = s.n * s.inner;
    auto source = [&](int64_t at) { return at / (k * s.inner) * span + indices[at] * s.inner + at % s.inner; };
    if (x.isFloat()) {
        FloatBuffer values(total);
        for (int64_t at = 0; at < total; ++at)
            values[at] = x.floatData[source(at)];
        return {Tensor::fromFloat(values, outShape), Tensor::fromInt64(indices, outShape)};
    }
    Int64Buffer values(total);
    for (int64_t at = 0; at < total; ++at)
        values[at] = x.getI(source(at));
    return {Tensor::fromInt64(values, outShape), Tensor::fromInt64(indices, outShape)};
}

Tensor opArgMinMax(const Tensor& x, int64_t axis, bool keepdims, bool max, bool selectLastIndex)
{
    const char* op = max ? "ArgMax" : "ArgMin";
    const int64_t a = normalizeAxis(axis, x.rank(), op);
    const AxisSplit s = splitAt(x.shape, a);
    if (s.n == 0)
        throw ArgumentError(std::string(op) + ": axis " + std::to_string(axis) + " has length 0");
    Shape outShape = x.shape;
    if (keepdims)
        outShape[a] = 1;
    else
        outShape.erase(outShape.begin() + a);
    Int64Buffer out(s.outer * s.inner);
    for (int64_t o = 0; o < s.outer; ++o)
        for (int64_t in = 0; in < s.inner; ++in) {
            const int64_t base = o * s.n * s.inner + in;
            double best = x.getD(base);
            int64_t bestIndex = 0;
            for (int64_t j = 1; j < s.n; ++j) {
                const double v = x.getD(base + j * s.inner);
                const bool better = max ? (selectLastIndex ? v >= best : v > best)
                                        : (selectLastIndex ? v <= best : v < best);
                if (better) {
                    best = v;
                    bestIndex = j;
                }
            }
            out[o * s.inner + in] = bestIndex;
        }
    return Tensor::fromInt64(out, outShape);
}

Tensor opNonMaxSuppression(const Tensor& boxes, const Tensor& scores, bool centerPointBox, int64_t maxPerClass,
                           std::optional<double> scoreThreshold, double iouThreshold)
{
    if (boxes.rank() != 3 || boxes.shape[2] != 4 || scores.rank() != 3 || scores.shape[0] != boxes.shape[0]
        || scores.shape[2] != boxes.shape[1])
        throw ArgumentError("NonMaxSuppression: boxes " + shapeToString(boxes.shape) + " and scores "
                            + shapeToString(scores.shape) + " do not match [batches, boxes, 4] and "
                            "[batches, classes, boxes]");
    if (maxPerClass <= 0)
        return Tensor::fromInt64(Int64Buffer(0), {0, 3});
    const int64_t batches = boxes.shape[0], nBoxes = boxes.shape[1], classes = scores.shape[1];

    struct Corners {
        double ymin, xmin, ymax, xmax;
        double area() const { return (xmax - xmin) * (ymax - ymin); }
    };
    auto corners = [&](int64_t b, int64_t i) {
        const int64_t at = (b * nBoxes + i) * 4;
        const double v0 = boxes.getD(at), v1 = boxes.getD(at + 1), v2 = boxes.getD(at + 2), v3 = boxes.getD(at + 3);
        if (centerPointBox)
            return Corners{v1 - v3 / 2, v0 - v2 / 2, v1 + v3 / 2, v0 + v2 / 2};
        return Corners{std::min(v0, v2), std::min(v1, v3), std::max(v0, v2), std::max(v1, v3)};
    };
    auto iou = [](const Corners& p, const Corners& q) {
        const double w = std::min(p.xmax, q.xmax) - std::max(p.xmin, q.xmin);
        const double h = std::min(p.ymax, q.ymax) - std::max(p.ymin, q.ymin);
        if (w <= 0 || h <= 0)
            return 0.0;
        return w * h / (p.area() + q.area() - w * h);
    };

    std::vector<int64_t> triples;
    std::vector<int64_t> order(static_cast<size_t>(nBoxes));
    std::vector<Corners> selected;
    for (int64_t b = 0; b < batches; ++b)
        for (int64_t c = 0; c < classes; ++c) {
            const int64_t base = (b * classes + c) * nBoxes;
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](int64_t i, int64_t j) {
                return totalLess(scores.getD(base + j), scores.getD(base + i));
            });
            selected.clear();
            for (int64_t i : order) {
                if (static_cast<int64_t>(selected.size()) >= maxPerClass)
                    break;
                const double score = scores.getD(base + i);
                if (scoreThreshold && score <= *scoreThreshold)
                    break;
                const Corners box = corners(b, i);
                if (std::any_of(selected.begin(), selected.end(),
                                [&](const Corners& s) { return iou(box, s) > iouThreshold; }))
                    continue;
                selected.push_back(box);
                triples.insert(triples.end(), {b, c, i});
            }
        }
    const auto n = static_cast<int64_t>(triples.size() / 3);
    return Tensor::fromInt64(Int64Buffer(std::move(triples)), {n, 3});
}

Tensor opReduceMinMax(const Tensor& x, const Axes& axes, bool keepdims, bool max)
{
    const char* op = max ? "ReduceMax" : "ReduceMin";
    const double init = max ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (max)
        return foldAxes(x, axes, keepdims, init, [](double acc, double v) { return v > acc ? v : acc; }, op);
    return foldAxes(x, axes, keepdims, init, [](double acc, double v) { return v < acc ? v : acc; }, op);
}

Tensor opReduceProd(const Tensor& x, const Axes& axes, bool keepdims)
{
    return foldAxes(x, axes, keepdims, 1.0, [](double acc, double v) { return acc * v; }, "ReduceProd");
}

}  // namespace onnxi
