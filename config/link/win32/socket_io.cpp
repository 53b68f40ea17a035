#include "config/link/socket_io.h"

#include <cstring>
#include <mutex>
#include <string>

#include <winsock2.h>
#include <ws2tcpip.h>

#include "config/link/link_timings.h"
#include "config/link/tcp_channel.h"

namespace tarvo::link {

const addrinfo* PreferredAddress(const addrinfo* found) {
  // The system's order may put ::1 before 127.0.0.1; an encoder listens on
  // IPv4, so an IPv4 address wins whatever its place in the list.
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET) {
      return entry;
    }
  }
  return found;
}

namespace net {

namespace {

// Winsock wants one WSAStartup before any socket call; it stays started
// until the process ends.
bool WinsockStarted() {
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

struct Peer {
  sockaddr_storage address{};
  int length = 0;
  int family = AF_UNSPEC;
};

bool LookUpHost(const std::string& host_name, Peer& peer) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host_name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    return false;
  }
  const addrinfo* chosen = PreferredAddress(found);
  std::memcpy(&peer.address, chosen->ai_addr, chosen->ai_addrlen);
  peer.length = static_cast<int>(chosen->ai_addrlen);
  peer.family = chosen->ai_family;
  ::freeaddrinfo(found);
  return true;
}

bool ConvertAddress(const std::string& dotted, Peer& peer) {
  auto* v4 = reinterpret_cast<sockaddr_in*>(&peer.address);
  // inet_addr takes the same classic forms as inet_aton ("10.1" included);
  // the one address it cannot tell from its failure, 255.255.255.255, is no
  // encoder's.
  const unsigned long classic = ::inet_addr(dotted.c_str());
  if (classic != INADDR_NONE) {
    v4->sin_addr.s_addr = classic;
    v4->sin_family = AF_INET;
    peer.length = sizeof(sockaddr_in);
    peer.family = AF_INET;
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&peer.address);
  if (::inet_pton(AF_INET6, dotted.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    peer.length = sizeof(sockaddr_in6);
    peer.family = AF_INET6;
    return true;
  }
  return false;
}

void SetPort(Peer& peer, int port) {
  const auto network_port = ::htons(static_cast<u_short>(port));
  if (peer.family == AF_INET) {
    reinterpret_cast<sockaddr_in*>(&peer.address)->sin_port = network_port;
  } else {
    reinterpret_cast<sockaddr_in6*>(&peer.address)->sin6_port = network_port;
  }
}

// Waits for a connect under way to finish: 0 when it succeeded, -1 when it
// failed or `cancel` was asked for first. Winsock reports a refused connect
// in the except set, a made one in the write set.
int AwaitConnect(SOCKET socket, const std::stop_token& cancel) {
  for (;;) {
    if (cancel.stop_requested()) {
      return -1;
    }
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket, &writable);
    FD_SET(socket, &failed);
    const auto slice = kCancelPollSlice.count();
    timeval wait{static_cast<long>(slice / 1000), static_cast<long>((slice % 1000) * 1000)};
    const int ready = ::select(0, nullptr, &writable, &failed, &wait);
    if (ready == SOCKET_ERROR) {
      return -1;
    }
    if (ready > 0) {
      return FD_ISSET(socket, &writable) && !FD_ISSET(socket, &failed) ? 0 : -1;
    }
  }
}

SOCKET ConnectTo(const Peer& peer, const std::stop_token& cancel) {
  const SOCKET socket = ::socket(peer.family, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) {
    return INVALID_SOCKET;
  }
  // Connected without blocking, so that a cancel can end the wait for an
  // encoder that does not answer; the receive thread then reads blocking.
  u_long non_blocking = 1;
  ::ioctlsocket(socket, FIONBIO, &non_blocking);
  int result = ::connect(socket, reinterpret_cast<const sockaddr*>(&peer.address), peer.length);
  if (result != 0 && ::WSAGetLastError() == WSAEWOULDBLOCK) {
    result = AwaitConnect(socket, cancel);
  }
  u_long blocking = 0;
  if (result != 0 || ::ioctlsocket(socket, FIONBIO, &blocking) != 0) {
    ::closesocket(socket);
    return INVALID_SOCKET;
  }
  // Every frame goes out in one send and the encoder answers it before the
  // next: waiting to coalesce small segments would only add latency.
  const BOOL on = TRUE;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  return socket;
}

SOCKET Native(SocketHandle socket) {
  return static_cast<SOCKET>(socket);
}

}  // namespace

SocketHandle Connect(std::string_view host_name, std::string_view dotted_address, int port,
                     const std::stop_token& cancel) {
  if (!WinsockStarted()) {
    return kNoSocket;
  }
  Peer peer;
  const bool resolved = (!host_name.empty() && LookUpHost(std::string(host_name), peer)) ||
                        ConvertAddress(std::string(dotted_address), peer);
  if (!resolved || port < 1 || port > 65535) {
    return kNoSocket;
  }
  SetPort(peer, port);
  const SOCKET socket = ConnectTo(peer, cancel);
  return socket == INVALID_SOCKET ? kNoSocket : static_cast<SocketHandle>(socket);
}

void Send(SocketHandle socket, std::span<const std::uint8_t> bytes) {
  // Winsock raises no signal for a closed peer; a short send is not
  // repeated, as on Linux.
  ::send(Native(socket), reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0);
}

long Receive(SocketHandle socket, std::span<std::uint8_t> buffer) {
  for (;;) {
    const int got =
        ::recv(Native(socket), reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
    if (got == SOCKET_ERROR && ::WSAGetLastError() == WSAEINTR) {
      continue;
    }
    return got == SOCKET_ERROR ? -1 : static_cast<long>(got);
  }
}

void Shutdown(SocketHandle socket) {
  ::shutdown(Native(socket), SD_BOTH);
  // A blocking recv waits as an I/O request of the thread; shutting down
  // does not end it everywhere, cancelling it does.
  ::CancelIoEx(reinterpret_cast<HANDLE>(Native(socket)), nullptr);
}

void Close(SocketHandle socket) {
  ::closesocket(Native(socket));
}

}  // namespace net
}  // namespace tarvo::link
