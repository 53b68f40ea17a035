#include "config/link/socket_io.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A resolved peer address.
struct Peer {
  sockaddr_storage address{};
  socklen_t length = 0;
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
  peer.length = chosen->ai_addrlen;
  peer.family = chosen->ai_family;
  ::freeaddrinfo(found);
  return true;
}

bool ConvertAddress(const std::string& dotted, Peer& peer) {
  auto* v4 = reinterpret_cast<sockaddr_in*>(&peer.address);
  // inet_aton takes every form the programs' address fields ever produced.
  if (::inet_aton(dotted.c_str(), &v4->sin_addr) != 0) {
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
  const auto network_port = htons(static_cast<uint16_t>(port));
  if (peer.family == AF_INET) {
    reinterpret_cast<sockaddr_in*>(&peer.address)->sin_port = network_port;
  } else {
    reinterpret_cast<sockaddr_in6*>(&peer.address)->sin6_port = network_port;
  }
}

// Waits for a connect under way to finish: 0 when it succeeded, -1 when it
// failed or `cancel` was asked for first. The system's connect time-out ends
// an attempt nobody answers; the slices only let a cancel end it sooner.
int AwaitConnect(int fd, const std::stop_token& cancel) {
  pollfd entry{fd, POLLOUT, 0};
  for (;;) {
    if (cancel.stop_requested()) {
      return -1;
    }
    const int ready = ::poll(&entry, 1, static_cast<int>(kCancelPollSlice.count()));
    if (ready < 0 && errno != EINTR) {
      return -1;
    }
    if (ready > 0) {
      int error = 0;
      socklen_t size = sizeof error;
      return (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) ? 0 : -1;
    }
  }
}

int ConnectTo(const Peer& peer, const std::stop_token& cancel) {
  // Connected without blocking, so that a cancel can end the wait for an
  // encoder that does not answer; the receive thread then reads blocking.
  const int fd = ::socket(peer.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    return -1;
  }
  int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer.address), peer.length);
  if (result != 0 && (errno == EINPROGRESS || errno == EINTR)) {
    result = AwaitConnect(fd, cancel);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (result != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  // Every frame goes out in one send and the encoder answers it before the
  // next: waiting to coalesce small segments would only add latency.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

}  // namespace

SocketHandle Connect(std::string_view host_name, std::string_view dotted_address, int port,
                     const std::stop_token& cancel) {
  Peer peer;
  const bool resolved = (!host_name.empty() && LookUpHost(std::string(host_name), peer)) ||
                        ConvertAddress(std::string(dotted_address), peer);
  if (!resolved || port < 1 || port > 65535) {
    return kNoSocket;
  }
  SetPort(peer, port);
  const int fd = ConnectTo(peer, cancel);
  return fd < 0 ? kNoSocket : fd;
}

void Send(SocketHandle socket, std::span<const std::uint8_t> bytes) {
  ssize_t sent = -1;
  do {
    sent = ::send(static_cast<int>(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
}

long Receive(SocketHandle socket, std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t got = ::recv(static_cast<int>(socket), buffer.data(), buffer.size(), 0);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    return got < 0 ? -1 : static_cast<long>(got);
  }
}

void Shutdown(SocketHandle socket) {
  ::shutdown(static_cast<int>(socket), SHUT_RDWR);
}

void Close(SocketHandle socket) {
  ::close(static_cast<int>(socket));
}

}  // namespace net
}  // namespace tarvo::link
