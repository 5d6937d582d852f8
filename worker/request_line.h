#pragma once

#include "worker/tensor_wire.h"

#include <functional>
#include <string>
#include <string_view>

// Reading request lines and writing reply lines. Tensor data dominates both, so it never
// passes through the JSON library's per-character string handling: a request's
// "data_base64" texts are decoded while the line is read and stand in the request as
// binary values, and binary values in a reply are written as base64 text.
namespace worker {

struct RequestLine {
  Json value;  // discarded when the line does not parse
  double base64DecodeMs = 0.0;
};

// Strict parse of one line: one JSON value, nothing but whitespace after it, no comments,
// valid UTF-8, at most common::kJsonLineMaxDepth deep. The first tensor is decoded into `spare`'s
// allocation when one is given: fresh pages for tens of megabytes cost more than the decoding.
//
// A line is refused the same way (no reply: nothing in it can be trusted to answer to) when a text
// or key outside the tensors is longer than kRequestTextMaxBytes or the document would hold more
// than kRequestMaxValues values: ids, names, modes and paths are short, and everything large
// travels as a tensor.
inline constexpr std::size_t kRequestTextMaxBytes = 64 * 1024;
inline constexpr std::size_t kRequestMaxValues = 256 * 1024;
RequestLine ParseRequestLine(std::string_view line, std::vector<std::uint8_t>* spare = nullptr);

// Compact text with keys in ascending byte order; invalid UTF-8 is replaced; binary values
// as base64 strings.
std::string SerializeLine(const Json& object);
// The same into `out`, which keeps its capacity: a writer reuses one buffer for all its lines.
void SerializeLine(const Json& object, std::string& out);
// The same text in consecutive parts: those up to the last tensor go to `sink`, each tensor's base64
// text in pieces of a mebibyte as it is encoded, so that a reader takes the first pieces while the
// rest are made; the text after the last tensor (all of a line without one) is left in `scratch`,
// which keeps its capacity between lines.
using LineSink = std::function<void(std::string_view)>;
void SerializeLine(const Json& object, std::string& scratch, const LineSink& sink);

}  // namespace worker
