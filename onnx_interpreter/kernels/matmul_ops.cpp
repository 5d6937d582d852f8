#include "onnx_interpreter/kernels/matmul_ops.h"

#include <algorithm>
#include <array>
#include <map>

#include "onnx_interpreter/kernels/binary_ops.h"
#include "onnx_interpreter/kernels/elementwise_core.h"
#include "onnx_interpreter/kernels/matmul_kernel.h"
#include "onnx_interpreter/kernels/shape_ops.h"
#include "onnx_interpreter/pool/parallel_for.h"

namespace onnxi {

Tensor opMatMul(const Tensor& a, const Tensor& b, const Tensor* rowBias)
{
    if (a.rank() < 2 || b.rank() < 2)
        throw ArgumentError("MatMul: operands of shapes " + shapeToString(a.shape) + " and " + shapeToString(b.shape)
                            + " need rank 2 or more");
    const int64_t M = a.shape[a.rank() - 2], K = a.shape[a.rank() - 1];
    const int64_t K2 = b.shape[b.rank() - 2], N = b.shape[b.rank() - 1];
    if (K != K2)
        throw ArgumentError("MatMul: inner dimensions differ in " + shapeToString(a.shape) + " x "
                            + shapeToString(b.shape));
    const Shape aBatch(a.shape.begin(), a.shape.end() - 2), bBatch(b.shape.begin(), b.shape.end() - 2);
    Shape out = broadcastShape(aBatch, bBatch);
    const int64_t B = shapeProduct(out);
    out.push_back(M);
    out.push_back(N);
    const int64_t total = checkedCount(out, "MatMul");
    // Every path below writes every value.
    FloatBuffer result = FloatBuffer::uninitialized(total);
    const bool biasInPlace = rowBias && rowBias->isFloat() && rowBias->length() == N && rowBias->rank() <= 2
                             && (rowBias->rank() == 1 || rowBias->shape[0] == 1);
    if (a.isFloat() && b.isFloat()) {
        const float* pa = a.floatData.data();
        const float* pb = b.floatData.data();
        if (biasInPlace && shapeProduct(bBatch) == 1 && shapeProduct(aBatch) == B) {
            float* c = result.data();
            const float* bias = rowBias->floatData.data();
            matmulKernel(pa, 0, pb, 0, c, 0, B * M, K, N, [c, bias, N](int64_t row, float* values, int64_t count) {
                const float* add = bias + (values - c - row * N);
                for (int64_t i = 0; i < count; ++i)
                    values[i] += add[i];
            });
            return Tensor::fromFloat(result, out);
        }
        if (B > 1 && shapeProduct(bBatch) == 1 && shapeProduct(aBatch) == B) {
            matmulKernel(pa, 0, pb, 0, result.data(), 0, B * M, K, N);
        } else {
            const Shape batch(out.begin(), out.end() - 2);
            const auto products = [&](int64_t from, int64_t to) {
                for (int64_t i = from; i < to; ++i) {
                    const Shape idx = unflatten(i, batch);
                    const int64_t f = flattenBroadcast(idx, aBatch), g = flattenBroadcast(idx, bBatch);
                    matmulKernel(pa, f * M * K, pb, g * K * N, result.data(), i * M * N, M, K, N);
                }
            };
            // Products too small to share their own loop (the heads of an attention block) are shared out
            // whole; each is computed as alone, so the values stay the same.
            const int64_t work = std::max<int64_t>(1, M * K * N);
            if (work < kMatmulMinParallelProducts)
                parallelFor(B, kMatmulMinParallelProducts / work, products);
            else
                products(0, B);
        }
        const Tensor y = Tensor::fromFloat(result, out);
        return rowBias ? opAdd(y, *rowBias) : y;
    }
    const Shape batch(out.begin(), out.end() - 2);
    for (int64_t i = 0; i < B; ++i) {
        const Shape idx = unflatten(i, batch);
        const int64_t f = flattenBroadcast(idx, aBatch), g = flattenBroadcast(idx, bBatch);
        for (int64_t j = 0; j < M; ++j)
            for (int64_t k = 0; k < N; ++k) {
                double sum = 0;
                for (int64_t l = 0; l < K; ++l)
                    sum += a.getD(f * M * K + j * K + l) * b.getD(g * K * N + l * N + k);
                result[i * M * N + j * N + k] = static_cast<float>(sum);
            }
    }
    const Tensor y = Tensor::fromFloat(result, out);
    return rowBias ? opAdd(y, *rowBias) : y;
}

Tensor opGemm(const Tensor& a, const Tensor& b, const std::optional<Tensor>& c, bool transA, bool transB,
              double alpha, double beta)
{
    Tensor y = opMatMul(transA ? opTranspose(a, {1, 0}) : a, transB ? opTranspose(b, {1, 0}) : b);
    if (alpha != 1)
        for (float& v : y.floatData)
            v = static_cast<float>(v * alpha);
    if (!c)
        return y;
    Tensor cc = *c;
    if (beta != 1)
        cc = elementwiseUnary(cc, [beta](double v) { return v * beta; });
    return opAdd(y, cc);
}

namespace {

std::string withoutSpaces(const std::string& s)
{
    std::string out;
    for (char ch : s)
        if (ch != ' ')
            out += ch;
    return out;
}

Tensor einsumRows(const Tensor& a, const Tensor& w, int64_t B, int64_t I, int64_t O, int64_t D, bool batchedW)
{
    // Rows of a ([B, I, D]) against rows of w ([O, D], or [B, O, D] when batched).
    if (!a.isFloat() || !w.isFloat())
        throw ArgumentError("Einsum: the fast path needs float32 operands");
    if (a.length() != B * I * D || w.length() != (batchedW ? B : 1) * O * D)
        throw ArgumentError("Einsum: operand shapes " + shapeToString(a.shape) + " and " + shapeToString(w.shape)
                            + " do not match");
    FloatBuffer out(checkedCount({B, I, O}, "Einsum"));
    for (int64_t bb = 0; bb < B; ++bb)
        for (int64_t i = 0; i < I; ++i)
            for (int64_t o = 0; o < O; ++o)
                out[(bb * I + i) * O + o] = static_cast<float>(dotProduct(
                    a.floatData.data(), (bb * I + i) * D, w.floatData.data(), ((batchedW ? bb * O : 0) + o) * D, D));
    return Tensor::fromFloat(out, {B, I, O});
}

}  // namespace

Tensor opEinsum(const std::string& equationIn, const std::vector<Tensor>& inputs)
{
    const std::string eq = withoutSpaces(equationIn);
    if (inputs.size() == 2 && eq == "bhi,oi->bho" && inputs[0].rank() == 3 && inputs[1].rank() == 2)
        return einsumRows(inputs[0], inputs[1], inputs[0].shape[0], inputs[0].shape[1], inputs[1].shape[0],
                          inputs[0].shape[2], false);
    if (inputs.size() == 2 && eq == "bid,bjd->bij" && inputs[0].rank() == 3 && inputs[1].rank() == 3)
        return einsumRows(inputs[0], inputs[1], inputs[0].shape[0], inputs[0].shape[1], inputs[1].shape[1],
                          inputs[0].shape[2], true);
    if (eq.find("...") != std::string::npos)
        throw UnsupportedError("Einsum: ellipsis not supported (\"" + equationIn + "\")");
    const size_t arrow = eq.find("->");
    const std::string lhs = eq.substr(0, arrow);
    std::vector<std::string> terms;
    size_t from = 0;
    for (;;) {
        const size_t comma = lhs.find(',', from);
        terms.push_back(lhs.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    if (terms.size() != inputs.size() || inputs.size() > 2)
        throw UnsupportedError("Einsum: " + std::to_string(inputs.size()) + " inputs vs " + std::to_string(terms.size())
                               + " terms in \"" + equationIn + "\" (max 2 supported)");
    std::map<char, int64_t> size, occurrences;
    for (size_t t = 0; t < terms.size(); ++t) {
        if (static_cast<int64_t>(terms[t].size()) != inputs[t].rank())
            throw ArgumentError("Einsum term \"" + terms[t] + "\" vs rank " + std::to_string(inputs[t].rank())
                                + " operand");
        for (size_t p = 0; p < terms[t].size(); ++p) {
            const char l = terms[t][p];
            const int64_t d = inputs[t].shape[p];
            const bool seen = size.count(l) > 0;
            const int64_t s = seen ? size[l] : 1;
            if (seen && d != s && d != 1 && s != 1)
                throw ArgumentError("Einsum label \"" + std::string(1, l) + "\" size mismatch: " + std::to_string(s)
                                    + " vs " + std::to_string(d));
            // A size-1 entry broadcasts; an empty dimension must stay empty.
            size[l] = (!seen || s == 1) ? d : s;
            ++occurrences[l];
        }
    }
    std::string outLetters;
    if (arrow != std::string::npos) {
        outLetters = eq.substr(arrow + 2);
    } else {
        for (auto& [l, count] : occurrences)
            if (count == 1)
                outLetters += l;
    }
    for (size_t i = 0; i < outLetters.size(); ++i) {
        if (outLetters.find(outLetters[i], i + 1) != std::string::npos)
            throw UnsupportedError("Einsum: repeated output labels not supported (\"" + equationIn + "\")");
        if (!size.count(outLetters[i]))
            throw ArgumentError("Einsum: output label \"" + std::string(1, outLetters[i]) + "\" is in no input");
    }
    std::string letters = outLetters;
    for (auto& [l, s] : size)
        if (outLetters.find(l) == std::string::npos)
            letters += l;
    const size_t L = letters.size();
    std::vector<std::vector<int64_t>> strides(inputs.size(), std::vector<int64_t>(L, 0));
    for (size_t t = 0; t < inputs.size(); ++t) {
        const Shape st = inputs[t].strides();
        for (size_t p = 0; p < terms[t].size(); ++p)
            if (inputs[t].shape[p] != 1)
                strides[t][letters.find(terms[t][p])] += st[p];
    }
    Shape outShape, dims;
    for (char l : letters)
        dims.push_back(size[l]);
    outShape.assign(dims.begin(), dims.begin() + static_cast<std::ptrdiff_t>(outLetters.size()));
    const int64_t n = checkedCount(outShape, "Einsum");
    const Shape summed(dims.begin() + static_cast<std::ptrdiff_t>(outLetters.size()), dims.end());
    const int64_t inner = shapeProduct(summed);
    std::vector<double> acc(static_cast<size_t>(n), 0.0);
    for (int64_t o = 0; o < n; ++o) {
        const Shape oi = unflatten(o, outShape);
        for (int64_t s = 0; s < inner; ++s) {
            const Shape si = unflatten(s, summed);
            double prod = 1;
            for (size_t t = 0; t < inputs.size(); ++t) {
                int64_t off = 0;
                for (size_t q = 0; q < L; ++q)
                    off += (q < oi.size() ? oi[q] : si[q - oi.size()]) * strides[t][q];
                prod *= inputs[t].getD(off);
            }
            acc[static_cast<size_t>(o)] += prod;
        }
    }
    const bool allInt = std::none_of(inputs.begin(), inputs.end(), [](const Tensor& t) { return t.isFloat(); });
    if (allInt) {
        Int64Buffer out(n);
        for (int64_t i = 0; i < n; ++i)
            out[i] = roundToInt64(acc[static_cast<size_t>(i)]);
        return Tensor::fromInt64(out, outShape);
    }
    FloatBuffer out(n);
    for (int64_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(acc[static_cast<size_t>(i)]);
    return Tensor::fromFloat(out, outShape);
}

}  // namespace onnxi
