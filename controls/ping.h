// One ICMP echo request, as the encoder properties dialog and tarvoctl use it
// to see whether an encoder's address answers before a TCP connection is
// tried.
//
// The echo facility is the kernel's: an unprivileged ICMP datagram socket
// where net.ipv4.ping_group_range allows it, otherwise a raw ICMP socket
// (root or CAP_NET_RAW). Which one works is found out once, on the first
// ping of the process; if neither does, that and every later ping fail at
// once, without sending anything. On Windows the system's ICMP helper
// (IcmpSendEcho2) sends it for any user.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace tarvo::controls {

struct PingReply {
  uint32_t Address = 0;      // IPv4 address of the replying host, network byte order
  uint32_t RoundTripMs = 0;  // milliseconds from sending to the reply
};

// Resolves a host name that is not a dotted IPv4 address; answers the first
// IPv4 address in network byte order, or nothing.
using HostResolver = std::function<std::optional<uint32_t>(const std::string& host)>;
// The system's resolver (getaddrinfo, IPv4 only).
std::optional<uint32_t> ResolveWithSystem(const std::string& host);

// The properties dialog's values.
inline constexpr uint8_t kPingTimeToLive = 50;
inline constexpr uint32_t kPingTimeoutMs = 3000;
inline constexpr uint8_t kPingDataSize = 32;
inline constexpr uint8_t kPingFillByte = 0x45;

// Sends one echo request with `data_size` bytes of 0x45 and waits up to
// `timeout_ms` for the reply. True only when exactly this request's reply came
// with the same number of bytes, all 0x45; then `reply` is filled. Every
// failure (no echo facility, unresolvable name, no reply in time, a reply
// with other data) answers false and leaves `reply` unchanged; the reason is
// in errno (EPROTO for a reply with wrong data, ETIMEDOUT for no reply).
//
// A stop asked for through `stop` ends the wait within a few tens of
// milliseconds, as false with errno ECANCELED: the properties dialog closed
// during a ping does not wait out the timeout. A name is resolved before
// that and is not cut short; the dialog only pings dotted addresses.
bool Ping(const std::string& host, PingReply& reply, uint8_t time_to_live, uint32_t timeout_ms,
          uint8_t data_size, const HostResolver& resolve = ResolveWithSystem,
          const std::stop_token& stop = {});

// Whether a failed Ping's errno says that no echo request could be sent at
// all because this user may not send ICMP (EPERM, EACCES): a different
// matter from an encoder that does not answer.
bool PingNotPermitted(int error);

// The reason PingNotPermitted stands for, in the words after "Ping nicht
// möglich: ".
inline constexpr const char* kPingNotPermittedReason =
    "keine Berechtigung für ICMP (net.ipv4.ping_group_range oder CAP_NET_RAW)";

// "Antwort in %dms" / "Keine Antwort." as the properties dialog shows them;
// "Ping nicht möglich: <reason>" when `error` (the failed Ping's errno) says
// that none could be sent.
std::string PingResultText(bool answered, const PingReply& reply, int error = 0);

}  // namespace tarvo::controls
