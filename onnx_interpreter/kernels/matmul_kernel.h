#pragma once

#include <cstdint>
#include <functional>

namespace onnxi {

// Multiply-adds below which a product is not worth sharing with a pool.
constexpr int64_t kMatmulMinParallelProducts = int64_t{1} << 18;

// C[m x n] = A[m x k] * B[k x n], row-major at the given offsets. Each element is the single-precision
// sum of A[r,t] * B[t,c] for t = 0..k-1 in order, starting from +0. On processors with AVX2 and FMA (or AVX-512)
// each step is one fused multiply-add, rounded once; otherwise the product and the sum are rounded apart. The
// two differ in the last bits only, and a processor always gives the same values, whatever the pool.
void matmulKernel(const float* a, int64_t aOffset, const float* b, int64_t bOffset, float* c, int64_t cOffset,
                  int64_t m, int64_t k, int64_t n);
// Called for each finished stretch of C while it is still in the cache: `count` values of row `row`, to be
// changed in place (a convolution adds its bias and the element-wise steps that follow it).
using ProductEpilogue = std::function<void(int64_t row, float* values, int64_t count)>;
// The same product, each stretch of C handed to `epilogue` once it holds its final sums.
void matmulKernel(const float* a, int64_t aOffset, const float* b, int64_t bOffset, float* c, int64_t cOffset,
                  int64_t m, int64_t k, int64_t n, const ProductEpilogue& epilogue);
// The same product on this thread alone (the caller shares the work), B's rows ldb floats apart and C's ldc, so
// that B and C may be blocks of columns of wider matrices; `epilogue` may be null. m = 1 takes the panels too, so a
// block's values never depend on how many rows it has.
void matmulBlock(const float* a, const float* b, int64_t ldb, float* c, int64_t ldc, int64_t m, int64_t k,
                 int64_t n, const ProductEpilogue* epilogue);
// C[m] = A[m x k] * b[k] given A's transpose `at` (k x m, row-major, such as a constant weight transposed once),
// with the sums and roundings of matmulKernel. A one-column product of A itself would use one lane of each vector.
void matrixVectorTransposed(const float* at, const float* b, float* c, int64_t m, int64_t k);
// The m = 1 case; the last n mod 4 columns are summed in double and rounded once.
void gemv(const float* a, int64_t aOffset, const float* b, int64_t bOffset, float* c, int64_t cOffset, int64_t k,
          int64_t n);
// Four single-precision lanes, added in lane order in double, then the tail in double.
double dotProduct(const float* a, int64_t aOffset, const float* b, int64_t bOffset, int64_t count);
// Whether this processor's products fuse each multiply-add.
bool matmulFusesMultiplyAdd();
// The panel width in columns used for a given inner dimension, before it is limited to n.
int64_t matmulPanelWidth(int64_t k);

}  // namespace onnxi
