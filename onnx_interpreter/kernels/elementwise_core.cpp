#include "onnx_interpreter/kernels/elementwise_core.h"

#include <cmath>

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
    FloatBuffer out(n);
    for (int64_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(f(x.getD(i)));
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

double apply(Arith op, double a, double b)
{
    switch (op) {
    case Arith::add: return a + b;
    case Arith::sub: return a - b;
    case Arith::mul: return a * b;
    case Arith::div: return a / b;
    }
    return 0;
}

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

}  // namespace

std::optional<Tensor> arithFloatFast(const Tensor& a, const Tensor& b, Arith op)
{
    if (!a.isFloat() || !b.isFloat())
        return std::nullopt;
    const float* pa = a.floatData.data();
    const float* pb = b.floatData.data();
    auto make = [&](const Shape& shape, auto element) {
        const int64_t n = shapeProduct(shape);
        FloatBuffer out(n);
        for (int64_t i = 0; i < n; ++i)
            out[i] = static_cast<float>(element(i));
        return Tensor::fromFloat(out, shape);
    };
    if (shapeEq(a.shape, b.shape))
        return make(a.shape, [&](int64_t i) { return apply(op, pa[i], pb[i]); });
    if (b.length() == 1 && b.rank() <= a.rank())
        return make(a.shape, [&](int64_t i) { return apply(op, pa[i], pb[0]); });
    if (a.length() == 1 && a.rank() <= b.rank())
        return make(b.shape, [&](int64_t i) { return apply(op, pa[0], pb[i]); });
    const int64_t r = a.rank();
    if (r >= 1 && b.rank() == r && b.shape[r - 1] == 1 && a.shape[r - 1] > 1
        && std::equal(a.shape.begin(), a.shape.end() - 1, b.shape.begin())) {
        const int64_t cols = a.shape[r - 1];
        return make(a.shape, [&](int64_t i) { return apply(op, pa[i], pb[i / cols]); });
    }
    // One operand repeats along the leading axes of the other.
    const Shape out = broadcastShape(a.shape, b.shape);
    const Shape sa = withoutLeadingOnes(a.shape), sb = withoutLeadingOnes(b.shape);
    if (isSuffix(sb, sa) && a.length() == shapeProduct(out) && b.length() > 0) {
        const int64_t nb = b.length();
        return make(out, [&](int64_t i) { return apply(op, pa[i], pb[i % nb]); });
    }
    if (isSuffix(sa, sb) && b.length() == shapeProduct(out) && a.length() > 0) {
        const int64_t na = a.length();
        return make(out, [&](int64_t i) { return apply(op, pa[i % na], pb[i]); });
    }
    return std::nullopt;
}

}  // namespace onnxi
