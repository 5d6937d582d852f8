#include "platform/system/tcp_acknowledge.h"

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>

namespace platform::system {
namespace {

std::uint16_t tcpPeerPort(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) return 0;
  sockaddr_storage peer{};
  length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return 0;
  if (peer.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port);
  if (peer.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port);
  return 0;
}

// Quick-ack mode is the kernel's to end again; entering it sends an acknowledgement that is due.
bool acknowledge(int fd, std::uint16_t peerPort) {
  if (peerPort == 0 || tcpPeerPort(fd) != peerPort) return false;
  const int on = 1;
  return ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on) == 0;
}

}  // namespace

std::vector<int> acknowledgeTcpPeers(std::uint16_t peerPort) {
  std::vector<int> reached;
  DIR* descriptors = ::opendir("/proc/self/fd");
  if (!descriptors) return reached;
  const int own = ::dirfd(descriptors);
  while (const dirent* entry = ::readdir(descriptors)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == own) continue;
    struct stat status{};
    if (::fstat(static_cast<int>(fd), &status) != 0 || !S_ISSOCK(status.st_mode)) continue;
    if (acknowledge(static_cast<int>(fd), peerPort)) reached.push_back(static_cast<int>(fd));
  }
  ::closedir(descriptors);
  return reached;
}

void acknowledgeTcpSockets(const std::vector<int>& sockets, std::uint16_t peerPort) {
  for (const int fd : sockets) acknowledge(fd, peerPort);
}

}  // namespace platform::system
