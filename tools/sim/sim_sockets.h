// The socket calls of the simulator's TCP server, none of which waits but
// Poll: BSD sockets on Linux, Winsock on Windows, where the simulator runs
// inside the Windows build's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvo::sim::net {

// A file descriptor or a Winsock SOCKET, which fits.
using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// A listening socket on `address` (an IPv4 or IPv6 literal) and `port` (0:
// the system picks one, told in `bound_port`). kNoSocket on a failure, with
// `error` saying which step failed and why.
Socket Listen(const std::string& address, std::uint16_t port, std::uint16_t& bound_port, std::string& error);

// A connection waiting on `listener`, Nagle's delay off (split replies must
// leave as separate segments); kNoSocket when none waits.
Socket Accept(Socket listener);

// How many of `bytes` the socket took now (0 when it takes none); -1 when
// the connection is broken.
long SendSome(Socket socket, std::span<const std::uint8_t> bytes);

// How many bytes came (at most buffer.size()); 0 when the peer ended the
// connection; -1 when nothing is there now; -2 when the connection is broken.
long ReceiveSome(Socket socket, std::span<std::uint8_t> buffer);

// Ends our side, reads what the peer still sent (a little) so the close is
// not taken for a reset, and closes.
void DrainAndClose(Socket socket);
void Close(Socket socket);

// Wakes a thread waiting in Poll from another thread.
class Wake {
 public:
  Wake() = default;
  ~Wake() { Close(); }
  Wake(const Wake&) = delete;
  Wake& operator=(const Wake&) = delete;

  // false with `error` set when it cannot be had.
  bool Open(std::string& error);
  void Ring();
  void Close();
  // What Poll watches: readable once rung.
  Socket Watched() const { return read_; }

 private:
  Socket read_ = kNoSocket;
  Socket write_ = kNoSocket;
};

struct Watch {
  Socket socket = kNoSocket;
  bool want_write = false;
  bool readable = false;  // set by Poll
  bool failed = false;    // set by Poll: hung up or an error waits
};

// Waits at most `timeout_ms` for any of `watches` to be ready. false on a
// failure other than an interrupted wait.
bool Poll(std::vector<Watch>& watches, int timeout_ms);

}  // namespace tarvo::sim::net
