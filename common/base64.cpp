#include "common/base64.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)

// 24 bytes to 32 characters and back per step with AVX2, after W. Mula and D. Lemire, "Faster
// Base64 Encoding and Decoding using AVX2 Instructions" (2018). Each lane of 16 bytes holds 12
// input bytes of a step.
bool hasAvx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}

// Encodes whole steps while 28 bytes can be read; returns the bytes consumed.
__attribute__((target("avx2"))) std::size_t encodeAvx2(const std::uint8_t* data, std::size_t size, char* out) {
  const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                          1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  const __m256i offsets = _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0,  //
                                           65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
  std::size_t i = 0;
  for (; i + 28 <= size; i += 24, out += 32) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 12));
    __m256i in = _mm256_shuffle_epi8(_mm256_set_m128i(high, low), spread);
    // Four 6-bit indices per 3 bytes, each in its own byte.
    const __m256i t0 = _mm256_mulhi_epu16(_mm256_and_si256(in, _mm256_set1_epi32(0x0fc0fc00)),
                                          _mm256_set1_epi32(0x04000040));
    const __m256i t1 = _mm256_mullo_epi16(_mm256_and_si256(in, _mm256_set1_epi32(0x003f03f0)),
                                          _mm256_set1_epi32(0x01000010));
    in = _mm256_or_si256(t0, t1);
    // Index to character: one offset per range A-Z, a-z, 0-9, "+", "/".
    __m256i range = _mm256_subs_epu8(in, _mm256_set1_epi8(51));
    range = _mm256_sub_epi8(range, _mm256_cmpgt_epi8(in, _mm256_set1_epi8(25)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_add_epi8(in, _mm256_shuffle_epi8(offsets, range)));
  }
  return i;
}

// Decodes whole steps of plain characters while 64 remain, so that the 32-byte stores stay inside
// the output and the last group is left to the exact reader; stops at the first step holding
// anything else. Returns the characters consumed.
__attribute__((target("avx2"))) std::size_t decodeAvx2(const unsigned char* in, std::size_t size, std::uint8_t* out) {
  const __m256i lowClass = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1a,
                                            0x1b, 0x1b, 0x1b, 0x1a,  //
                                            0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1a,
                                            0x1b, 0x1b, 0x1b, 0x1a);
  const __m256i highClass = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                             0x10, 0x10, 0x10, 0x10,  //
                                             0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                             0x10, 0x10, 0x10, 0x10);
  const __m256i roll = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                        0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i slash = _mm256_set1_epi8(0x2f);
  const __m256i pack = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                                        2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  std::size_t at = 0;
  for (; at + 64 <= size; at += 32, out += 24) {
    __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + at));
    const __m256i high = _mm256_and_si256(_mm256_srli_epi32(text, 4), slash);
    const __m256i low = _mm256_and_si256(text, slash);
    if (!_mm256_testz_si256(_mm256_shuffle_epi8(lowClass, low), _mm256_shuffle_epi8(highClass, high))) break;
    text = _mm256_add_epi8(text, _mm256_shuffle_epi8(roll, _mm256_add_epi8(_mm256_cmpeq_epi8(text, slash), high)));
    // Four 6-bit values to three bytes, then the 12 bytes of each lane side by side.
    const __m256i pairs = _mm256_maddubs_epi16(text, _mm256_set1_epi32(0x01400140));
    const __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, pack), join);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
  }
  return at;
}

#endif

void encodeRange(const std::uint8_t* data, std::size_t size, char* out) {
  const auto& pairs = pairTable();
  std::size_t i = 0;
#if defined(__x86_64__)
  if (hasAvx2()) {
    i = encodeAvx2(data, size, out);
    out += i / 3 * 4;
  }
#endif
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

DecodeError decodeRange(std::string_view text, std::uint8_t* out, std::size_t& written) {
  written = 0;
  if (text.size() % 4 != 0) return DecodeError::length;
  const auto& t = decodeTables().at;
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = 0;
#if defined(__x86_64__)
  if (hasAvx2()) {
    at = decodeAvx2(in, text.size(), out);
    written = at / 4 * 3;
  }
#endif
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

// Tensor texts run to tens of megabytes and one core's memory bandwidth bounds the loops: large
// inputs are split into slices that a few threads convert side by side.
constexpr std::size_t kSliceBytes = 4u << 20;
constexpr std::size_t kMaxSlices = 4;

std::size_t sliceCount(std::size_t bytes) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(bytes / kSliceBytes, 1, std::min(kMaxSlices, cores));
}

// Runs work(0) .. work(count - 1), all but the first on threads of their own.
template <class Work>
void inSlices(std::size_t count, Work work) {
  std::vector<std::thread> helpers;
  for (std::size_t i = 1; i < count; ++i) helpers.emplace_back(work, i);
  work(0);
  for (auto& helper : helpers) helper.join();
}

}  // namespace

void encode(const std::uint8_t* data, std::size_t size, char* out) {
  const std::size_t slices = sliceCount(size);
  const std::size_t step = size / slices / 3 * 3;
  inSlices(slices, [&](std::size_t i) {
    const std::size_t begin = i * step;
    const std::size_t end = i + 1 == slices ? size : begin + step;
    encodeRange(data + begin, end - begin, out + begin / 3 * 4);
  });
}

DecodeError decode(std::string_view text, std::uint8_t* out, std::size_t& written) {
  const std::size_t slices = text.size() % 4 == 0 ? sliceCount(text.size()) : 1;
  if (slices == 1) return decodeRange(text, out, written);
  // Only the last slice may end in padding; any fault anywhere is located by one exact pass.
  const std::size_t step = text.size() / slices / 4 * 4;
  std::vector<std::size_t> lengths(slices);
  std::vector<DecodeError> faults(slices);
  inSlices(slices, [&](std::size_t i) {
    const std::size_t begin = i * step;
    const std::size_t end = i + 1 == slices ? text.size() : begin + step;
    faults[i] = decodeRange(text.substr(begin, end - begin), out + begin / 4 * 3, lengths[i]);
  });
  bool clean = true;
  for (std::size_t i = 0; i < slices; ++i)
    clean = clean && faults[i] == DecodeError::none && (i + 1 == slices || lengths[i] == step / 4 * 3);
  if (!clean) return decodeRange(text, out, written);
  written = (slices - 1) * (step / 4 * 3) + lengths.back();
  return DecodeError::none;
}

}  // namespace common::base64
