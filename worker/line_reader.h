#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace worker {

// The lines of a file descriptor, read in large blocks and split at LF with memchr. The buffer
// keeps its size between lines, so a stream of large tensor lines reuses one allocation.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line without its LF, valid until the next call; a last line without LF counts.
  // False at end of input or on a read error.
  bool next(std::string_view& line);

 private:
  int fd_;
  std::string buffer_;
  std::size_t begin_ = 0;    // first byte not handed out yet
  std::size_t end_ = 0;      // end of the bytes read
  std::size_t scanned_ = 0;  // bytes from begin_ known to hold no LF
  bool ended_ = false;
};

}  // namespace worker
