#include "onnx_interpreter/tensor/float16.h"

#include <cstring>

namespace onnxi {
namespace {

float fromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

uint32_t toBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Shift right by n with round to nearest, ties to even.
uint32_t shiftRound(uint32_t v, int n)
{
    const uint32_t kept = v >> n;
    const uint32_t rest = v & ((1u << n) - 1);
    const uint32_t half = 1u << (n - 1);
    if (rest > half || (rest == half && (kept & 1)))
        return kept + 1;
    return kept;
}

}  // namespace

float halfToFloat(uint16_t h)
{
    const uint32_t sign = uint32_t(h & 0x8000) << 16;
    const uint32_t exp = (h >> 10) & 0x1f;
    uint32_t mant = h & 0x3ff;
    if (exp == 31)
        return fromBits(sign | 0x7f800000u | (mant << 13));
    if (exp != 0)
        return fromBits(sign | ((exp + 112) << 23) | (mant << 13));
    if (mant == 0)
        return fromBits(sign);
    int t = 0;
    while (!(mant & 0x400)) {
        mant <<= 1;
        ++t;
    }
    return fromBits(sign | (uint32_t(113 - t) << 23) | ((mant & 0x3ff) << 13));
}

float roundToHalf(float value)
{
    const uint32_t a = toBits(value);
    const uint16_t s = static_cast<uint16_t>((a >> 16) & 0x8000);
    const int e = static_cast<int>((a >> 23) & 0xff);
    const uint32_t m = a & 0x7fffff;
    uint16_t h;
    if (e == 255) {
        h = m == 0 ? uint16_t(s | 0x7c00) : uint16_t(s | 0x7e00 | (m >> 13));
    } else if (e >= 143) {
        h = s | 0x7c00;
    } else if (e >= 113) {
        // Exponent and mantissa round together, so a carry moves into the exponent.
        const uint32_t bits = (uint32_t(e - 112) << 23) | m;
        h = static_cast<uint16_t>(s | shiftRound(bits, 13));
    } else if (e >= 102) {
        h = static_cast<uint16_t>(s | shiftRound(m | 0x800000, 126 - e));
    } else {
        h = s;
    }
    return halfToFloat(h);
}

}  // namespace onnxi
