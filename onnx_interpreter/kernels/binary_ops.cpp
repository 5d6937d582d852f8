#include "onnx_interpreter/kernels/binary_ops.h"

#include <cmath>
#include <limits>

#include "onnx_interpreter/kernels/elementwise_core.h"

namespace onnxi {
namespace {

Tensor arith(const Tensor& a, const Tensor& b, Arith op, double (*f)(double, double))
{
    if (auto fast = arithFloatFast(a, b, op))
        return *fast;
    return elementwiseBinary(a, b, f);
}

Tensor integerDivision(const Tensor& a, const Tensor& b)
{
    const Int64Buffer ia = a.asIntList(), ib = b.asIntList();
    const bool scalar = !shapeEq(a.shape, b.shape);
    const int64_t n = a.length();
    Int64Buffer out(n);
    for (int64_t i = 0; i < n; ++i) {
        const int64_t d = scalar ? ib[0] : ib[i];
        if (d == 0)
            throw ArgumentError("Integer division by zero");
        // The one quotient that does not fit wraps, as two's complement division does.
        out[i] = (d == -1 && ia[i] == std::numeric_limits<int64_t>::min()) ? ia[i] : ia[i] / d;
    }
    return Tensor::fromInt64(out, a.shape);
}

double minOf(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<double>::quiet_NaN();
    if (a == b)
        return std::signbit(a) ? a : b;
    return a < b ? a : b;
}

double maxOf(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<double>::quiet_NaN();
    if (a == b)
        return std::signbit(a) ? b : a;
    return a > b ? a : b;
}

Tensor fold(const std::vector<Tensor>& inputs, double (*m)(double, double), const char* op)
{
    if (inputs.empty())
        throw ArgumentError(std::string(op) + " needs at least one input");
    Tensor result = inputs[0];
    for (size_t i = 1; i < inputs.size(); ++i)
        result = elementwiseBinary(result, inputs[i], m);
    return result;
}

}  // namespace

Tensor opAdd(const Tensor& a, const Tensor& b)
{
    return arith(a, b, Arith::add, [](double x, double y) { return x + y; });
}

Tensor opSub(const Tensor& a, const Tensor& b)
{
    return arith(a, b, Arith::sub, [](double x, double y) { return x - y; });
}

Tensor opMul(const Tensor& a, const Tensor& b)
{
    return arith(a, b, Arith::mul, [](double x, double y) { return x * y; });
}

Tensor opDiv(const Tensor& a, const Tensor& b)
{
    if (a.isFloat() || b.isFloat())
        return arith(a, b, Arith::div, [](double x, double y) { return x / y; });
    if (shapeEq(a.shape, b.shape) || (b.length() == 1 && a.rank() >= b.rank()))
        return integerDivision(a, b);
    return elementwiseBinary(a, b, [](double x, double y) { return std::trunc(x / y); });
}

Tensor opMod(const Tensor& a, const Tensor& b, bool fmod)
{
    if (fmod)
        return elementwiseBinary(a, b, [](double x, double y) { return std::fmod(x, y); });
    // The remainder takes the divisor's sign, as ONNX (and numpy) define it.
    return elementwiseBinary(a, b, [](double x, double y) {
        double r = std::fmod(x, y);
        if (r == 0)
            return 0.0;
        if ((r < 0) != (y < 0))
            r += y;
        return r;
    });
}

double powerFunction(double b, double e)
{
    if (e == 0)
        return 1;
    if (e == 1)
        return b;
    if (e == 2)
        return b * b;
    if (e == 3)
        return b * b * b;
    if (b == 1)
        return 1;
    if (std::isnan(b) || std::isnan(e))
        return std::numeric_limits<double>::quiet_NaN();
    if (e == 0.5 && b != -std::numeric_limits<double>::infinity())
        return b == 0 ? 0 : std::sqrt(b);
    return std::pow(b, e);
}

Tensor opPow(const Tensor& x, const Tensor& y)
{
    if (x.isFloat() && y.length() == 1 && x.rank() >= y.rank()) {
        const double e = y.getD(0);
        const int64_t n = x.length();
        FloatBuffer out(n);
        const float* px = x.floatData.data();
        for (int64_t i = 0; i < n; ++i)
            out[i] = static_cast<float>(e == 2 ? double(px[i]) * px[i] : powerFunction(px[i], e));
        return Tensor::fromFloat(out, x.shape);
    }
    return elementwiseBinary(x, y, powerFunction);
}

Tensor opMin(const std::vector<Tensor>& inputs) { return fold(inputs, minOf, "Min"); }
Tensor opMax(const std::vector<Tensor>& inputs) { return fold(inputs, maxOf, "Max"); }

Tensor boolBinary(const Tensor& a, const Tensor& b, bool (*predicate)(double, double))
{
    Shape out;
    if (shapeEq(a.shape, b.shape) || (b.length() == 1 && a.rank() >= b.rank())) {
        out = a.shape;
        const bool single = !shapeEq(a.shape, b.shape);
        Int64Buffer buf(a.length());
        for (int64_t i = 0; i < a.length(); ++i)
            buf[i] = predicate(a.getD(i), b.getD(single ? 0 : i));
        return Tensor::fromInt64(buf, out);
    }
    if (a.length() == 1 && b.rank() >= a.rank()) {
        Int64Buffer buf(b.length());
        for (int64_t i = 0; i < b.length(); ++i)
            buf[i] = predicate(a.getD(0), b.getD(i));
        return Tensor::fromInt64(buf, b.shape);
    }
    out = broadcastShape(a.shape, b.shape);
    const int64_t n = checkedCount(out, "broadcast");
    Int64Buffer buf(n);
    BroadcastWalker w(out, {&a.shape, &b.shape});
    for (int64_t i = 0; i < n; ++i, w.next())
        buf[i] = predicate(a.getD(w.offset(0)), b.getD(w.offset(1)));
    return Tensor::fromInt64(buf, out);
}

Tensor opEqual(const Tensor& a, const Tensor& b)
{
    return boolBinary(a, b, [](double x, double y) { return x == y; });
}
Tensor opLess(const Tensor& a, const Tensor& b)
{
    return boolBinary(a, b, [](double x, double y) { return x < y; });
}
Tensor opLessOrEqual(const Tensor& a, const Tensor& b)
{
    return boolBinary(a, b, [](double x, double y) { return x <= y; });
}
Tensor opGreater(const Tensor& a, const Tensor& b)
{
    return boolBinary(a, b, [](double x, double y) { return x > y; });
}
Tensor opGreaterOrEqual(const Tensor& a, const Tensor& b)
{
    return boolBinary(a, b, [](double x, double y) { return x >= y; });
}
Tensor opAnd(const Tensor& a, const Tensor& b)
{
    return boolBinary(a, b, [](double x, double y) { return x != 0 && y != 0; });
}
Tensor opOr(const Tensor& a, const Tensor& b)
{
    return boolBinary(a, b, [](double x, double y) { return x != 0 || y != 0; });
}

Tensor opWhere(const Tensor& cond, const Tensor& x, const Tensor& y)
{
    const Shape out = broadcastShape(broadcastShape(cond.shape, x.shape), y.shape);
    const int64_t n = checkedCount(out, "Where");
    BroadcastWalker w(out, {&cond.shape, &x.shape, &y.shape});
    auto pick = [&]() {
        const double c = cond.getD(w.offset(0));
        return (c != 0 || std::isnan(c)) ? x.getD(w.offset(1)) : y.getD(w.offset(2));
    };
    if (x.isFloat() || y.isFloat()) {
        FloatBuffer buf(n);
        for (int64_t i = 0; i < n; ++i, w.next())
            buf[i] = static_cast<float>(pick());
        return Tensor::fromFloat(buf, out);
    }
    Int64Buffer buf(n);
    for (int64_t i = 0; i < n; ++i, w.next())
        buf[i] = roundToInt64(pick());
    return Tensor::fromInt64(buf, out);
}

}  // namespace onnxi
