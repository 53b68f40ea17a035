// A bare loopback socket playing the encoder for the TCP channel's cases,
// on BSD sockets or Winsock: the channel's own socket code is the
// platform's, so its cases run on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

namespace tarvo::test_support {

#ifdef _WIN32
using PeerSocket = SOCKET;
inline constexpr PeerSocket kNoPeerSocket = INVALID_SOCKET;
inline void ClosePeerSocket(PeerSocket socket) {
  ::closesocket(socket);
}
// How long a receive may wait before it fails.
inline void LimitReceiveWait(PeerSocket socket, int seconds) {
  const DWORD limit = static_cast<DWORD>(seconds) * 1000;
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
}
inline long SendOnPeer(PeerSocket socket, const std::uint8_t* bytes, std::size_t count) {
  return ::send(socket, reinterpret_cast<const char*>(bytes), static_cast<int>(count), 0);
}
inline long ReceiveOnPeer(PeerSocket socket, std::uint8_t* bytes, std::size_t count) {
  return ::recv(socket, reinterpret_cast<char*>(bytes), static_cast<int>(count), 0);
}
// Winsock counts its starts; each peer has one of its own.
struct PeerSockets {
  PeerSockets() {
    WSADATA data{};
    started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~PeerSockets() {
    if (started) {
      ::WSACleanup();
    }
  }
  PeerSockets(const PeerSockets&) = delete;
  PeerSockets& operator=(const PeerSockets&) = delete;
  bool started = false;
};
#else
using PeerSocket = int;
inline constexpr PeerSocket kNoPeerSocket = -1;
inline void ClosePeerSocket(PeerSocket socket) {
  ::close(socket);
}
inline void LimitReceiveWait(PeerSocket socket, int seconds) {
  const timeval limit{seconds, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}
inline long SendOnPeer(PeerSocket socket, const std::uint8_t* bytes, std::size_t count) {
  return ::send(socket, bytes, count, MSG_NOSIGNAL);
}
inline long ReceiveOnPeer(PeerSocket socket, std::uint8_t* bytes, std::size_t count) {
  return ::recv(socket, bytes, count, 0);
}
struct PeerSockets {
  bool started = true;
};
#endif

class LoopbackPeer {
 public:
  LoopbackPeer() {
    EXPECT_TRUE(sockets_.started);
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(::listen(listener_, 4), 0);
    EXPECT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size), 0);
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackPeer() {
    CloseConnection();
    if (listener_ != kNoPeerSocket)
      ClosePeerSocket(listener_);
  }
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  int Port() const { return port_; }
  // Takes the connection the channel made (it waits in the backlog).
  void Accept() { connection_ = ::accept(listener_, nullptr, nullptr); }
  void Send(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(SendOnPeer(connection_, bytes.data(), bytes.size()), static_cast<long>(bytes.size()));
  }
  // Reads what the channel sent, waiting at most two seconds for `count` bytes.
  std::vector<uint8_t> Receive(size_t count) {
    std::vector<uint8_t> got;
    LimitReceiveWait(connection_, 2);
    while (got.size() < count) {
      uint8_t chunk[256];
      const long n = ReceiveOnPeer(connection_, chunk, sizeof chunk);
      if (n <= 0)
        break;
      got.insert(got.end(), chunk, chunk + n);
    }
    return got;
  }
  // Whether the channel closed its end: the peer reads to the end of the
  // stream within two seconds (bytes the channel sent before are skipped).
  bool SeesEndOfStream() {
    LimitReceiveWait(connection_, 2);
    for (int reads = 0; reads < 1000; ++reads) {
      uint8_t chunk[256];
      const long n = ReceiveOnPeer(connection_, chunk, sizeof chunk);
      if (n <= 0) {
        return n == 0;
      }
    }
    return false;
  }
  void CloseConnection() {
    if (connection_ != kNoPeerSocket)
      ClosePeerSocket(connection_);
    connection_ = kNoPeerSocket;
  }
  void CloseListener() {
    ClosePeerSocket(listener_);
    listener_ = kNoPeerSocket;
  }

 private:
  PeerSockets sockets_;
  PeerSocket listener_ = kNoPeerSocket;
  PeerSocket connection_ = kNoPeerSocket;
  int port_ = 0;
};

}  // namespace tarvo::test_support
