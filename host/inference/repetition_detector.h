#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace host {

// Watches the most recent generated tokens (at most 128 tokens and 512 bytes of text) for output
// that repeats itself: the last three blocks of 6 to 32 tokens being one block three times, when
// that block holds real text (24 bytes or more, a letter, digit or non-ASCII byte, two token ids).
class RepetitionDetector {
 public:
  // Adds a generated token with its text; true when the output now repeats itself.
  // `generated` is the count of tokens generated so far, this one included.
  bool push(std::int32_t token, std::string_view piece, std::int64_t generated);

 private:
  bool blockIsText(std::size_t first, std::size_t period) const;

  std::deque<std::int32_t> tokens_;
  std::deque<std::string> pieces_;
  std::size_t bytes_ = 0;
};

}  // namespace host
