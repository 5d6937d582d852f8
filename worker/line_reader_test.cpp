#include "worker/line_reader.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace worker {
namespace {

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    for (const int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  void write(std::string_view text) const { ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  void closeWriter() {
    ::close(fds[1]);
    fds[1] = -1;
  }
};

// The idle action runs while nothing arrives, and only then: here it writes the line the reader
// goes on to read, so the test waits for nothing but the reader itself.
TEST(LineReader, RunsTheIdleActionOnlyWhileNoInputComes) {
  Pipe pipe;
  int idle = 0;
  LineReader reader(pipe.fds[0], std::chrono::milliseconds(1), [&] {
    ++idle;
    pipe.write("after idle\n");
  });
  pipe.write("first\nsecond\n");
  std::string_view line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "first");
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "second");
  EXPECT_EQ(idle, 0);
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "after idle");
  EXPECT_EQ(idle, 1);
  pipe.write("last");
  pipe.closeWriter();
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(reader.next(line));
  EXPECT_EQ(idle, 1);
}

}  // namespace
}  // namespace worker
