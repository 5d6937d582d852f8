#pragma once

#include "worker/tensor_wire.h"

#include <string>
#include <string_view>

// Reading request lines and writing reply lines. Tensor data dominates both, so
// base64 strings skip the JSON library's per-character string handling; the result
// is the same as parsing and dumping with the library.
namespace worker {

// Strict parse of one line: one JSON value, nothing but whitespace after it, no
// comments, valid UTF-8. A discarded value when the line does not parse.
Json ParseRequestLine(std::string_view line);

// Compact text with keys in ascending byte order; invalid UTF-8 is replaced.
std::string SerializeLine(const Json& object);

}  // namespace worker
