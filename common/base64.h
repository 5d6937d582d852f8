#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks) over caller buffers, so that
// tensor lines are encoded and decoded in place. Plain C++: the inference worker links it.
namespace common::base64 {

enum class DecodeError {
  none,
  length,   // not a multiple of 4
  padding,  // "=" where it may not stand
  data,     // a character outside the alphabet, or "=" in the first two places of a group
};

constexpr std::size_t encodedSize(std::size_t bytes) { return (bytes + 2) / 3 * 4; }
// An upper bound: the padding of the last group is not known before it is read.
constexpr std::size_t decodedCapacity(std::size_t characters) { return characters / 4 * 3; }

// Writes exactly encodedSize(size) characters to out.
void encode(const std::uint8_t* data, std::size_t size, char* out);

// Decodes text into out, which has room for decodedCapacity(text.size()) bytes; `written` is the
// decoded length. Groups are checked front to back and the first fault decides the error. The
// bits that the last character before the padding carries beyond the data are not checked.
DecodeError decode(std::string_view text, std::uint8_t* out, std::size_t& written);

}  // namespace common::base64
