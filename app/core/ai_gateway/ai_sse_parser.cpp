#include "app/core/ai_gateway/ai_sse_parser.h"

#include <cstdint>
#include <cstring>

namespace app::ai {

bool isValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    // Eight ASCII bytes at a time.
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        p += 8;
        continue;
      }
    }
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int length = 0;
    std::uint32_t min = 0;
    std::uint32_t code = 0;
    if ((c & 0xE0) == 0xC0) length = 2, min = 0x80, code = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) length = 3, min = 0x800, code = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) length = 4, min = 0x10000, code = c & 0x07;
    else return false;
    if (end - p < length) return false;
    for (int i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    p += length;
  }
  return true;
}

void AiSseParser::feed(std::string_view bytes, std::vector<std::string>& payloads) {
  buffer_.append(bytes);
  std::size_t start = 0;
  while (true) {
    const void* found = std::memchr(buffer_.data() + scanned_, '\n', buffer_.size() - scanned_);
    if (!found) break;
    const std::size_t lf = static_cast<const char*>(found) - buffer_.data();
    std::string_view text(buffer_.data() + start, lf - start);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    line(text, payloads);
    start = scanned_ = lf + 1;
  }
  scanned_ = buffer_.size();
  if (start > 0) {
    buffer_.erase(0, start);
    scanned_ -= start;
  }
}

void AiSseParser::finish(std::vector<std::string>& payloads) {
  if (!buffer_.empty()) {
    std::string_view text(buffer_);
    if (text.back() == '\r') text.remove_suffix(1);
    line(text, payloads);
    buffer_.clear();
    scanned_ = 0;
  }
  if (hasPending_) {
    payloads.push_back(std::move(pending_));
    pending_.clear();
    hasPending_ = false;
  }
}

void AiSseParser::line(std::string_view text, std::vector<std::string>& payloads) {
  if (!isValidUtf8(text)) throw AiSseEncodingError("the event stream is not valid UTF-8");
  if (text.empty()) {
    if (hasPending_) {
      payloads.push_back(std::move(pending_));
      pending_.clear();
      hasPending_ = false;
    }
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
