#include "controls/ping.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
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

using Clock = std::chrono::steady_clock;

// The longest the wait for a reply goes without looking at the stop.
constexpr DWORD kStopLookMs = 20;
// How long past its own timeout the system may take to finish a request
// before Ping stops waiting for it.
constexpr DWORD kLateCompletionMs = 1000;

// One echo request in flight: the system writes the reply into `buffer` and
// then signals `done`, so neither may go away before that, also when Ping
// returns early on a stop.
struct EchoRequest {
  EchoRequest(size_t data_size, size_t buffer_size)
      : icmp(::IcmpCreateFile()), data(data_size, kPingFillByte), buffer(buffer_size) {}
  ~EchoRequest() {
    if (done != nullptr) {
      ::CloseHandle(done);
    }
    if (icmp != INVALID_HANDLE_VALUE) {
      ::IcmpCloseHandle(icmp);
    }
  }
  EchoRequest(const EchoRequest&) = delete;
  EchoRequest& operator=(const EchoRequest&) = delete;

  HANDLE icmp;
  HANDLE done = nullptr;
  IP_OPTION_INFORMATION options{};
  std::vector<uint8_t> data;
  std::vector<uint8_t> buffer;
};

// Requests Ping stopped waiting for before the system had finished them
// (at the latest at their own timeout). Each stays until a later Ping finds
// it finished; the list is never destroyed, so a reply coming in while the
// process ends still has its buffer.
class AbandonedRequests {
 public:
  void Add(std::unique_ptr<EchoRequest> request) {
    const std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }
  void FreeFinished() {
    const std::lock_guard lock(mutex_);
    std::erase_if(requests_, [](const std::unique_ptr<EchoRequest>& request) {
      return ::WaitForSingleObject(request->done, 0) == WAIT_OBJECT_0;
    });
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<EchoRequest>> requests_;
};

AbandonedRequests& Abandoned() {
  static auto* const abandoned = new AbandonedRequests;
  return *abandoned;
}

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
          uint8_t data_size, const HostResolver& resolve, const std::stop_token& stop) {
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
  if (stop.stop_requested()) {
    errno = ECANCELED;
    return false;
  }
  Abandoned().FreeFinished();

  // One reply, its data, room for an ICMP error message and the system's
  // IO_STATUS_BLOCK (two pointers), as the call asks for.
  auto request = std::make_unique<EchoRequest>(
      data_size, sizeof(ICMP_ECHO_REPLY) + std::max<size_t>(data_size, 8) + 8 + 2 * sizeof(void*) + 64);
  if (request->icmp == INVALID_HANDLE_VALUE) {
    errno = ErrnoOfStatus(::GetLastError());
    return false;
  }
  request->done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (request->done == nullptr) {
    errno = ENOMEM;
    return false;
  }
  request->options.Ttl = time_to_live;
  // With an event the call returns at once and the wait is Ping's, in short
  // steps so that a stop is seen; IcmpSendEcho would block for the whole
  // timeout.
  const DWORD answered_at_once =
      ::IcmpSendEcho2(request->icmp, request->done, nullptr, nullptr, static_cast<IPAddr>(*target),
                      request->data.data(), static_cast<WORD>(request->data.size()), &request->options,
                      request->buffer.data(), static_cast<DWORD>(request->buffer.size()), timeout_ms);
  if (answered_at_once == 0) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_IO_PENDING) {
      errno = ErrnoOfStatus(error);
      return false;
    }
    const auto give_up =
        Clock::now() + std::chrono::milliseconds(timeout_ms) + std::chrono::milliseconds(kLateCompletionMs);
    while (true) {
      if (stop.stop_requested()) {
        Abandoned().Add(std::move(request));
        errno = ECANCELED;
        return false;
      }
      const DWORD waited = ::WaitForSingleObject(request->done, stop.stop_possible() ? kStopLookMs : 100);
      if (waited == WAIT_OBJECT_0) {
        break;
      }
      if (waited != WAIT_TIMEOUT || Clock::now() >= give_up) {
        Abandoned().Add(std::move(request));
        errno = ETIMEDOUT;
        return false;
      }
    }
  }
  if (::IcmpParseReplies(request->buffer.data(), static_cast<DWORD>(request->buffer.size())) == 0) {
    errno = ErrnoOfStatus(::GetLastError());
    return false;
  }
  const std::vector<uint8_t>& buffer = request->buffer;
  ICMP_ECHO_REPLY echo{};
  std::memcpy(&echo, buffer.data(), sizeof echo);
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
