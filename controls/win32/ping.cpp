#include "controls/ping.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <winsock2.h>
#include <ws2tcpip.h>

// In this order, after winsock2.h: each needs the types of those before it.
// clang-format off
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on

namespace tarvo::controls {

namespace {

// The resolver needs Winsock started once; it stays started until the
// process ends.
bool WinsockStarted() {
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// Closes the ICMP handle however Ping leaves.
class IcmpHandle {
 public:
  IcmpHandle() : handle_(::IcmpCreateFile()) {}
  ~IcmpHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      ::IcmpCloseHandle(handle_);
    }
  }
  IcmpHandle(const IcmpHandle&) = delete;
  IcmpHandle& operator=(const IcmpHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The errno a failed echo stands for, so the texts and tarvoctl's exit codes
// are those of Linux.
int ErrnoOfStatus(DWORD status) {
  switch (status) {
    case IP_REQ_TIMED_OUT:
      return ETIMEDOUT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case IP_NO_RESOURCES:
      return ENOMEM;
    default:
      return EHOSTUNREACH;
  }
}

}  // namespace

std::optional<uint32_t> ResolveWithSystem(const std::string& host) {
  if (!WinsockStarted()) {
    return std::nullopt;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  sockaddr_in address{};
  std::memcpy(&address, found->ai_addr, sizeof(address));
  ::freeaddrinfo(found);
  return address.sin_addr.s_addr;
}

bool Ping(const std::string& host, PingReply& reply, uint8_t time_to_live, uint32_t timeout_ms,
          uint8_t data_size, const HostResolver& resolve) {
  // Windows answers an echo for any user through the ICMP helper; it also
  // matches the reply to its request, so the identifier and sequence
  // numbers of the Linux path are the system's matter here.
  in_addr dotted{};
  std::optional<uint32_t> target;
  if (::inet_pton(AF_INET, host.c_str(), &dotted) == 1) {
    target = dotted.s_addr;
  } else if (resolve) {
    target = resolve(host);
  }
  if (!target) {
    errno = EHOSTUNREACH;
    return false;
  }

  const IcmpHandle icmp;
  if (icmp.get() == INVALID_HANDLE_VALUE) {
    errno = ErrnoOfStatus(::GetLastError());
    return false;
  }
  std::vector<uint8_t> request(data_size, kPingFillByte);
  IP_OPTION_INFORMATION options{};
  options.Ttl = time_to_live;
  // One reply, its data, and room for an ICMP error message, as the call
  // asks for.
  std::vector<uint8_t> buffer(sizeof(ICMP_ECHO_REPLY) + std::max<size_t>(data_size, 8) + 8 + 64);
  const DWORD replies = ::IcmpSendEcho(icmp.get(), static_cast<IPAddr>(*target), request.data(),
                                       static_cast<WORD>(request.size()), &options, buffer.data(),
                                       static_cast<DWORD>(buffer.size()), timeout_ms);
  ICMP_ECHO_REPLY echo{};
  std::memcpy(&echo, buffer.data(), sizeof echo);
  if (replies == 0) {
    errno = ErrnoOfStatus(::GetLastError());
    return false;
  }
  if (echo.Status != IP_SUCCESS) {
    errno = ErrnoOfStatus(echo.Status);
    return false;
  }
  // The reply's data lie in the buffer; their offset is the pointer's
  // distance from the buffer's start.
  bool data_matches = echo.DataSize == data_size;
  if (data_matches && data_size > 0) {
    const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
    const auto at = reinterpret_cast<std::uintptr_t>(echo.Data);
    data_matches = at >= start && at - start + data_size <= buffer.size();
    for (size_t i = 0; data_matches && i < data_size; ++i) {
      data_matches = buffer[at - start + i] == kPingFillByte;
    }
  }
  if (!data_matches) {
    errno = EPROTO;
    return false;
  }
  reply.Address = echo.Address;
  reply.RoundTripMs = echo.RoundTripTime;
  return true;
}

}  // namespace tarvo::controls
