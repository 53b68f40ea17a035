/*
 * Carries out the simulator's socket calls with Winsock, turning its results into the small return
 * codes the server loop works with. Listen and Wake::Open start Winsock on first use, so one of
 * them has to come before the other calls. The sockets the loop accepts on or reads from are made
 * non-blocking, which leaves Poll as the one place to wait. A Wake is a pair of connected loopback
 * datagram sockets: Ring sends on one and Poll sees the other become readable.
 */
#include "tools/sim/sim_sockets.h"

#include <array>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace tarvo::sim::net {
namespace {

constexpr std::size_t kDrainChunk = 1024;
// Together with the chunk size this limits a drain to 64 KiB, so a peer that keeps sending cannot
// hold up the close.
constexpr int kMostDrainReads = 64;

// kNoSocket (-1) converts to INVALID_SOCKET, so a call on a missing socket fails instead of
// reaching another one.
SOCKET Native(Socket socket) {
  return static_cast<SOCKET>(socket);
}

Socket Ours(SOCKET socket) {
  return socket == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(socket);
}

// Winsock wants one WSAStartup before any socket call; it stays started
// until the process ends.
bool WinsockStarted() {
  // A function's static is initialised once even when threads race for it; the outcome is kept, so
  // a failed start is not tried again.
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

std::string ErrorText(int error) {
  char* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence the
  // cast and the LocalFree. A code without a message gives length 0 and leaves just the number in
  // parentheses.
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 && text != nullptr ? std::string(text, length) : std::string();
  ::LocalFree(text);
  // System messages usually end in a full stop and a line end, which would split the line before
  // the number.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message + " (" + std::to_string(error) + ")";
}

bool NonBlocking(SOCKET socket) {
  u_long on = 1;
  return ::ioctlsocket(socket, FIONBIO, &on) == 0;
}

}  // namespace

Socket Listen(const std::string& address, std::uint16_t port, std::uint16_t& bound_port, std::string& error) {
  SOCKET socket = INVALID_SOCKET;
  // Holds `socket` by reference, so it closes whatever exists at the time of the failure. The
  // error code comes in as an argument, read before closesocket can change it.
  const auto fail = [&socket, &error](const std::string& what, int code) {
    error = what + ": " + ErrorText(code);
    if (socket != INVALID_SOCKET) {
      ::closesocket(socket);
    }
    return kNoSocket;
  };
  if (!WinsockStarted()) {
    return fail("WSAStartup", ::WSAGetLastError());
  }
  sockaddr_storage storage{};
  int length = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length = sizeof(sockaddr_in);
  } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length = sizeof(sockaddr_in6);
  } else {
    return fail("bad listen address '" + address + "'", WSAEINVAL);
  }
  socket = ::socket(storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) {
    return fail("socket", ::WSAGetLastError());
  }
  // No SO_REUSEADDR: on Windows it would let another program take the port
  // from under us; a closed port is free again at once anyway.
  if (!NonBlocking(socket)) {
    return fail("ioctlsocket", ::WSAGetLastError());
  }
  if (::bind(socket, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
    return fail("bind " + address + ":" + std::to_string(port), ::WSAGetLastError());
  }
  // Clients that connect faster than the loop accepts must wait in the queue.
  if (::listen(socket, SOMAXCONN) != 0) {
    return fail("listen", ::WSAGetLastError());
  }
  // With port 0 the system chooses at bind, so the real port has to be asked for; the storage type
  // has room for either address family.
  sockaddr_storage bound{};
  int bound_length = sizeof(bound);
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &bound_length) != 0) {
    return fail("getsockname", ::WSAGetLastError());
  }
  bound_port = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                                : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
  return Ours(socket);
}

Socket Accept(Socket listener) {
  const SOCKET socket = ::accept(Native(listener), nullptr, nullptr);
  if (socket == INVALID_SOCKET) {
    return kNoSocket;
  }
  // An accepted socket that could block would let one silent client stall every other. On failure
  // it is closed here, as the caller never learns of it.
  if (!NonBlocking(socket)) {
    ::closesocket(socket);
    return kNoSocket;
  }
  const BOOL on = TRUE;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof(on));
  return Ours(socket);
}

long SendSome(Socket socket, std::span<const std::uint8_t> bytes) {
  for (;;) {
    const int sent = ::send(Native(socket), reinterpret_cast<const char*>(bytes.data()),
                            static_cast<int>(bytes.size()), 0);
    if (sent != SOCKET_ERROR) {
      return sent;
    }
    const int error = ::WSAGetLastError();
    if (error == WSAEINTR) {
      continue;
    }
    // A full send buffer is no error: 0 tells the caller to keep the bytes and try later.
    return error == WSAEWOULDBLOCK ? 0 : -1;
  }
}

long ReceiveSome(Socket socket, std::span<std::uint8_t> buffer) {
  for (;;) {
    const int got =
        ::recv(Native(socket), reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
    // recv's own 0, the peer's orderly end, passes through unchanged, which is why "nothing now"
    // needs the separate value -1.
    if (got != SOCKET_ERROR) {
      return got;
    }
    const int error = ::WSAGetLastError();
    if (error == WSAEINTR) {
      continue;
    }
    return error == WSAEWOULDBLOCK ? -1 : -2;
  }
}

void DrainAndClose(Socket socket) {
  ::shutdown(Native(socket), SD_SEND);
  // The end of our side has been sent by now. Closing with unread bytes would make Winsock send a
  // reset, which can cost the peer replies it has not read yet. On a non-blocking socket the loop
  // stops as soon as nothing is there.
  std::array<char, kDrainChunk> sink{};
  for (int i = 0;
       i<kMostDrainReads&& ::recv(Native(socket), sink.data(), static_cast<int>(sink.size()), 0)> 0; ++i) {
  }
  ::closesocket(Native(socket));
}

void Close(Socket socket) {
  ::closesocket(Native(socket));
}

// Windows polls sockets only, no pipes: a datagram socket on the loopback
// that another one, connected to it, rings.
bool Wake::Open(std::string& error) {
  if (!WinsockStarted()) {
    error = "WSAStartup: " + ErrorText(::WSAGetLastError());
    return false;
  }
  const SOCKET read = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  const SOCKET write = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  // Stored before the checks below, so that Close frees whichever of the two was opened when a
  // later step fails.
  read_ = Ours(read);
  write_ = Ours(write);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(address);
  // The order matters: bind with port 0 lets the system pick a port, getsockname writes it into
  // `address`, and connect aims the ringing socket at it.
  if (read == INVALID_SOCKET || write == INVALID_SOCKET ||
      ::bind(read, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(read, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::connect(write, reinterpret_cast<sockaddr*>(&address), length) != 0 || !NonBlocking(read)) {
    // The text is made before Close, whose closesocket calls could replace the last error.
    error = "wake socket: " + ErrorText(::WSAGetLastError());
    Close();
    return false;
  }
  return true;
}

void Wake::Ring() {
  // One datagram is enough, and its value does not matter. Nothing here reads it, so the wake
  // stays rung until it is closed.
  const char byte = 1;
  ::send(Native(write_), &byte, 1, 0);
}

void Wake::Close() {
  // Each end is reset once closed, so the destructor after an explicit Close, or a Close after a
  // half-failed Open, closes nothing twice.
  for (Socket* end : {&read_, &write_}) {
    if (*end != kNoSocket) {
      ::closesocket(Native(*end));
      *end = kNoSocket;
    }
  }
}

bool Poll(std::vector<Watch>& watches, int timeout_ms) {
  // Runs parallel to `watches`: entry i answers for watch i.
  std::vector<WSAPOLLFD> fds;
  fds.reserve(watches.size());
  for (const Watch& watch : watches) {
    fds.push_back(
        {Native(watch.socket), static_cast<SHORT>(POLLRDNORM | (watch.want_write ? POLLWRNORM : 0)), 0});
  }
  if (::WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeout_ms) == SOCKET_ERROR) {
    // Old flags must not outlive a failed wait. After an interrupted one the caller gets true with
    // nothing ready and simply polls again.
    for (Watch& watch : watches) {
      watch.readable = watch.failed = false;
    }
    return ::WSAGetLastError() == WSAEINTR;
  }
  for (std::size_t i = 0; i < watches.size(); ++i) {
    watches[i].readable = (fds[i].revents & POLLRDNORM) != 0;
    // Hang-ups and errors are reported without being asked for in the events above.
    watches[i].failed = (fds[i].revents & (POLLHUP | POLLERR)) != 0;
  }
  return true;
}

}  // namespace tarvo::sim::net
