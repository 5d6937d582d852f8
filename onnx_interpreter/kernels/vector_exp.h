#pragma once

#include <bit>
#include <cstdint>

namespace onnxi {

// e^x for x <= 0 in double, in plain operations so that a loop over it runs in vectors: x = n ln2 + r with
// |r| <= ln2 / 2, e^r by its Taylor series to r^11 (relative error below 1e-14), 2^n written into the exponent.
// NaN stays NaN; below -708.39, where the result would be subnormal, it gives 0.
inline __attribute__((always_inline)) double expOfNonPositive(double x)
{
    constexpr double kLowest = -708.39;
    constexpr double kLog2e = 1.4426950408889634;
    // ln 2 in two parts, the first with zero low bits, so that n * kLn2High is exact for |n| < 2^11.
    constexpr double kLn2High = 0x1.62e42fee00000p-1, kLn2Low = 0x1.a39ef35793c76p-33;
    // Adding 1.5 * 2^52 rounds to an integer, which then sits in the low bits.
    constexpr double kShifter = 0x1.8p52;
    const double clamped = x < kLowest ? kLowest : x;
    const double shifted = clamped * kLog2e + kShifter;
    const double n = shifted - kShifter;
    const double r = (clamped - n * kLn2High) - n * kLn2Low;
    double p = 1.0 / 39916800;
    p = p * r + 1.0 / 3628800;
    p = p * r + 1.0 / 362880;
    p = p * r + 1.0 / 40320;
    p = p * r + 1.0 / 5040;
    p = p * r + 1.0 / 720;
    p = p * r + 1.0 / 120;
    p = p * r + 1.0 / 24;
    p = p * r + 1.0 / 6;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    const int64_t exponent = std::bit_cast<int64_t>(shifted) - std::bit_cast<int64_t>(kShifter);
    const double scale = std::bit_cast<double>((exponent + 1023) << 52);
    return x < kLowest ? 0.0 : p * scale;
}

}  // namespace onnxi
