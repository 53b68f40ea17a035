#include "config/link/tcp_channel.h"

#include <algorithm>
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

#include "config/link/link_messages.h"
#include "protocol/frame.h"

namespace tarvo::link {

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

int Connect(const Peer& peer, const std::stop_token& cancel) {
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

void FrameSplitter::Feed(std::span<const uint8_t> bytes, const FrameHandler& on_frame) {
  for (const uint8_t byte : bytes) {
    if (reader_.Push(byte) == protocol::FrameReader::Step::kFrame) {
      on_frame(reader_.Frame());
    }
  }
}

TcpChannel::TcpChannel(MessageSink& messages, FrameLog* log) : messages_(messages), log_(log) {}

TcpChannel::~TcpChannel() {
  CloseConnection();
}

int TcpChannel::OpenConnection(std::string_view host_name, std::string_view dotted_address, int port) {
  if (IsConnected()) {
    DropFrames();
    return 0;
  }
  Peer peer;
  const bool resolved = (!host_name.empty() && LookUpHost(std::string(host_name), peer)) ||
                        ConvertAddress(std::string(dotted_address), peer);
  int fd = -1;
  const std::stop_token& stop = cancel_.stop_possible() ? cancel_ : connect_cancel_;
  if (resolved && port >= 1 && port <= 65535) {
    SetPort(peer, port);
    fd = Connect(peer, stop);
  }
  if (fd < 0) {
    // The user who stopped the operation needs no word about it.
    if (!stop.stop_requested()) {
      messages_.ShowWarning(NoConnectionText(host_name, dotted_address, port));
    }
    return -1;
  }

  {
    std::lock_guard lock(mutex_);
    connection_ended_ = false;
  }
  socket_ = fd;
  receiving_.store(true);
  receiver_ = std::thread(&TcpChannel::ReceiveLoop, this, fd);
  return 0;
}

int TcpChannel::CloseConnection() {
  if (socket_ < 0) {
    return 0;
  }
  // Shutting down wakes the receive thread out of recv; the socket is closed
  // only after the thread is gone, so its number cannot be reused under it.
  ::shutdown(socket_, SHUT_RDWR);
  if (receiver_.joinable()) {
    receiver_.join();
  }
  ::close(socket_);
  socket_ = -1;
  return 0;
}

int TcpChannel::SendFrame(std::span<const uint8_t> frame) {
  if (socket_ >= 0) {
    ssize_t sent = -1;
    do {
      sent = ::send(socket_, frame.data(), frame.size(), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
  }
  if (log_ != nullptr) {
    log_->LogFrame(FrameDirection::kSent, frame);
  }
  return 0;
}

int TcpChannel::TakeFrame(std::span<uint8_t> buffer, size_t& length) {
  length = 0;
  std::vector<uint8_t> frame;
  {
    std::unique_lock lock(mutex_);
    frame_arrived_.wait_for(lock, cancel_, frame_wait_,
                            [this] { return !queue_.empty() || connection_ended_; });
    if (!queue_.empty()) {
      frame = std::move(queue_.front());
      queue_.pop_front();
    }
  }
  if (frame.empty()) {
    if (log_ != nullptr) {
      log_->LogFrame(FrameDirection::kReceived, {});
    }
    return -1;
  }
  if (log_ != nullptr) {
    log_->LogFrame(FrameDirection::kReceived, frame);
  }
  const size_t limit = std::min({frame.size(), kTakeCapacity, buffer.size()});
  const auto stop =
      std::find(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(limit), protocol::kStopByte);
  if (stop == frame.begin() + static_cast<std::ptrdiff_t>(limit)) {
    return -1;
  }
  length = static_cast<size_t>(stop - frame.begin()) + 1;
  std::copy_n(frame.begin(), length, buffer.begin());
  return 0;
}

void TcpChannel::DropFrames() {
  std::lock_guard lock(mutex_);
  queue_.clear();
}

size_t TcpChannel::QueuedFrames() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void TcpChannel::ReceiveLoop(int socket) {
  FrameSplitter splitter;
  std::array<uint8_t, kReceiveChunk> chunk{};
  const auto enqueue = [this](std::span<const uint8_t> frame) {
    {
      std::lock_guard lock(mutex_);
      queue_.emplace_back(frame.begin(), frame.end());
    }
    frame_arrived_.notify_one();
  };
  for (;;) {
    const ssize_t got = ::recv(socket, chunk.data(), chunk.size(), 0);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    splitter.Feed(std::span<const uint8_t>(chunk.data(), static_cast<size_t>(got)), enqueue);
  }
  {
    std::lock_guard lock(mutex_);
    connection_ended_ = true;
  }
  receiving_.store(false);
  frame_arrived_.notify_one();
}

}  // namespace tarvo::link
