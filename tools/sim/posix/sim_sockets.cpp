#include "tools/sim/sim_sockets.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvo::sim::net {
namespace {

constexpr std::size_t kDrainChunk = 1024;
constexpr int kMostDrainReads = 64;

int Fd(Socket socket) {
  return static_cast<int>(socket);
}

}  // namespace

Socket Listen(const std::string& address, std::uint16_t port, std::uint16_t& bound_port, std::string& error) {
  int fd = -1;
  const auto fail = [&fd, &error](const std::string& what) {
    error = what + ": " + std::strerror(errno);
    if (fd >= 0) {
      ::close(fd);
    }
    return kNoSocket;
  };
  sockaddr_storage storage{};
  socklen_t length = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length = sizeof(sockaddr_in);
  } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length = sizeof(sockaddr_in6);
  } else {
    errno = EINVAL;
    return fail("bad listen address '" + address + "'");
  }
  fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return fail("socket");
  }
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
    return fail("bind " + address + ":" + std::to_string(port));
  }
  // Clients that connect faster than the loop accepts (a script reading a
  // fleet, tests opening a link per operation) must wait in the queue: a
  // connection request the kernel drops is repeated only after a second.
  if (::listen(fd, SOMAXCONN) != 0) {
    return fail("listen");
  }
  sockaddr_storage bound{};
  socklen_t bound_length = sizeof(bound);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &bound_length) != 0) {
    return fail("getsockname");
  }
  bound_port = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                                : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
  return fd;
}

Socket Accept(Socket listener) {
  const int fd = ::accept4(Fd(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    return kNoSocket;
  }
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  return fd;
}

long SendSome(Socket socket, std::span<const std::uint8_t> bytes) {
  for (;;) {
    const ssize_t sent = ::send(Fd(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) {
      return static_cast<long>(sent);
    }
    if (errno == EINTR) {
      continue;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}

long ReceiveSome(Socket socket, std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t got = ::recv(Fd(socket), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got >= 0) {
      return static_cast<long>(got);
    }
    if (errno == EINTR) {
      continue;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK ? -1 : -2;
  }
}

void DrainAndClose(Socket socket) {
  ::shutdown(Fd(socket), SHUT_WR);
  std::array<std::uint8_t, kDrainChunk> sink{};
  for (int i = 0; i<kMostDrainReads&& ::recv(Fd(socket), sink.data(), sink.size(), MSG_DONTWAIT)> 0; ++i) {
  }
  ::close(Fd(socket));
}

void Close(Socket socket) {
  ::close(Fd(socket));
}

bool Wake::Open(std::string& error) {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  read_ = ends[0];
  write_ = ends[1];
  return true;
}

void Wake::Ring() {
  const std::uint8_t byte = 1;
  while (::write(Fd(write_), &byte, 1) < 0 && errno == EINTR) {
  }
}

void Wake::Close() {
  for (Socket* end : {&read_, &write_}) {
    if (*end != kNoSocket) {
      ::close(Fd(*end));
      *end = kNoSocket;
    }
  }
}

bool Poll(std::vector<Watch>& watches, int timeout_ms) {
  std::vector<pollfd> fds;
  fds.reserve(watches.size());
  for (const Watch& watch : watches) {
    fds.push_back({Fd(watch.socket), static_cast<short>(POLLIN | (watch.want_write ? POLLOUT : 0)), 0});
  }
  if (::poll(fds.data(), fds.size(), timeout_ms) < 0) {
    for (Watch& watch : watches) {
      watch.readable = watch.failed = false;
    }
    return errno == EINTR;
  }
  for (std::size_t i = 0; i < watches.size(); ++i) {
    watches[i].readable = (fds[i].revents & POLLIN) != 0;
    watches[i].failed = (fds[i].revents & (POLLHUP | POLLERR)) != 0;
  }
  return true;
}

}  // namespace tarvo::sim::net
