#pragma once

// Lane-wise helpers on the compiler's vector types, for the vector kernels' builds. Vectors go by reference: a
// vector passed by value would take a different ABI in each build.

namespace onnxi {

// acc += x * y lane by lane: one rounding where the build fuses (written per lane, which the compiler turns into
// the processor's fused instruction), two otherwise.
template <bool Fused, class V>
inline __attribute__((always_inline)) void multiplyAdd(V& acc, const V& x, const V& y)
{
    if constexpr (Fused) {
#pragma GCC unroll 16
        for (int l = 0; l < static_cast<int>(sizeof(V) / sizeof(float)); ++l)
            acc[l] = __builtin_fmaf(x[l], y[l], acc[l]);
    } else {
        acc += x * y;
    }
}

// x in every lane of v.
template <class V>
inline __attribute__((always_inline)) void splat(V& v, float x)
{
#pragma GCC unroll 16
    for (int l = 0; l < static_cast<int>(sizeof(V) / sizeof(float)); ++l)
        v[l] = x;
}

}  // namespace onnxi
