// Moves whole UECP frames over a TCP connection: a receive thread splits the
// incoming byte stream into frames and queues them; the link takes them from
// the queue with a time-out.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "config/link/link_timings.h"
#include "config/link/socket_io.h"
#include "protocol/frame_reader.h"
#include "protocol/reporting.h"

struct addrinfo;

namespace tarvo::link {

// The address a host name lookup is connected to: the first IPv4 entry of
// the list, or the first entry when there is none (null for an empty list).
const addrinfo* PreferredAddress(const addrinfo* found);

// Cuts a byte stream into frames. Outside a frame every byte but a start byte
// is dropped; inside, every byte is stored (a start byte too) up to and
// including the stop byte. A frame that would outgrow the assembly buffer
// before its stop byte is dropped, and the splitter waits for the next start
// byte. State is kept across Feed calls, so a frame may arrive in pieces.
class FrameSplitter {
 public:
  static constexpr size_t kCapacity = 1024;
  using FrameHandler = std::function<void(std::span<const uint8_t> frame)>;

  // Calls `on_frame` for every frame completed by `bytes`, in order.
  void Feed(std::span<const uint8_t> bytes, const FrameHandler& on_frame);
  // Forgets a partly assembled frame.
  void Reset() { reader_.Reset(); }

 private:
  // Bytes between frames are dropped; a start byte inside a frame is data;
  // an overlong frame is dropped and the hunt starts again at once.
  protocol::FrameReader reader_{{.capacity = kCapacity,
                                 .start_in_frame = protocol::FrameReaderOptions::StartInFrame::kStore,
                                 .when_full = protocol::FrameReaderOptions::WhenFull::kDropAndHunt,
                                 .hunt_limit = std::nullopt}};
};

class TcpChannel {
 public:
  // Longest frame TakeFrame hands out (up to and including its stop byte).
  static constexpr size_t kTakeCapacity = 512;
  // Bytes asked for per receive call.
  static constexpr size_t kReceiveChunk = 1024;

  // `messages` shows the connection failure; `log` (may be null) receives
  // every frame sent and taken, and an empty received line per time-out.
  TcpChannel(MessageSink& messages, FrameLog* log = nullptr);
  // Closes the connection and waits for the receive thread; queued frames go.
  ~TcpChannel();
  TcpChannel(const TcpChannel&) = delete;
  TcpChannel& operator=(const TcpChannel&) = delete;

  void SetFrameWait(std::chrono::milliseconds wait) { frame_wait_ = wait; }
  // Once `cancel` is stopped, a connect under way gives up within
  // kCancelPollSlice without the connection message, and a take waiting for
  // a frame wakes at once (a frame already queued is still taken).
  void SetCancel(std::stop_token cancel) { cancel_ = std::move(cancel); }
  // A cancel for the connect alone (when SetCancel gave none): the connect
  // is no exchange, so it may be given up on, while a wait for a frame runs
  // its course.
  void SetConnectCancel(std::stop_token cancel) { connect_cancel_ = std::move(cancel); }

  // Connects to `host_name` (looked up first, when not empty; its first IPv4
  // address is taken before any IPv6 one, since encoders have IPv4
  // addresses and "localhost" must not end on ::1) or else to
  // `dotted_address` (a numeric IPv4 or IPv6 address) on `port`, and starts
  // the receive thread. 0 when connected; when already connected the queued
  // frames are dropped and 0 is answered. -1 after showing the connection
  // message when the name and address give nothing, the port lies outside
  // 1..65535 or the connection is refused (the system's connect time-out
  // applies); -1 without a message when the cancel is asked for before the
  // connection is made.
  int OpenConnection(std::string_view host_name, std::string_view dotted_address, int port);
  // Shuts the socket down, waits for the receive thread and closes the
  // socket; queued frames stay queued. 0, also when not connected.
  int CloseConnection();
  // True from a successful OpenConnection to CloseConnection, also after the
  // encoder ended the connection.
  bool IsConnected() const { return socket_ != net::kNoSocket; }
  // True while the receive thread reads from the connection.
  bool IsReceiving() const { return receiving_.load(); }

  // Hands the whole frame to the socket; errors and short sends are not
  // reported (a lost connection shows as a time-out of the next take). Logs
  // the frame as sent either way. 0.
  int SendFrame(std::span<const uint8_t> frame);

  // Takes the oldest queued frame into `buffer` (at least kTakeCapacity
  // bytes): 0 with `length` set and the frame logged as received. -1 when no
  // frame came within the frame wait or before the cancel was asked for, or
  // at once when the connection has
  // ended (or none was ever made) and nothing is queued (an empty received line is logged), or when
  // the oldest frame has no stop byte within its first kTakeCapacity bytes
  // (that frame is taken, logged as received and discarded).
  int TakeFrame(std::span<uint8_t> buffer, size_t& length);
  // Discards every queued frame.
  void DropFrames();
  size_t QueuedFrames() const;

 private:
  void ReceiveLoop(net::SocketHandle socket);

  MessageSink& messages_;
  FrameLog* log_;
  std::chrono::milliseconds frame_wait_ = LinkTimings{}.tcp_frame_wait;
  std::stop_token cancel_;
  std::stop_token connect_cancel_;
  net::SocketHandle socket_ = net::kNoSocket;  // owned by the thread that owns the channel
  std::thread receiver_;
  std::atomic<bool> receiving_{false};

  mutable std::mutex mutex_;
  // The kind that a cancel request can wake.
  std::condition_variable_any frame_arrived_;
  std::deque<std::vector<uint8_t>> queue_;  // guarded by mutex_
  // No connection to wait on: none made yet, or the last one ended.
  bool connection_ended_ = true;  // guarded by mutex_
};

}  // namespace tarvo::link
