#include "onnx_interpreter/model/tensor_from_proto.h"

#include <cstring>
#include <limits>

#include "onnx_interpreter/tensor/float16.h"

namespace onnxi {
namespace {

int64_t elementCount(const TensorProto& p)
{
    int64_t n = 1;
    for (int64_t d : p.dims) {
        if (d < 0)
            throw FormatError("Tensor \"" + p.name + "\" has a negative dimension " + std::to_string(d));
        if (d != 0 && n > std::numeric_limits<int64_t>::max() / d)
            throw FormatError("Tensor \"" + p.name + "\" shape " + shapeToString(p.dims) + " overflows");
        n *= d;
    }
    return n;
}

void checkInline(const TensorProto& p, size_t n, int64_t count)
{
    if (static_cast<int64_t>(n) != count)
        throw FormatError("Tensor \"" + p.name + "\" inline data length " + std::to_string(n)
                          + " does not match shape product " + std::to_string(count));
}

// Raw bytes for count elements of the given size, checked as the format requires.
const char* rawFor(const TensorProto& p, int64_t count, int64_t size, int64_t byteCount)
{
    if (p.dataLocation == 1)
        throw StateError("\"" + p.name
                         + "\" stores its weights externally — load the model with OnnxModel.fromFile so the "
                           "companion data file is found");
    if (byteCount / size < count)
        throw FormatError("Tensor \"" + p.name + "\" raw_data too short: " + std::to_string(byteCount) + " bytes for "
                          + std::to_string(count) + " elements of " + std::to_string(size) + " bytes");
    return p.rawData.data();
}

template <class T>
T loadLE(const char* at)
{
    T v;
    std::memcpy(&v, at, sizeof(T));  // x86_64 and the format are both little-endian
    return v;
}

template <class Out, class Raw>
Buffer<Out> fromRaw(const TensorProto& p, int64_t count)
{
    const char* raw = rawFor(p, count, sizeof(Raw), static_cast<int64_t>(p.rawData.size()));
    Buffer<Out> b(count);
    for (int64_t i = 0; i < count; ++i)
        b[i] = static_cast<Out>(loadLE<Raw>(raw + i * sizeof(Raw)));
    return b;
}

}  // namespace

Tensor tensorFromProto(const TensorProto& p)
{
    const int64_t count = elementCount(p);
    const Shape shape = p.dims;
    const auto rawSize = static_cast<int64_t>(p.rawData.size());
    switch (p.dataType) {
    case 1:
        if (!p.floatData.empty()) {
            checkInline(p, p.floatData.size(), count);
            return Tensor::fromFloat(FloatBuffer(p.floatData), shape);
        }
        return Tensor::fromFloat(fromRaw<float, float>(p, count), shape);
    case 2:
    case 3: {
        if (!p.int32Data.empty()) {
            checkInline(p, p.int32Data.size(), count);
            if (p.dataType == 2) {
                Uint8Buffer b(count);
                for (int64_t i = 0; i < count; ++i)
                    b[i] = static_cast<uint8_t>(p.int32Data[i]);
                return Tensor::fromUint8(b, shape);
            }
            Int8Buffer b(count);
            for (int64_t i = 0; i < count; ++i)
                b[i] = static_cast<int8_t>(static_cast<uint8_t>(p.int32Data[i]));
            return Tensor::fromInt8(b, shape);
        }
        rawFor(p, count, 1, rawSize);
        if (p.dataType == 2) {
            Uint8Buffer b(count);
            std::memcpy(b.data(), p.rawData.data(), count);
            return Tensor::fromUint8(b, shape);
        }
        Int8Buffer b(count);
        std::memcpy(b.data(), p.rawData.data(), count);
        return Tensor::fromInt8(b, shape);
    }
    case 6:
        if (!p.int32Data.empty()) {
            checkInline(p, p.int32Data.size(), count);
            Int64Buffer b(count);
            for (int64_t i = 0; i < count; ++i)
                b[i] = p.int32Data[i];
            return Tensor::fromInt64(b, shape);
        }
        return Tensor::fromInt64(fromRaw<int64_t, int32_t>(p, count), shape);
    case 7:
        if (!p.int64Data.empty()) {
            checkInline(p, p.int64Data.size(), count);
            return Tensor::fromInt64(Int64Buffer(p.int64Data), shape);
        }
        return Tensor::fromInt64(fromRaw<int64_t, int64_t>(p, count), shape);
    case 9: {
        const char* raw = rawFor(p, count, 1, rawSize);
        Int64Buffer b(count);
        for (int64_t i = 0; i < count; ++i)
            b[i] = raw[i] != 0 ? 1 : 0;
        return Tensor::fromInt64(b, shape);
    }
    case 10: {
        const char* raw = rawFor(p, count, 2, rawSize);
        FloatBuffer b(count);
        for (int64_t i = 0; i < count; ++i)
            b[i] = halfToFloat(loadLE<uint16_t>(raw + 2 * i));
        return Tensor::fromFloat(b, shape);
    }
    case 11:
        if (!p.doubleData.empty()) {
            checkInline(p, p.doubleData.size(), count);
            FloatBuffer b(count);
            for (int64_t i = 0; i < count; ++i)
                b[i] = static_cast<float>(p.doubleData[i]);
            return Tensor::fromFloat(b, shape);
        }
        return Tensor::fromFloat(fromRaw<float, double>(p, count), shape);
    case 21:
    case 22: {
        // Two elements per byte: the length check counts half-bytes.
        const char* raw = rawFor(p, count, 1, 2 * rawSize);
        auto nibble = [&](int64_t i) {
            const auto byte = static_cast<uint8_t>(raw[i / 2]);
            return (i % 2 == 0) ? (byte & 0x0f) : (byte >> 4);
        };
        if (p.dataType == 21) {
            Uint8Buffer b(count);
            for (int64_t i = 0; i < count; ++i)
                b[i] = static_cast<uint8_t>(nibble(i));
            return Tensor::fromUint8(b, shape);
        }
        Int8Buffer b(count);
        for (int64_t i = 0; i < count; ++i) {
            const int v = nibble(i);
            b[i] = static_cast<int8_t>(v >= 8 ? v - 16 : v);
        }
        return Tensor::fromInt8(b, shape);
    }
    default:
        throw UnsupportedError("Unsupported ONNX TensorProto dataType " + std::to_string(p.dataType) + " for \""
                               + p.name + "\"");
    }
}

}  // namespace onnxi
