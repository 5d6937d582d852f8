#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace worker {

// The lines of a file descriptor, read in large blocks and split at LF with memchr. The buffer
// keeps its size between lines, so a stream of large tensor lines reuses one allocation. It grows
// with realloc and is never filled before a read: a line of a hundred megabytes costs about its
// own size, not the old and the new buffer side by side.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // `onIdle` runs once whenever no line has come for `idleAfter` while the reader waits.
  LineReader(int fd, std::chrono::milliseconds idleAfter, std::function<void()> onIdle)
      : fd_(fd), idleAfter_(idleAfter), onIdle_(std::move(onIdle)) {}
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line without its LF, valid until the next call; a last line without LF counts.
  // False at end of input or on a read error.
  bool next(std::string_view& line);

 private:
  // Waits until the descriptor has bytes or has ended, calling onIdle_ once if that takes long.
  void awaitInput();

  int fd_;
  std::chrono::milliseconds idleAfter_{0};
  std::function<void()> onIdle_;
  char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;    // first byte not handed out yet
  std::size_t end_ = 0;      // end of the bytes read
  std::size_t scanned_ = 0;  // bytes from begin_ known to hold no LF
  bool ended_ = false;
};

}  // namespace worker
