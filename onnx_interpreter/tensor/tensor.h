#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "onnx_interpreter/tensor/block_cache.h"
#include "onnx_interpreter/tensor/errors.h"

namespace onnxi {

using Shape = std::vector<int64_t>;

enum class DType { float32, int64, uint8, int8 };

// Largest element count a kernel may allocate from sizes read out of tensors or attributes.
inline constexpr int64_t kMaxElements = int64_t{1} << 26;

// A flat, shared, reference-counted buffer; views alias part of another buffer's storage.
template <class T>
class Buffer {
public:
    Buffer() = default;
    explicit Buffer(int64_t n) : data_(zeroedArray<T>(n)), size_(n) {}
    // A buffer whose elements the caller writes before anything reads them.
    static Buffer uninitialized(int64_t n) { return Buffer(uninitializedArray<T>(n), n); }
    Buffer(std::vector<T> values)
        : data_(new T[values.size()]), size_(static_cast<int64_t>(values.size()))
    {
        std::copy(values.begin(), values.end(), data_.get());
    }
    Buffer(std::shared_ptr<T[]> data, int64_t n) : data_(std::move(data)), size_(n) {}

    T* data() const { return data_.get(); }
    int64_t size() const { return size_; }
    T& operator[](int64_t i) const { return data_[i]; }
    T* begin() const { return data_.get(); }
    T* end() const { return data_.get() + size_; }
    bool sameStorage(const Buffer& other) const { return data_.get() == other.data_.get(); }
    Buffer view(int64_t offset, int64_t n) const { return Buffer(std::shared_ptr<T[]>(data_, data_.get() + offset), n); }

private:
    std::shared_ptr<T[]> data_;
    int64_t size_ = 0;
};

using FloatBuffer = Buffer<float>;
using Int64Buffer = Buffer<int64_t>;
using Uint8Buffer = Buffer<uint8_t>;
using Int8Buffer = Buffer<int8_t>;

std::string shapeToString(const Shape& shape);
// Product of a shape; fails when a dimension is negative or the product overflows.
int64_t shapeProduct(const Shape& shape);
// An element count for a new buffer, checked against kMaxElements.
int64_t checkedCount(const Shape& shape, const char* what);

class Tensor {
public:
    Shape shape;
    DType dtype = DType::float32;
    FloatBuffer floatData;
    Int64Buffer int64Data;
    Uint8Buffer uint8Data;
    Int8Buffer int8Data;

    Tensor() = default;

    static Tensor fromFloat(FloatBuffer data, Shape shape);
    static Tensor fromInt64(Int64Buffer data, Shape shape);
    static Tensor fromUint8(Uint8Buffer data, Shape shape);
    static Tensor fromInt8(Int8Buffer data, Shape shape);
    static Tensor scalarInt(int64_t value);
    static Tensor scalarFloat(double value);
    static Tensor filledFloat(Shape shape, double value);
    // Zero-filled tensors of a shape, the element count checked against kMaxElements.
    static Tensor zerosFloat(Shape shape);
    static Tensor zerosInt64(Shape shape);

    int64_t length() const;
    int64_t rank() const { return static_cast<int64_t>(shape.size()); }
    Shape strides() const;
    bool isFloat() const { return dtype == DType::float32; }

    // The integer buffer as int64 values (widened copy for uint8/int8); fails for float32.
    Int64Buffer intData() const;
    double getD(int64_t i) const;
    int64_t getI(int64_t i) const;
    FloatBuffer asFloatList() const;
    Int64Buffer asIntList() const;
    static int64_t floatToInt(double value);
    Tensor reshape(const Shape& target) const;
    std::string toString() const;

    // Element count of whichever buffer the tensor holds.
    int64_t bufferSize() const;

private:
    void checkBuffer() const;
};

struct TensorSpec {
    std::string name;
    Shape shape;
    int64_t elemType = 0;
    std::string toString() const;
};

const char* dtypeName(DType dtype);

}  // namespace onnxi
