#pragma once

#include <string_view>

namespace common {

// True when the bytes are well-formed UTF-8: no overlong forms, surrogates, code points above
// U+10FFFF or cut sequences. Sixteen bytes at a time where the processor allows it.
bool isValidUtf8(std::string_view bytes);

}  // namespace common
