#pragma once

#include <cstdlib>
#include <string_view>

namespace onnxi {

// Of three builds of one loop (for AVX-512, for AVX2, and for any x86-64), the widest this processor runs. The
// builds compute the same single-precision operations lane by lane, so the choice never changes a value, except
// in the matrix panel, whose AVX2 and AVX-512 builds fuse each multiply-add (the AVX2 build needs FMA). Kept
// in a function pointer rather than an ifunc, which the sanitizers' start-up cannot run. TOLVANE_VECTOR_BUILD
// ("avx2" or "baseline") caps the choice, so that the tests check every build on one machine.
template <class Fn>
Fn widestBuild(Fn avx512, Fn avx2, Fn baseline)
{
    __builtin_cpu_init();
    const char* cap = std::getenv("TOLVANE_VECTOR_BUILD");
    const std::string_view widest = cap ? cap : "";
    if (widest != "baseline" && widest != "avx2" && __builtin_cpu_supports("avx512f"))
        return avx512;
    if (widest != "baseline" && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return avx2;
    return baseline;
}

}  // namespace onnxi
