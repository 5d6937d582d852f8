#pragma once

#include <cstdint>
#include <vector>

namespace platform::system {

// Sends now the acknowledgement the kernel holds back (its delayed ACK) on this process's TCP
// connections to a peer port: a server that writes a reply in two pieces with Nagle's algorithm
// on sends the second only once the first is acknowledged. For sockets a library owns and does
// not hand out (Qt's HTTP connections); a connection that is not the reply's only gets its ACK
// early. Gives the descriptors it reached, for `acknowledgeTcpSockets` to reach again cheaply.
std::vector<int> acknowledgeTcpPeers(std::uint16_t peerPort);

// The same for descriptors found before, each only while it is still a TCP socket to that port.
void acknowledgeTcpSockets(const std::vector<int>& sockets, std::uint16_t peerPort);

}  // namespace platform::system
