#pragma once

// The few socket operations a TCP channel needs, with the platform's socket
// facility behind them (BSD sockets or Winsock) in a file of its own, so the
// channel reads the same on every system.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string_view>

namespace tarvo::link::net {

// A connected socket: a file descriptor or a Winsock SOCKET, which fits.
using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

// Connects to `host_name` (looked up first when not empty; its first IPv4
// address wins over any IPv6 one) or else to `dotted_address` (a numeric
// IPv4 address in any of the classic forms, or an IPv6 address) on `port`,
// with Nagle's delay off, the socket blocking once connected. kNoSocket when
// the name and address give nothing, the port lies outside 1..65535, the
// connection is refused or `cancel` was asked for before it was made (the
// system's connect time-out ends an attempt nobody answers; the cancel is
// looked at every kCancelPollSlice).
SocketHandle Connect(std::string_view host_name, std::string_view dotted_address, int port,
                     const std::stop_token& cancel);

// Sends all of `bytes` as far as the connection takes them; errors are not
// reported (a lost connection shows in the next receive). Never raises a
// signal for a connection the peer has closed.
void Send(SocketHandle socket, std::span<const std::uint8_t> bytes);

// Waits for bytes: how many came (at most `buffer.size()`), 0 when the
// connection ended or was shut down, -1 on any other failure. Interrupted
// calls are retried.
long Receive(SocketHandle socket, std::span<std::uint8_t> buffer);

// Ends both directions, which wakes a thread waiting in Receive; the socket
// stays open until Close.
void Shutdown(SocketHandle socket);
void Close(SocketHandle socket);

}  // namespace tarvo::link::net
