#pragma once

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace onnxi {

// The three builds of a vector kernel's loop: for AVX-512, for AVX2 with FMA, and for any x86-64.
enum class VectorBuild { baseline, avx2, avx512 };

// What TOLVANE_VECTOR_BUILD ("avx512", "avx2" or "baseline") asks for, so that the tests check every build on one
// machine; the widest when it is unset.
inline VectorBuild requestedVectorBuild()
{
    const char* cap = std::getenv("TOLVANE_VECTOR_BUILD");
    const std::string_view requested = cap ? cap : "";
    if (requested == "baseline")
        return VectorBuild::baseline;
    if (requested == "avx2")
        return VectorBuild::avx2;
    return VectorBuild::avx512;
}

// The widest build this processor runs.
inline VectorBuild processorVectorBuild()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return VectorBuild::avx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return VectorBuild::avx2;
    return VectorBuild::baseline;
}

// Of three builds of one loop, the widest this processor runs within the requested one. The builds compute the same
// single-precision operations lane by lane, so the choice never changes a value, except in the matrix products
// (panels and the transposed form) and the few-output convolution rows, whose AVX2 and AVX-512 builds fuse each
// multiply-add (the AVX2 build needs FMA).
// Kept in a function pointer rather than an ifunc, which the sanitizers' start-up cannot run.
template <class Fn>
Fn widestBuild(Fn avx512, Fn avx2, Fn baseline)
{
    const VectorBuild build = std::min(requestedVectorBuild(), processorVectorBuild());
    return build == VectorBuild::avx512 ? avx512 : build == VectorBuild::avx2 ? avx2 : baseline;
}

}  // namespace onnxi
