#include "onnx_interpreter/tensor/tensor.h"

#include <cmath>
#include <limits>

namespace onnxi {

std::string shapeToString(const Shape& shape)
{
    std::string out = "[";
    for (size_t i = 0; i < shape.size(); ++i) {
        if (i)
            out += ", ";
        out += std::to_string(shape[i]);
    }
    return out + "]";
}

int64_t shapeProduct(const Shape& shape)
{
    int64_t n = 1;
    for (int64_t d : shape) {
        if (d < 0)
            throw ArgumentError("Negative dimension in shape " + shapeToString(shape));
        if (d != 0 && n > std::numeric_limits<int64_t>::max() / d)
            throw ArgumentError("Shape " + shapeToString(shape) + " overflows");
        n *= d;
    }
    return n;
}

int64_t checkedCount(const Shape& shape, const char* what)
{
    const int64_t n = shapeProduct(shape);
    if (n > kMaxElements)
        throw ArgumentError(std::string(what) + ": shape " + shapeToString(shape) + " has " + std::to_string(n)
                            + " elements, above the limit of " + std::to_string(kMaxElements));
    return n;
}

const char* dtypeName(DType dtype)
{
    switch (dtype) {
    case DType::float32: return "float32";
    case DType::int64: return "int64";
    case DType::uint8: return "uint8";
    case DType::int8: return "int8";
    }
    return "?";
}

int64_t Tensor::bufferSize() const
{
    switch (dtype) {
    case DType::float32: return floatData.size();
    case DType::int64: return int64Data.size();
    case DType::uint8: return uint8Data.size();
    case DType::int8: return int8Data.size();
    }
    return 0;
}

void Tensor::checkBuffer() const
{
    const int64_t n = shapeProduct(shape);
    if (n != bufferSize())
        throw ArgumentError("Tensor shape " + shapeToString(shape) + " needs " + std::to_string(n)
                            + " elements but its buffer holds " + std::to_string(bufferSize()));
}

Tensor Tensor::fromFloat(FloatBuffer data, Shape shape)
{
    Tensor t;
    t.shape = std::move(shape);
    t.dtype = DType::float32;
    t.floatData = std::move(data);
    t.checkBuffer();
    return t;
}

Tensor Tensor::fromInt64(Int64Buffer data, Shape shape)
{
    Tensor t;
    t.shape = std::move(shape);
    t.dtype = DType::int64;
    t.int64Data = std::move(data);
    t.checkBuffer();
    return t;
}

Tensor Tensor::fromUint8(Uint8Buffer data, Shape shape)
{
    Tensor t;
    t.shape = std::move(shape);
    t.dtype = DType::uint8;
    t.uint8Data = std::move(data);
    t.checkBuffer();
    return t;
}

Tensor Tensor::fromInt8(Int8Buffer data, Shape shape)
{
    Tensor t;
    t.shape = std::move(shape);
    t.dtype = DType::int8;
    t.int8Data = std::move(data);
    t.checkBuffer();
    return t;
}

Tensor Tensor::scalarInt(int64_t value)
{
    Int64Buffer b(1);
    b[0] = value;
    return fromInt64(b, {});
}

Tensor Tensor::scalarFloat(double value)
{
    FloatBuffer b(1);
    b[0] = static_cast<float>(value);
    return fromFloat(b, {});
}

Tensor Tensor::filledFloat(Shape shape, double value)
{
    FloatBuffer b(checkedCount(shape, "filledFloat"));
    std::fill(b.begin(), b.end(), static_cast<float>(value));
    return fromFloat(b, std::move(shape));
}

Tensor Tensor::zerosFloat(Shape shape)
{
    const int64_t n = checkedCount(shape, "tensor");
    return fromFloat(FloatBuffer(n), std::move(shape));
}

Tensor Tensor::zerosInt64(Shape shape)
{
    const int64_t n = checkedCount(shape, "tensor");
    return fromInt64(Int64Buffer(n), std::move(shape));
}

int64_t Tensor::length() const
{
    int64_t n = 1;
    for (int64_t d : shape)
        n *= d;
    return n;
}

Shape Tensor::strides() const
{
    Shape s(shape.size());
    int64_t acc = 1;
    for (size_t i = shape.size(); i-- > 0;) {
        s[i] = acc;
        acc *= shape[i];
    }
    return s;
}

Int64Buffer Tensor::intData() const
{
    if (dtype == DType::float32)
        throw StateError("intData requested from a float32 tensor");
    return asIntList();
}

double Tensor::getD(int64_t i) const
{
    switch (dtype) {
    case DType::float32: return floatData[i];
    case DType::int64: return static_cast<double>(int64Data[i]);
    case DType::uint8: return uint8Data[i];
    case DType::int8: return int8Data[i];
    }
    return 0;
}

int64_t Tensor::getI(int64_t i) const
{
    switch (dtype) {
    case DType::float32: return floatToInt(floatData[i]);
    case DType::int64: return int64Data[i];
    case DType::uint8: return uint8Data[i];
    case DType::int8: return int8Data[i];
    }
    return 0;
}

FloatBuffer Tensor::asFloatList() const
{
    if (dtype == DType::float32)
        return floatData;
    const int64_t n = bufferSize();
    FloatBuffer out(n);
    for (int64_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(getD(i));
    return out;
}

Int64Buffer Tensor::asIntList() const
{
    if (dtype == DType::int64)
        return int64Data;
    const int64_t n = bufferSize();
    Int64Buffer out(n);
    for (int64_t i = 0; i < n; ++i)
        out[i] = getI(i);
    return out;
}

int64_t Tensor::floatToInt(double value)
{
    constexpr double kTwo63 = 9223372036854775808.0;
    if (std::isnan(value))
        return 0;
    if (value >= kTwo63)
        return std::numeric_limits<int64_t>::max();
    if (value < -kTwo63)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

Tensor Tensor::reshape(const Shape& target) const
{
    Shape s = target;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == 0 && i < shape.size())
            s[i] = shape[i];
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != -1)
            continue;
        int64_t known = 1;
        for (size_t j = 0; j < s.size(); ++j)
            if (s[j] != -1 && __builtin_mul_overflow(known, s[j], &known))
                throw ArgumentError("Cannot reshape " + shapeToString(shape) + " to " + shapeToString(target)
                                    + ": the shape overflows");
        if (known == 0)
            known = 1;
        s[i] = length() / known;
        break;
    }
    Tensor t = *this;
    t.shape = s;
    try {
        t.checkBuffer();
    } catch (const ArgumentError&) {
        throw ArgumentError("Cannot reshape " + shapeToString(shape) + " to " + shapeToString(target)
                            + ": element counts differ");
    }
    return t;
}

std::string Tensor::toString() const
{
    return std::string("Tensor(DType.") + dtypeName(dtype) + ", shape=" + shapeToString(shape) + ")";
}

std::string TensorSpec::toString() const
{
    return "TensorSpec(" + name + ", shape=" + shapeToString(shape) + ", elemType=" + std::to_string(elemType) + ")";
}

}  // namespace onnxi
