#include "onnx_interpreter/kernels/elementwise_core.h"

#include <cmath>

#include "onnx_interpreter/kernels/vector_builds.h"
#include "onnx_interpreter/pool/parallel_for.h"

namespace onnxi {

Shape broadcastShape(const Shape& a, const Shape& b)
{
    const size_t r = std::max(a.size(), b.size());
    Shape out(r);
    for (size_t i = 0; i < r; ++i) {
        const int64_t da = i < r - a.size() ? 1 : a[i - (r - a.size())];
        const int64_t db = i < r - b.size() ? 1 : b[i - (r - b.size())];
        if (da != db && da != 1 && db != 1)
            throw ArgumentError("Cannot broadcast shapes " + shapeToString(a) + " and " + shapeToString(b));
        out[i] = da == 1 ? db : da;
    }
    return out;
}

bool shapeEq(const Shape& a, const Shape& b) { return a == b; }

Shape unflatten(int64_t i, const Shape& shape)
{
    Shape idx(shape.size());
    for (size_t d = shape.size(); d-- > 0;) {
        if (shape[d] > 0) {
            idx[d] = i % shape[d];
            i /= shape[d];
        }
    }
    return idx;
}

int64_t flattenBroadcast(const Shape& index, const Shape& shape)
{
    const size_t R = index.size(), r = shape.size();
    int64_t offset = 0, stride = 1;
    for (size_t i = r; i-- > 0;) {
        if (shape[i] != 1)
            offset += index[R - r + i] * stride;
        stride *= shape[i];
    }
    return offset;
}

int64_t roundToInt64(double value)
{
    const double r = std::round(value);
    if (!std::isfinite(r) || r >= 9223372036854775808.0 || r < -9223372036854775808.0)
        throw ArgumentError("Integer result " + std::to_string(value) + " cannot be represented as int64");
    return static_cast<int64_t>(r);
}

int64_t normalizeAxis(int64_t axis, int64_t rank, const char* op)
{
    const int64_t a = axis < 0 ? axis + rank : axis;
    if (a < 0 || a >= rank)
        throw ArgumentError(std::string(op) + ": axis " + std::to_string(axis) + " is outside rank "
                            + std::to_string(rank));
    return a;
}

BroadcastWalker::BroadcastWalker(const Shape& out, const std::vector<const Shape*>& operands)
    : out_(out), index_(out.size(), 0), offsets_(operands.size(), 0)
{
    const size_t R = out.size();
    for (const Shape* s : operands) {
        Shape st(R, 0);
        int64_t stride = 1;
        for (size_t i = s->size(); i-- > 0;) {
            if ((*s)[i] != 1)
                st[R - s->size() + i] = stride;
            stride *= (*s)[i];
        }
        strides_.push_back(std::move(st));
    }
}

void BroadcastWalker::next()
{
    for (size_t d = out_.size(); d-- > 0;) {
        ++index_[d];
        for (size_t k = 0; k < offsets_.size(); ++k)
            offsets_[k] += strides_[k][d];
        if (index_[d] < out_[d])
            return;
        for (size_t k = 0; k < offsets_.size(); ++k)
            offsets_[k] -= strides_[k][d] * out_[d];
        index_[d] = 0;
    }
}

namespace {

template <class Store>
void binaryLoop(const Tensor& a, const Tensor& b, const std::function<double(double, double)>& f, const Shape& out,
                Store store)
{
    if (shapeEq(a.shape, b.shape)) {
        for (int64_t i = 0, len = a.length(); i < len; ++i)
            store(i, f(a.getD(i), b.getD(i)));
    } else if (b.length() == 1 && a.rank() >= b.rank()) {
        const double bv = b.getD(0);
        for (int64_t i = 0, len = a.length(); i < len; ++i)
            store(i, f(a.getD(i), bv));
    } else if (a.length() == 1 && b.rank() >= a.rank()) {
        const double av = a.getD(0);
        for (int64_t i = 0, len = b.length(); i < len; ++i)
            store(i, f(av, b.getD(i)));
    } else {
        BroadcastWalker w(out, {&a.shape, &b.shape});
        for (int64_t i = 0, len = shapeProduct(out); i < len; ++i, w.next())
            store(i, f(a.getD(w.offset(0)), b.getD(w.offset(1))));
    }
}

Shape binaryShape(const Tensor& a, const Tensor& b)
{
    if (shapeEq(a.shape, b.shape))
        return a.shape;
    if (b.length() == 1 && a.rank() >= b.rank())
        return a.shape;
    if (a.length() == 1 && b.rank() >= a.rank())
        return b.shape;
    return broadcastShape(a.shape, b.shape);
}

}  // namespace

Tensor elementwiseBinary(const Tensor& a, const Tensor& b, const std::function<double(double, double)>& f)
{
    const Shape out = binaryShape(a, b);
    const int64_t n = checkedCount(out, "broadcast");
    if (a.isFloat() || b.isFloat()) {
        FloatBuffer buf(n);
        binaryLoop(a, b, f, out, [&](int64_t i, double v) { buf[i] = static_cast<float>(v); });
        return Tensor::fromFloat(buf, out);
    }
    Int64Buffer buf(n);
    binaryLoop(a, b, f, out, [&](int64_t i, double v) { buf[i] = roundToInt64(v); });
    return Tensor::fromInt64(buf, out);
}

Tensor elementwiseUnary(const Tensor& x, const std::function<double(double)>& f)
{
    const int64_t n = x.length();
    FloatBuffer out = FloatBuffer::uninitialized(n);
    // The element functions are pure, so a pool may take a share of the elements.
    if (x.isFloat()) {
        const float* in = x.floatData.data();
        parallelFor(n, kMinParallelElements / 8, [&](int64_t from, int64_t to) {
            for (int64_t i = from; i < to; ++i)
                out[i] = static_cast<float>(f(in[i]));
        });
    } else {
        for (int64_t i = 0; i < n; ++i)
            out[i] = static_cast<float>(f(x.getD(i)));
    }
    return Tensor::fromFloat(out, x.shape);
}

Tensor unaryInt(const Tensor& x, const std::function<int64_t(int64_t)>& f)
{
    const int64_t n = x.length();
    Int64Buffer out(n);
    for (int64_t i = 0; i < n; ++i)
        out[i] = f(x.getI(i));
    return Tensor::fromInt64(out, x.shape);
}

namespace {

Shape withoutLeadingOnes(const Shape& s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == 1)
        ++i;
    return Shape(s.begin() + static_cast<std::ptrdiff_t>(i), s.end());
}

bool isSuffix(const Shape& small, const Shape& large)
{
    return small.size() <= large.size() && std::equal(small.rbegin(), small.rend(), large.rbegin());
}

// Padded to rank r, s is 1s, then a block of t's dims, then only 1s (one value per index of that block, repeated
// over the trailing dims and over the leading ones, as a per-channel bias [1, C, 1, 1] on a batch is): `rows` is
// the number of t's leading indices up to the block's end, `period` the block's size, so that row o takes s's
// value o mod period; both are 0 when s has some other layout.
struct LeadingBlock {
    int64_t rows = 0, period = 0;
};

LeadingBlock leadingBlock(const Shape& s, const Shape& t)
{
    const size_t r = t.size();
    if (s.size() > r)
        return {};
    Shape padded(r - s.size(), 1);
    padded.insert(padded.end(), s.begin(), s.end());
    size_t k = r;
    while (k > 0 && padded[k - 1] == 1)
        --k;
    size_t j = 0;
    while (j < k && padded[j] == 1)
        ++j;
    if (k == r || !std::equal(padded.begin() + static_cast<std::ptrdiff_t>(j),
                              padded.begin() + static_cast<std::ptrdiff_t>(k), t.begin() + static_cast<std::ptrdiff_t>(j)))
        return {};
    const auto dims = [&](size_t from) {
        return shapeProduct(Shape(t.begin() + static_cast<std::ptrdiff_t>(from), t.begin() + static_cast<std::ptrdiff_t>(k)));
    };
    return {dims(0), dims(j)};
}

}  // namespace

namespace {

// out[j] = ra[j * as1] op rb[j * bs1] for j in [begin, end). Single precision gives the same values as the double
// result rounded to float32: double has more than twice float's precision plus two bits, so rounding twice
// equals rounding once for + - * /. The unit-stride and repeated-operand rows get their own loops so that they
// vectorise.
template <Arith op>
inline __attribute__((always_inline)) void arithRowBody(const float* ra, const float* rb, float* ro, int64_t begin,
                                                        int64_t end, int64_t as1, int64_t bs1)
{
    const auto fn = [](float x, float y) {
        if constexpr (op == Arith::add)
            return x + y;
        else if constexpr (op == Arith::sub)
            return x - y;
        else if constexpr (op == Arith::mul)
            return x * y;
        else
            return x / y;
    };
    if (as1 == 1 && bs1 == 1) {
        for (int64_t j = begin; j < end; ++j)
            ro[j] = fn(ra[j], rb[j]);
    } else if (as1 == 1 && bs1 == 0) {
        const float y = rb[0];
        for (int64_t j = begin; j < end; ++j)
            ro[j] = fn(ra[j], y);
    } else if (as1 == 0 && bs1 == 1) {
        const float x = ra[0];
        for (int64_t j = begin; j < end; ++j)
            ro[j] = fn(x, rb[j]);
    } else {
        for (int64_t j = begin; j < end; ++j)
            ro[j] = fn(ra[j * as1], rb[j * bs1]);
    }
}

using ArithRowFn = void (*)(const float*, const float*, float*, int64_t, int64_t, int64_t, int64_t);

template <Arith op>
__attribute__((target("avx512f"))) void arithRowAvx512(const float* ra, const float* rb, float* ro, int64_t begin,
                                                        int64_t end, int64_t as1, int64_t bs1)
{
    arithRowBody<op>(ra, rb, ro, begin, end, as1, bs1);
}

template <Arith op>
__attribute__((target("avx2"))) void arithRowAvx2(const float* ra, const float* rb, float* ro, int64_t begin,
                                                  int64_t end, int64_t as1, int64_t bs1)
{
    arithRowBody<op>(ra, rb, ro, begin, end, as1, bs1);
}

template <Arith op>
void arithRowBaseline(const float* ra, const float* rb, float* ro, int64_t begin, int64_t end, int64_t as1,
                      int64_t bs1)
{
    arithRowBody<op>(ra, rb, ro, begin, end, as1, bs1);
}

template <Arith op>
ArithRowFn widestArithRow()
{
    static const ArithRowFn row = widestBuild<ArithRowFn>(arithRowAvx512<op>, arithRowAvx2<op>, arithRowBaseline<op>);
    return row;
}

ArithRowFn arithRow(Arith op)
{
    switch (op) {
    case Arith::add: return widestArithRow<Arith::add>();
    case Arith::sub: return widestArithRow<Arith::sub>();
    case Arith::mul: return widestArithRow<Arith::mul>();
    case Arith::div: break;
    }
    return widestArithRow<Arith::div>();
}

}  // namespace

std::optional<Tensor> arithFloatFast(const Tensor& a, const Tensor& b, Arith op)
{
    if (!a.isFloat() || !b.isFloat())
        return std::nullopt;
    const float* pa = a.floatData.data();
    const float* pb = b.floatData.data();
    const ArithRowFn row = arithRow(op);
    // out[o * inner + j] = a[(o mod aPeriod) * as0 + j * as1] op b[(o mod bPeriod) * bs0 + j * bs1].
    auto make = [&](const Shape& shape, int64_t outer, int64_t inner, int64_t as0, int64_t as1, int64_t bs0,
                    int64_t bs1, int64_t aPeriod = 0, int64_t bPeriod = 0) {
        FloatBuffer out = FloatBuffer::uninitialized(shapeProduct(shape));
        float* po = out.data();
        aPeriod = aPeriod ? aPeriod : outer;
        bPeriod = bPeriod ? bPeriod : outer;
        auto rows = [&](int64_t oBegin, int64_t oEnd, int64_t jBegin, int64_t jEnd) {
            for (int64_t o = oBegin; o < oEnd; ++o)
                row(pa + o % aPeriod * as0, pb + o % bPeriod * bs0, po + o * inner, jBegin, jEnd, as1, bs1);
        };
        // A pool may take a share of the rows, or of the one long row.
        if (outer == 1)
            parallelFor(inner, kMinParallelElements, [&](int64_t from, int64_t to) { rows(0, 1, from, to); });
        else
            parallelFor(outer, std::max<int64_t>(1, kMinParallelElements / std::max<int64_t>(inner, 1)),
                        [&](int64_t from, int64_t to) { rows(from, to, 0, inner); });
        return Tensor::fromFloat(out, shape);
    };
    const int64_t la = a.length(), lb = b.length();
    if (shapeEq(a.shape, b.shape))
        return make(a.shape, 1, la, 0, 1, 0, 1);
    if (lb == 1 && b.rank() <= a.rank())
        return make(a.shape, 1, la, 0, 1, 0, 0);
    if (la == 1 && a.rank() <= b.rank())
        return make(b.shape, 1, lb, 0, 0, 0, 1);
    const int64_t r = a.rank();
    if (r >= 1 && b.rank() == r && b.shape[r - 1] == 1 && a.shape[r - 1] > 1
        && std::equal(a.shape.begin(), a.shape.end() - 1, b.shape.begin())) {
        const int64_t cols = a.shape[r - 1];
        return make(a.shape, lb, cols, cols, 1, 1, 0);
    }
    // One operand repeats along the leading axes of the other.
    const Shape out = broadcastShape(a.shape, b.shape);
    const Shape sa = withoutLeadingOnes(a.shape), sb = withoutLeadingOnes(b.shape);
    if (isSuffix(sb, sa) && la == shapeProduct(out) && lb > 0)
        return make(out, la / lb, lb, lb, 1, 0, 1);
    if (isSuffix(sa, sb) && lb == shapeProduct(out) && la > 0)
        return make(out, lb / la, la, 0, 1, la, 1);
    // One value per leading index repeated over the trailing dims, as a per-channel scale or bias [1, C, 1, 1] is.
    if (la == shapeProduct(out) && la > 0)
        if (const auto [n, period] = leadingBlock(b.shape, a.shape); n)
            return make(out, n, la / n, la / n, 1, 1, 0, n, period);
    if (lb == shapeProduct(out) && lb > 0)
        if (const auto [n, period] = leadingBlock(a.shape, b.shape); n)
            return make(out, n, lb / n, 1, 0, lb / n, 1, period, n);
    return std::nullopt;
}

}  // namespace onnxi
