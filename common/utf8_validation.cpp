#include "common/utf8_validation.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace common {
namespace {

bool isAsciiBlock(const unsigned char* p) {
  std::uint64_t words[2];
  std::memcpy(words, p, 16);
  return ((words[0] | words[1]) & 0x8080808080808080ull) == 0;
}

// One sequence at a time; also finishes what the block check leaves at the end.
bool isValidUtf8Scalar(const unsigned char* p, const unsigned char* end) {
  const auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  while (p < end) {
    if (end - p >= 16 && isAsciiBlock(p)) {
      p += 16;
      continue;
    }
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
    } else if (c >= 0xC2 && c <= 0xDF) {  // C0 and C1 only start overlong forms
      if (end - p < 2 || !continuation(p[1])) return false;
      p += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (end - p < 3 || !continuation(p[2])) return false;
      const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;   // E0: no overlong forms
      const unsigned char high = c == 0xED ? 0x9F : 0xBF;  // ED: no surrogates
      if (p[1] < low || p[1] > high) return false;
      p += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      if (end - p < 4 || !continuation(p[2]) || !continuation(p[3])) return false;
      const unsigned char low = c == 0xF0 ? 0x90 : 0x80;   // F0: no overlong forms
      const unsigned char high = c == 0xF4 ? 0x8F : 0xBF;  // F4: nothing above U+10FFFF
      if (p[1] < low || p[1] > high) return false;
      p += 4;
    } else {
      return false;
    }
  }
  return true;
}

#if defined(__x86_64__)
// The lookup method of Keiser and Lemire: each byte and the one before it are classified by three
// nibble tables whose AND is non-zero exactly where the pair is an error; a continuation that must
// be the second or third after a lead byte cancels the "two continuations" bit.
constexpr std::uint8_t kTooShort = 1 << 0;    // a lead byte not followed by a continuation
constexpr std::uint8_t kTooLong = 1 << 1;     // ASCII followed by a continuation
constexpr std::uint8_t kOverlong3 = 1 << 2;   // E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;    // F4 90..BF, F5..FF
constexpr std::uint8_t kSurrogate = 1 << 4;   // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;   // C0, C1
constexpr std::uint8_t kTooLarge1000 = 1 << 6;
constexpr std::uint8_t kOverlong4 = 1 << 6;   // F0 80..8F
constexpr std::uint8_t kTwoConts = 1 << 7;    // a continuation after a continuation
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

constexpr std::uint8_t kLarge = kCarry | kTooLarge | kTooLarge1000;
constexpr std::uint8_t kContinuation = kTooLong | kOverlong2 | kTwoConts;
// By the high nibble of the byte before, its low nibble, and the high nibble of the byte itself.
alignas(16) constexpr std::uint8_t kByte1High[16] = {
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
    kTwoConts, kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
    kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
alignas(16) constexpr std::uint8_t kByte1Low[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry, kCarry | kTooLarge,
    kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge | kSurrogate, kLarge, kLarge};
alignas(16) constexpr std::uint8_t kByte2High[16] = {
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
    kContinuation | kOverlong3 | kTooLarge1000 | kOverlong4, kContinuation | kOverlong3 | kTooLarge,
    kContinuation | kSurrogate | kTooLarge, kContinuation | kSurrogate | kTooLarge,
    kTooShort, kTooShort, kTooShort, kTooShort};
// What the last three bytes of a block may be at most when nothing follows them.
alignas(16) constexpr std::uint8_t kMostBeforeAscii[16] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1};

__attribute__((target("ssse3"))) __m128i lookup(const std::uint8_t (&table)[16], __m128i nibbles) {
  return _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(table)), nibbles);
}

__attribute__((target("ssse3"))) __m128i errorsOf(__m128i input, __m128i previous) {
  const __m128i low4 = _mm_set1_epi8(0x0F);
  const __m128i prev1 = _mm_alignr_epi8(input, previous, 15);
  const __m128i byte1High = lookup(kByte1High, _mm_and_si128(_mm_srli_epi16(prev1, 4), low4));
  const __m128i byte1Low = lookup(kByte1Low, _mm_and_si128(prev1, low4));
  const __m128i byte2High = lookup(kByte2High, _mm_and_si128(_mm_srli_epi16(input, 4), low4));
  const __m128i special = _mm_and_si128(_mm_and_si128(byte1High, byte1Low), byte2High);
  // Bytes two and three after a lead of three or four bytes must be continuations.
  const __m128i prev2 = _mm_alignr_epi8(input, previous, 14);
  const __m128i prev3 = _mm_alignr_epi8(input, previous, 13);
  const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  const __m128i mustContinue = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
  return _mm_xor_si128(mustContinue, special);
}

__attribute__((target("ssse3"))) bool isValidUtf8Blocks(const unsigned char* p, const unsigned char* end) {
  const unsigned char* const begin = p;
  __m128i previous = _mm_setzero_si128();
  __m128i errors = _mm_setzero_si128();
  while (end - p >= 16) {
    const __m128i input = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (_mm_movemask_epi8(input) == 0) {
      // ASCII: only an unfinished sequence at the end of the previous block can be wrong.
      errors = _mm_or_si128(
          errors, _mm_subs_epu8(previous, _mm_load_si128(reinterpret_cast<const __m128i*>(kMostBeforeAscii))));
    } else {
      errors = _mm_or_si128(errors, errorsOf(input, previous));
    }
    previous = input;
    p += 16;
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(errors, _mm_setzero_si128())) != 0xFFFF) return false;
  }
  // The blocks held no error, so the last one ends inside at most one sequence: the rest is read
  // from that sequence's lead byte.
  const unsigned char* tail = p;
  for (int back = 0; back < 3 && tail > begin && (tail[-1] & 0xC0) == 0x80; ++back) --tail;
  if (tail > begin && tail[-1] >= 0xC0) --tail;
  return isValidUtf8Scalar(tail, end);
}

bool hasSsse3() {
  static const bool supported = __builtin_cpu_supports("ssse3");
  return supported;
}
#endif

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
#if defined(__x86_64__)
  if (bytes.size() >= 16 && hasSsse3()) return isValidUtf8Blocks(p, end);
#endif
  return isValidUtf8Scalar(p, end);
}

}  // namespace common
