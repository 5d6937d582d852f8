#include "host/native_trace.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <QFile>

#include "common/private_temp.h"

namespace host {
namespace {

long long millisecondsSinceBoot() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

QString nativeTracePath() {
  const QString dir = common::privateTempDir();
  if (dir.isEmpty()) {
    return {};
  }
  return dir + QLatin1Char('/') + QLatin1String(kNativeTraceFileName);
}

void writeNativeTrace(std::string_view text) {
  const QString path = nativeTracePath();
  if (path.isEmpty()) {
    return;
  }
  std::string line = std::to_string(millisecondsSinceBoot()) + " pid=" + std::to_string(::getpid()) + " ";
  line.append(text);
  line.push_back('\n');
  const QByteArray encoded = QFile::encodeName(path);
  const int fd = ::open(encoded.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return;
  }
  // One write per line: O_APPEND keeps lines of concurrent host processes whole.
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      break;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  ::close(fd);
}

void writeNativeTrace(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  writeNativeTrace(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

}  // namespace host
