#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

enum class Arith { add, sub, mul, div };

// Element-wise loops shorter than twice this stay on one thread even when a pool could share them.
inline constexpr int64_t kMinParallelElements = int64_t{1} << 15;

Shape broadcastShape(const Shape& a, const Shape& b);
bool shapeEq(const Shape& a, const Shape& b);
Shape unflatten(int64_t i, const Shape& shape);
int64_t flattenBroadcast(const Shape& index, const Shape& shape);
// A double rounded half away from zero; non-finite or out-of-range values fail.
int64_t roundToInt64(double value);
// Normalises a possibly negative axis against a rank; out-of-range axes fail.
int64_t normalizeAxis(int64_t axis, int64_t rank, const char* op);

using BinaryFn = double (*)(double, double);
using UnaryFn = double (*)(double);

Tensor elementwiseBinary(const Tensor& a, const Tensor& b, const std::function<double(double, double)>& f);
Tensor elementwiseUnary(const Tensor& x, const std::function<double(double)>& f);
Tensor unaryInt(const Tensor& x, const std::function<int64_t(int64_t)>& f);
std::optional<Tensor> arithFloatFast(const Tensor& a, const Tensor& b, Arith op);

// Walks a broadcast result in row-major order, keeping each operand's flat offset.
class BroadcastWalker {
public:
    BroadcastWalker(const Shape& out, const std::vector<const Shape*>& operands);
    int64_t offset(size_t operand) const { return offsets_[operand]; }
    void next();

private:
    Shape out_;
    Shape index_;
    std::vector<Shape> strides_;
    std::vector<int64_t> offsets_;
};

}  // namespace onnxi
