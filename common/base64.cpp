#include "common/base64.h"

#include <array>
#include <bit>
#include <cstring>

namespace common::base64 {

static_assert(std::endian::native == std::endian::little, "the word stores below assume little-endian");

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12 input bits.
const std::array<std::uint16_t, 4096>& pairTable() {
  static const auto table = [] {
    std::array<std::uint16_t, 4096> pairs{};
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const char two[2] = {kAlphabet[i >> 6], kAlphabet[i & 0x3f]};
      std::memcpy(&pairs[i], two, 2);
    }
    return pairs;
  }();
  return table;
}

constexpr std::uint32_t kInvalid = 0x01000000;

// The value of a character already shifted into its place in a 24-bit group, per position;
// kInvalid for anything outside the alphabet, padding included.
struct DecodeTables {
  std::array<std::uint32_t, 256> at[4];
};

const DecodeTables& decodeTables() {
  static const auto tables = [] {
    DecodeTables made;
    for (auto& table : made.at) table.fill(kInvalid);
    for (std::uint32_t v = 0; v < 64; ++v) {
      const auto c = static_cast<unsigned char>(kAlphabet[v]);
      made.at[0][c] = v << 18;
      made.at[1][c] = v << 12;
      made.at[2][c] = v << 6;
      made.at[3][c] = v;
    }
    return made;
  }();
  return tables;
}

// The contract's group-by-group reading, from `at` to the end; the fast loop hands over to it at
// the last group or at the first group it cannot take.
DecodeError decodeTail(std::string_view text, std::size_t at, std::uint8_t* out, std::size_t& written) {
  const auto& value = decodeTables().at[3];
  const auto digit = [&](char c) -> int {
    const auto v = value[static_cast<unsigned char>(c)];
    return v == kInvalid ? -1 : static_cast<int>(v);
  };
  for (; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    const int a = digit(text[at]);
    const int b = digit(text[at + 1]);
    if (a < 0 || b < 0) return DecodeError::data;
    out[written++] = static_cast<std::uint8_t>((a << 2) | (b >> 4));
    if (text[at + 2] == '=') return text[at + 3] == '=' && last ? DecodeError::none : DecodeError::padding;
    const int c = digit(text[at + 2]);
    if (c < 0) return DecodeError::data;
    out[written++] = static_cast<std::uint8_t>(((b & 0x0f) << 4) | (c >> 2));
    if (text[at + 3] == '=') return last ? DecodeError::none : DecodeError::padding;
    const int d = digit(text[at + 3]);
    if (d < 0) return DecodeError::data;
    out[written++] = static_cast<std::uint8_t>(((c & 0x03) << 6) | d);
  }
  return DecodeError::none;
}

}  // namespace

void encode(const std::uint8_t* data, std::size_t size, char* out) {
  const auto& pairs = pairTable();
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3, out += 4) {
    const std::uint32_t group = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
    std::memcpy(out, &pairs[group >> 12], 2);
    std::memcpy(out + 2, &pairs[group & 0xfff], 2);
  }
  if (size - i == 1) {
    const std::uint32_t group = std::uint32_t{data[i]} << 16;
    std::memcpy(out, &pairs[group >> 12], 2);
    out[2] = '=';
    out[3] = '=';
  } else if (size - i == 2) {
    const std::uint32_t group = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8);
    std::memcpy(out, &pairs[group >> 12], 2);
    out[2] = kAlphabet[(group >> 6) & 0x3f];
    out[3] = '=';
  }
}

DecodeError decode(std::string_view text, std::uint8_t* out, std::size_t& written) {
  written = 0;
  if (text.size() % 4 != 0) return DecodeError::length;
  const auto& t = decodeTables().at;
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = 0;
  // Every group but the last: four plain characters, three bytes, stored as one 4-byte word
  // whose spare byte the next group overwrites (the last group still follows, so it fits).
  for (; at + 4 < text.size(); at += 4) {
    const std::uint32_t group = t[0][in[at]] | t[1][in[at + 1]] | t[2][in[at + 2]] | t[3][in[at + 3]];
    if (group & kInvalid) break;
    const std::uint32_t bytes = __builtin_bswap32(group << 8);
    std::memcpy(out + written, &bytes, 4);
    written += 3;
  }
  return decodeTail(text, at, out, written);
}

}  // namespace common::base64
