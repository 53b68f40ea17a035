#include "tools/sim/tcp_server.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tools/sim/session.h"

namespace tarvo::sim {
namespace {

// A client that stops reading must not make the simulator hoard replies.
constexpr size_t kMaxUnsent = size_t{64} * 1024;
constexpr size_t kReceiveChunk = 1024;
constexpr int kMaxReadsPerWake = 64;
constexpr int kIdlePollMs = 1000;

struct Connection {
  int fd = -1;
  std::unique_ptr<Session> session;
  Bytes unsent;
  bool broken = false;
};

// Writes as much of `conn.unsent` as the socket takes now.
void Flush(Connection& conn) {
  while (!conn.unsent.empty()) {
    const ssize_t sent = ::send(conn.fd, conn.unsent.data(), conn.unsent.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        conn.broken = true;
      }
      return;
    }
    conn.unsent.erase(conn.unsent.begin(), conn.unsent.begin() + sent);
  }
}

void DrainAndClose(int fd) {
  ::shutdown(fd, SHUT_WR);
  std::array<uint8_t, kReceiveChunk> sink{};
  for (int i = 0; i<kMaxReadsPerWake&& ::recv(fd, sink.data(), sink.size(), MSG_DONTWAIT)> 0; ++i) {
  }
  ::close(fd);
}

}  // namespace

TcpServer::TcpServer(Encoder& encoder, TcpServerOptions options, FrameLog* log)
    : encoder_(encoder), options_(std::move(options)), log_(log) {}

TcpServer::~TcpServer() {
  Stop();
}

std::string TcpServer::LastError() const {
  std::lock_guard lock(error_mutex_);
  return error_;
}

int TcpServer::Start() {
  if (thread_.joinable()) {
    return 0;
  }
  auto fail = [this](const std::string& what) {
    {
      std::lock_guard lock(error_mutex_);
      error_ = what + ": " + std::strerror(errno);
    }
    for (int* fd : {&listen_fd_, &wake_read_, &wake_write_}) {
      if (*fd >= 0) {
        ::close(*fd);
        *fd = -1;
      }
    }
    return -1;
  };
  sockaddr_storage address{};
  socklen_t address_length = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (::inet_pton(AF_INET, options_.bind_address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(options_.port);
    address_length = sizeof(sockaddr_in);
  } else if (::inet_pton(AF_INET6, options_.bind_address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(options_.port);
    address_length = sizeof(sockaddr_in6);
  } else {
    errno = EINVAL;
    return fail("bad listen address '" + options_.bind_address + "'");
  }
  listen_fd_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) {
    return fail("socket");
  }
  const int on = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), address_length) != 0) {
    return fail("bind " + options_.bind_address + ":" + std::to_string(options_.port));
  }
  // Clients that connect faster than the loop accepts (a script reading a
  // fleet, tests opening a link per operation) must wait in the queue: a
  // connection request the kernel drops is repeated only after a second.
  if (::listen(listen_fd_, SOMAXCONN) != 0) {
    return fail("listen");
  }
  sockaddr_storage bound{};
  socklen_t bound_length = sizeof(bound);
  if (::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&bound), &bound_length) != 0) {
    return fail("getsockname");
  }
  port_ = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                           : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
  std::array<int, 2> wake{};
  if (::pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    return fail("pipe");
  }
  wake_read_ = wake[0];
  wake_write_ = wake[1];
  thread_ = std::thread(&TcpServer::Run, this);
  return 0;
}

void TcpServer::Stop() {
  if (thread_.joinable()) {
    const uint8_t byte = 1;
    while (::write(wake_write_, &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  for (int* fd : {&listen_fd_, &wake_read_, &wake_write_}) {
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
  }
}

void TcpServer::Run() {
  std::vector<Connection> connections;
  std::vector<pollfd> fds;
  while (true) {
    const auto now = Session::Clock::now();
    int timeout = kIdlePollMs;
    fds.clear();
    fds.push_back({wake_read_, POLLIN, 0});
    fds.push_back({listen_fd_, POLLIN, 0});
    for (auto& conn : connections) {
      short events = POLLIN;
      if (!conn.unsent.empty()) {
        events |= POLLOUT;
      }
      fds.push_back({conn.fd, events, 0});
      if (const auto due = conn.session->NextDue()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
        timeout = std::clamp(static_cast<int>(wait), 0, timeout);
      }
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
      break;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      break;
    }
    if ((fds[1].revents & POLLIN) != 0) {
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd >= 0) {
        ++accepted_;
        if (static_cast<int>(connections.size()) >= options_.max_connections) {
          ::close(fd);
          ++closed_;
        } else {
          const int on = 1;
          // Split replies must leave as separate segments.
          ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
          connections.push_back({fd, std::make_unique<Session>(encoder_, log_), {}, false});
        }
      }
    }
    for (size_t i = 0; i < connections.size(); ++i) {
      auto& conn = connections[i];
      const short revents = i + 2 < fds.size() && fds[i + 2].fd == conn.fd ? fds[i + 2].revents : short{0};
      if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        std::array<uint8_t, kReceiveChunk> buffer{};
        for (int reads = 0; reads < kMaxReadsPerWake; ++reads) {
          const ssize_t got = ::recv(conn.fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
          if (got > 0) {
            conn.session->Receive(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(got)),
                                  Session::Clock::now());
            // A short read took all there was; asking again would only
            // hear "nothing more" (poll brings what comes later).
            if (static_cast<size_t>(got) < buffer.size()) {
              break;
            }
            continue;
          }
          if (got < 0 && errno == EINTR) {
            continue;
          }
          if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            conn.broken = true;  // the client went away: normal
          }
          break;
        }
      }
      for (auto& write : conn.session->TakeDue(Session::Clock::now())) {
        // Each timed write is one send call, so split pieces stay apart.
        Flush(conn);
        conn.unsent.insert(conn.unsent.end(), write.begin(), write.end());
        Flush(conn);
      }
      Flush(conn);
      if (conn.unsent.size() > kMaxUnsent) {
        conn.broken = true;
      }
    }
    for (auto it = connections.begin(); it != connections.end();) {
      if (it->broken || (it->session->Finished() && it->unsent.empty())) {
        DrainAndClose(it->fd);
        ++closed_;
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& conn : connections) {
    DrainAndClose(conn.fd);
    ++closed_;
  }
}

}  // namespace tarvo::sim
