#include "platform/system/tcp_acknowledge.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace platform::system {
namespace {

// A loopback listener and a client connected to it: the client's socket is found by the
// listener's port, the accepted one (whose peer is the client's port) and the listener are not.
TEST(TcpAcknowledgeTest, ReachesTheSocketsConnectedToThePortOnly) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const auto port = ntohs(address.sin_port);
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const int accepted = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(accepted, 0);

  const std::vector<int> reached = acknowledgeTcpPeers(port);
  EXPECT_EQ(reached, std::vector<int>{client});
  acknowledgeTcpSockets(reached, port);  // again, by descriptor
  EXPECT_TRUE(acknowledgeTcpPeers(static_cast<std::uint16_t>(port == 1 ? 2 : 1)).empty());
  ::close(client);
  EXPECT_TRUE(acknowledgeTcpPeers(port).empty()) << "a closed descriptor is not reached again";
  ::close(accepted);
  ::close(listener);
}

}  // namespace
}  // namespace platform::system
