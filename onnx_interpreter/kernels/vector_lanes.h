#pragma once

#include <immintrin.h>

// The compiler's vector types for the vector kernels' builds, and lane-wise helpers on them. Vectors go by
// reference: a vector passed by value would take a different ABI in each build.

namespace onnxi {

typedef float v4f __attribute__((vector_size(16)));
typedef float v8f __attribute__((vector_size(32)));
typedef float v16f __attribute__((vector_size(64)));

// One fused multiply-add over whole vectors: acc += x * y with one rounding. Not always_inline: a function built
// for a target is only inlined into callers built for it, which a kernel's shared body becomes once inlined into
// its build. (A multiply-add written per lane, which the compiler is free to leave scalar, stayed scalar at 16.)
__attribute__((target("avx512f"))) inline void fusedMultiplyAdd(v16f& acc, const v16f& x, const v16f& y)
{
    acc = reinterpret_cast<v16f>(_mm512_fmadd_ps(reinterpret_cast<__m512>(x), reinterpret_cast<__m512>(y),
                                                 reinterpret_cast<__m512>(acc)));
}

__attribute__((target("avx2,fma"))) inline void fusedMultiplyAdd(v8f& acc, const v8f& x, const v8f& y)
{
    acc = reinterpret_cast<v8f>(_mm256_fmadd_ps(reinterpret_cast<__m256>(x), reinterpret_cast<__m256>(y),
                                                reinterpret_cast<__m256>(acc)));
}

// acc += x * y lane by lane: one rounding where the build fuses, two otherwise.
template <bool Fused, class V>
inline __attribute__((always_inline)) void multiplyAdd(V& acc, const V& x, const V& y)
{
    if constexpr (Fused)
        fusedMultiplyAdd(acc, x, y);
    else
        acc += x * y;
}

// x in every lane of a whole vector, for the AVX2 and AVX-512 builds: for a vector type declared outside their
// target, the compiler builds a broadcast lane by lane (eight inserts, or sixteen masked broadcasts).
__attribute__((target("avx"))) inline void broadcast(v8f& v, float x)
{
    v = reinterpret_cast<v8f>(_mm256_set1_ps(x));
}

__attribute__((target("avx512f"))) inline void broadcast(v16f& v, float x)
{
    v = reinterpret_cast<v16f>(_mm512_set1_ps(x));
}

// x in every lane of v; Wide in the AVX2 and AVX-512 builds (those that fuse), set lane by lane in the baseline.
template <bool Wide, class V>
inline __attribute__((always_inline)) void splat(V& v, float x)
{
    if constexpr (Wide) {
        broadcast(v, x);
    } else {
#pragma GCC unroll 8
        for (int l = 0; l < static_cast<int>(sizeof(V) / sizeof(float)); ++l)
            v[l] = x;
    }
}

}  // namespace onnxi
