#include "controls/ping.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvo::controls {

namespace {

using Clock = std::chrono::steady_clock;

// The longest the wait for a reply goes without looking at the stop.
constexpr int kStopLookMs = 20;

enum class Facility { kDatagram, kRaw, kUnusable };

int OpenSocket(Facility facility) {
  const int type = facility == Facility::kDatagram ? SOCK_DGRAM : SOCK_RAW;
  return ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
}

Facility ProbeFacility() {
  for (Facility candidate : {Facility::kDatagram, Facility::kRaw}) {
    const int fd = OpenSocket(candidate);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
  }
  return Facility::kUnusable;
}

// Found out once per process, on the first ping of whichever thread; a failed
// probe is not repeated.
Facility EchoFacility() {
  static const Facility facility = ProbeFacility();
  return facility;
}

// Each request its own number, also when two threads ping at once: a reply
// is matched to its request by it.
uint16_t NextSequence() {
  static std::atomic<uint16_t> last{0};
  return static_cast<uint16_t>(last.fetch_add(1) + 1);
}

uint16_t InternetChecksum(const uint8_t* data, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < length; i += 2) {
    sum += static_cast<uint32_t>((data[i] << 8) | data[i + 1]);
  }
  if ((length & 1) != 0) {
    sum += static_cast<uint32_t>(data[length - 1] << 8);
  }
  while ((sum >> 16) != 0) {
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return static_cast<uint16_t>(~sum & 0xFFFF);
}

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<uint32_t> ResolveWithSystem(const std::string& host) {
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
  const Facility facility = EchoFacility();
  if (facility == Facility::kUnusable) {
    errno = EPERM;
    return false;
  }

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

  Socket socket(OpenSocket(facility));
  if (socket.get() < 0) {
    return false;
  }
  const int ttl = time_to_live;
  ::setsockopt(socket.get(), IPPROTO_IP, IP_TTL, &ttl, sizeof(ttl));

  // Echo request: type 8, code 0, checksum, identifier, sequence, payload.
  // On a datagram socket the kernel puts in its own identifier and checksum.
  const uint16_t sequence = NextSequence();
  const auto identifier = static_cast<uint16_t>(::getpid() & 0xFFFF);
  std::vector<uint8_t> request(8 + data_size, kPingFillByte);
  request[0] = ICMP_ECHO;
  request[1] = 0;
  request[2] = request[3] = 0;
  request[4] = static_cast<uint8_t>(identifier >> 8);
  request[5] = static_cast<uint8_t>(identifier & 0xFF);
  request[6] = static_cast<uint8_t>(sequence >> 8);
  request[7] = static_cast<uint8_t>(sequence & 0xFF);
  const uint16_t checksum = InternetChecksum(request.data(), request.size());
  request[2] = static_cast<uint8_t>(checksum >> 8);
  request[3] = static_cast<uint8_t>(checksum & 0xFF);

  sockaddr_in destination{};
  destination.sin_family = AF_INET;
  destination.sin_addr.s_addr = *target;
  const auto sent_at = Clock::now();
  const ssize_t sent = ::sendto(socket.get(), request.data(), request.size(), 0,
                                reinterpret_cast<const sockaddr*>(&destination), sizeof(destination));
  if (sent != static_cast<ssize_t>(request.size())) {
    return false;
  }

  // The reply buffer holds an IP header (raw sockets), the ICMP header and at
  // least 8 bytes of data, so short replies to short requests still fit.
  std::vector<uint8_t> buffer(60 + 8 + std::max<size_t>(data_size, 8) + 64);
  const auto deadline = sent_at + std::chrono::milliseconds(timeout_ms);
  // Other ICMP traffic may arrive on a raw socket; each packet is a bounded
  // step towards the deadline, so the loop ends by time. A stop is looked
  // at between short waits: nothing wakes a poll for it.
  while (true) {
    if (stop.stop_requested()) {
      errno = ECANCELED;
      return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      errno = ETIMEDOUT;
      return false;
    }
    const auto slice = stop.stop_possible() ? std::min<long long>(left, kStopLookMs) : left;
    pollfd waiting{socket.get(), POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(slice));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready == 0) {
      continue;  // the deadline is looked at above
    }
    if (ready < 0) {
      return false;
    }
    sockaddr_in from{};
    socklen_t from_length = sizeof(from);
    const ssize_t received = ::recvfrom(socket.get(), buffer.data(), buffer.size(), 0,
                                        reinterpret_cast<sockaddr*>(&from), &from_length);
    if (received < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        continue;
      }
      return false;
    }
    size_t offset = 0;
    if (facility == Facility::kRaw) {
      if (received < 20) {
        continue;
      }
      offset = static_cast<size_t>(buffer[0] & 0x0F) * 4;
    }
    const auto length = static_cast<size_t>(received);
    if (length < offset + 8 || buffer[offset] != ICMP_ECHOREPLY || from.sin_addr.s_addr != *target) {
      continue;
    }
    const uint16_t reply_sequence = static_cast<uint16_t>((buffer[offset + 6] << 8) | buffer[offset + 7]);
    const uint16_t reply_identifier = static_cast<uint16_t>((buffer[offset + 4] << 8) | buffer[offset + 5]);
    if (reply_sequence != sequence || (facility == Facility::kRaw && reply_identifier != identifier)) {
      continue;
    }
    const size_t data_length = length - offset - 8;
    bool data_matches = data_length == data_size;
    for (size_t i = 0; data_matches && i < data_length; ++i) {
      data_matches = buffer[offset + 8 + i] == kPingFillByte;
    }
    if (!data_matches) {
      errno = EPROTO;
      return false;
    }
    reply.Address = from.sin_addr.s_addr;
    reply.RoundTripMs = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent_at).count());
    return true;
  }
}

}  // namespace tarvo::controls
