#pragma once

#include <cstdint>

namespace onnxi {

// Exact IEEE 754 binary16 to binary32 widening.
float halfToFloat(uint16_t h);
// The nearest binary16 value (ties to even), widened back to float32.
float roundToHalf(float value);

}  // namespace onnxi
