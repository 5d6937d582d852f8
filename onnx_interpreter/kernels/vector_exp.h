#pragma once

#include <bit>
#include <cstdint>

namespace onnxi {

// e^x for x <= 0 in single precision, in plain operations so that a loop over it runs in vectors: x = n ln2 + r
// with |r| <= ln2 / 2, e^r by a degree-7 polynomial (Cephes' expf, relative error about 1e-7), 2^n written into
// the exponent. NaN stays NaN; below -87.33, where the result would be subnormal, it gives 0.
inline __attribute__((always_inline)) float expOfNonPositive(float x)
{
    constexpr float kLowest = -87.33f;
    constexpr float kLog2e = 1.44269504088896341f;
    // ln 2 in two parts, the first with few bits, so that n * kLn2High is exact.
    constexpr float kLn2High = 0.693359375f, kLn2Low = -2.12194440e-4f;
    // Adding 1.5 * 2^23 rounds to an integer, which then sits in the low bits.
    constexpr float kShifter = 0x1.8p23f;
    const float clamped = x < kLowest ? kLowest : x;
    const float shifted = clamped * kLog2e + kShifter;
    const float n = shifted - kShifter;
    const float r = (clamped - n * kLn2High) - n * kLn2Low;
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    p = p * (r * r) + r + 1.0f;
    const int32_t exponent = std::bit_cast<int32_t>(shifted) - std::bit_cast<int32_t>(kShifter);
    const float scale = std::bit_cast<float>((exponent + 127) << 23);
    const float value = p * scale;
    return x < kLowest ? 0.0f : value;
}

}  // namespace onnxi
