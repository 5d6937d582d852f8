#pragma once

#include <string_view>

namespace common {

// parseJson refuses arrays and objects nested deeper than this: stored text is outside input, and
// the parser and every walker of the tree recurse once per level.
inline constexpr int kMaxJsonDepth = 256;

// True when arrays and objects in `text` nest deeper than maxDepth (brackets inside strings do not
// count); the text need not be valid JSON.
bool jsonNestsDeeperThan(std::string_view text, int maxDepth = kMaxJsonDepth);

}  // namespace common
