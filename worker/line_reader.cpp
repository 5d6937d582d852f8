#include "worker/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <poll.h>
#include <unistd.h>

namespace worker {

namespace {

constexpr std::size_t kReadBlock = 1 << 20;

}  // namespace

void LineReader::awaitInput() {
  if (!onIdle_) return;
  pollfd input{fd_, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&input, 1, static_cast<int>(idleAfter_.count()));
  } while (ready < 0 && errno == EINTR);
  // A failed poll leaves the waiting, and its error, to the read.
  if (ready == 0) onIdle_();
}

LineReader::~LineReader() { std::free(buffer_); }

bool LineReader::next(std::string_view& line) {
  for (;;) {
    const char* from = buffer_ + begin_ + scanned_;
    if (const void* lf = end_ > begin_ + scanned_ ? std::memchr(from, '\n', end_ - begin_ - scanned_) : nullptr) {
      const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_);
      line = std::string_view(buffer_ + begin_, at - begin_);
      begin_ = at + 1;
      scanned_ = 0;
      return true;
    }
    scanned_ = end_ - begin_;
    if (ended_) {
      if (begin_ == end_) return false;
      line = std::string_view(buffer_ + begin_, end_ - begin_);
      begin_ = end_;
      scanned_ = 0;
      return true;
    }
    if (begin_ > 0) {
      std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    if (capacity_ - end_ < kReadBlock) {
      const std::size_t grown = std::max(capacity_ * 2, end_ + kReadBlock);
      void* moved = std::realloc(buffer_, grown);
      if (!moved) throw std::bad_alloc();
      buffer_ = static_cast<char*>(moved);
      capacity_ = grown;
    }
    if (begin_ == end_) awaitInput();
    const ssize_t n = ::read(fd_, buffer_ + end_, capacity_ - end_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended_ = true;
    } else {
      end_ += static_cast<std::size_t>(n);
    }
  }
}

}  // namespace worker
