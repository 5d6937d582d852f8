#include "host/inference/repetition_detector.h"

#include <algorithm>
#include <unordered_set>

namespace host {

namespace {

constexpr std::size_t kMaxTokens = 128;
constexpr std::size_t kMaxBytes = 512;
constexpr std::int64_t kMinGenerated = 24;
constexpr std::size_t kMinWindow = 18;
constexpr std::size_t kMinPeriod = 6;
constexpr std::size_t kMaxPeriod = 32;
constexpr std::size_t kMinBlockBytes = 24;

}  // namespace

bool RepetitionDetector::push(std::int32_t token, std::string_view piece, std::int64_t generated) {
  tokens_.push_back(token);
  pieces_.emplace_back(piece);
  bytes_ += piece.size();
  while (tokens_.size() > kMaxTokens || bytes_ > kMaxBytes) {
    bytes_ -= pieces_.front().size();
    tokens_.pop_front();
    pieces_.pop_front();
  }
  const std::size_t n = tokens_.size();
  if (generated < kMinGenerated || n < kMinWindow) return false;
  const std::size_t maxPeriod = std::min(kMaxPeriod, n / 3);
  for (std::size_t p = kMinPeriod; p <= maxPeriod; ++p) {
    bool threeCopies = true;
    for (std::size_t j = 0; j < p && threeCopies; ++j) {
      const std::int32_t last = tokens_[n - p + j];
      threeCopies = tokens_[n - 2 * p + j] == last && tokens_[n - 3 * p + j] == last;
    }
    if (threeCopies && blockIsText(n - 3 * p, p)) return true;
  }
  return false;
}

bool RepetitionDetector::blockIsText(std::size_t first, std::size_t period) const {
  std::size_t bytes = 0;
  bool meaningful = false;
  std::unordered_set<std::int32_t> ids;
  for (std::size_t i = first; i < first + period; ++i) {
    bytes += pieces_[i].size();
    ids.insert(tokens_[i]);
    for (const char c : pieces_[i]) {
      const auto byte = static_cast<unsigned char>(c);
      const bool asciiLetterOrDigit =
          (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
      if (byte >= 0x80 || asciiLetterOrDigit) meaningful = true;
    }
  }
  return bytes >= kMinBlockBytes && meaningful && ids.size() >= 2;
}

}  // namespace host
