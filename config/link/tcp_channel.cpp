/*
 * Carries frames between a TCP socket and the thread that owns the channel. Opening the connection
 * starts a receive thread, which feeds each received chunk through a splitter and queues the
 * completed frames; TakeFrame waits on that queue, while sends go straight to the socket. The
 * mutex guards the queue and the connection-ended flag, which the two threads share. Closing must
 * join the receive thread before another connection can start one.
 */
#include "config/link/tcp_channel.h"

#include <algorithm>
#include <string>

#include "config/link/link_messages.h"
#include "config/link/socket_io.h"
#include "protocol/frame.h"

namespace tarvo::link {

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
  // Still true after the peer has ended the connection, so connecting afresh needs CloseConnection
  // first.
  if (IsConnected()) {
    DropFrames();
    return 0;
  }
  const std::stop_token& stop = cancel_.stop_possible() ? cancel_ : connect_cancel_;
  const net::SocketHandle socket = net::Connect(host_name, dotted_address, port, stop);
  if (socket == net::kNoSocket) {
    // The user who stopped the operation needs no word about it.
    if (!stop.stop_requested()) {
      messages_.ShowWarning(NoConnectionText(host_name, dotted_address, port));
    }
    return -1;
  }

  {
    // Cleared before the thread starts: a connection that ends at once sets the flag again, and
    // clearing it later would erase that and leave TakeFrame waiting its full time.
    std::lock_guard lock(mutex_);
    connection_ended_ = false;
  }
  socket_ = socket;
  receiving_.store(true);
  receiver_ = std::thread(&TcpChannel::ReceiveLoop, this, socket);
  return 0;
}

int TcpChannel::CloseConnection() {
  if (socket_ == net::kNoSocket) {
    return 0;
  }
  // Shutting down wakes the receive thread out of recv; the socket is closed
  // only after the thread is gone, so its number cannot be reused under it.
  net::Shutdown(socket_);
  if (receiver_.joinable()) {
    receiver_.join();
  }
  net::Close(socket_);
  socket_ = net::kNoSocket;
  return 0;
}

int TcpChannel::SendFrame(std::span<const uint8_t> frame) {
  if (socket_ != net::kNoSocket) {
    net::Send(socket_, frame);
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
    // A frame already queued satisfies the wait even when the connection has ended or a cancel was
    // requested, so leftovers are handed out first.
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
  // The limit also keeps the copy inside a smaller buffer. With 600 bytes queued and room for 512,
  // a stop byte at index 9 gives length 10; one at index 550 is not found.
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

void TcpChannel::ReceiveLoop(net::SocketHandle socket) {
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
    const long got = net::Receive(socket, chunk);
    if (got <= 0) {
      break;
    }
    splitter.Feed(std::span<const uint8_t>(chunk.data(), static_cast<size_t>(got)), enqueue);
  }
  {
    // Set under the mutex so that a take between checking its condition and going to sleep cannot
    // miss the wake-up.
    std::lock_guard lock(mutex_);
    connection_ended_ = true;
  }
  receiving_.store(false);
  frame_arrived_.notify_one();
}

}  // namespace tarvo::link
