#include "app/core/ai_gateway/ai_sse_parser.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace app::ai {

bool isValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  const auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  while (p < end) {
    // ASCII sixteen bytes at a time, then straight to the first byte that is not ASCII.
    if (end - p >= 16) {
      std::uint64_t words[2];
      std::memcpy(words, p, 16);
      const std::uint64_t high0 = words[0] & 0x8080808080808080ull;
      const std::uint64_t high1 = words[1] & 0x8080808080808080ull;
      if ((high0 | high1) == 0) {
        p += 16;
        continue;
      }
      p += high0 ? std::countr_zero(high0) / 8 : 8 + std::countr_zero(high1) / 8;
    }
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
    } else if (c >= 0xC2 && c <= 0xDF) {  // C0 and C1 only start overlong forms
      if (end - p < 2 || !continuation(p[1])) return false;
      p += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (end - p < 3 || !continuation(p[2])) return false;
      const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;  // E0: no overlong forms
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

void AiSseParser::feed(std::string_view bytes, const Sink& sink) {
  // Whole lines are read in place; only the unfinished last line is kept.
  while (!bytes.empty()) {
    const void* found = std::memchr(bytes.data(), '\n', bytes.size());
    if (!found) {
      partial_.append(bytes);
      return;
    }
    const std::size_t lf = static_cast<const char*>(found) - bytes.data();
    std::string_view text = bytes.substr(0, lf);
    bytes.remove_prefix(lf + 1);
    if (!partial_.empty()) {
      partial_.append(text);
      text = partial_;
    }
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    line(text, sink);
    partial_.clear();
  }
}

void AiSseParser::finish(const Sink& sink) {
  if (!partial_.empty()) {
    std::string_view text(partial_);
    if (text.back() == '\r') text.remove_suffix(1);
    line(text, sink);
    partial_.clear();
  }
  if (hasPending_) dispatch(sink);
}

void AiSseParser::feed(std::string_view bytes, std::vector<std::string>& payloads) {
  feed(bytes, [&payloads](std::string_view payload) { payloads.emplace_back(payload); });
}

void AiSseParser::finish(std::vector<std::string>& payloads) {
  finish([&payloads](std::string_view payload) { payloads.emplace_back(payload); });
}

void AiSseParser::dispatch(const Sink& sink) {
  hasPending_ = false;
  sink(pending_);
  pending_.clear();  // keeps its capacity for the next event
}

void AiSseParser::line(std::string_view text, const Sink& sink) {
  if (!isValidUtf8(text)) throw AiSseEncodingError("the event stream is not valid UTF-8");
  if (text.empty()) {
    if (hasPending_) dispatch(sink);
    return;
  }
  if (text.front() == ':' || text.substr(0, 5) != "data:") return;
  text.remove_prefix(5);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\f' || text.front() == '\v'))
    text.remove_prefix(1);
  if (hasPending_) pending_.push_back('\n');
  pending_.append(text);
  hasPending_ = true;
}

}  // namespace app::ai
