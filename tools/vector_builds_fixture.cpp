// Loops for the vectorisation check's own test: the check must pass the two packed builds and fail the others.
#include <immintrin.h>

#include <cstdint>

namespace fixture {

__attribute__((target("avx512f"))) void packedAvx512(const float* a, float* out, int64_t n)
{
    for (int64_t i = 0; i + 16 <= n; i += 16) {
        const __m512 v = _mm512_loadu_ps(a + i);
        _mm512_storeu_ps(out + i, _mm512_add_ps(_mm512_mul_ps(v, v), _mm512_set1_ps(1)));
    }
}

__attribute__((target("avx2"))) void packedAvx2(const float* a, float* out, int64_t n)
{
    for (int64_t i = 0; i + 8 <= n; i += 8) {
        const __m256 v = _mm256_loadu_ps(a + i);
        _mm256_storeu_ps(out + i, _mm256_add_ps(_mm256_mul_ps(v, v), _mm256_set1_ps(1)));
    }
}

// Built for their targets but left scalar, as a loop the compiler does not vectorise is.
__attribute__((target("avx512f"), optimize("no-tree-vectorize"))) void scalarAvx512(const float* a, float* out,
                                                                                    int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        out[i] = a[i] * a[i] + 1;
}

__attribute__((target("avx2"), optimize("no-tree-vectorize"))) void scalarAvx2(const float* a, float* out, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        out[i] = a[i] * a[i] + 1;
}

// Named for its build but built without its target: vectorised, in xmm registers only.
void untargetedAvx512(const float* a, float* out, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        out[i] = a[i] * a[i] + 1;
}

}  // namespace fixture
