// A whole ReadPreset + WritePreset against the in-process encoder simulator
// (no artificial delays), over TCP loopback and over a pseudo-terminal, next
// to the floor: the same number of request/answer round trips on a bare
// blocking socket or pseudo-terminal with a trivial echoing peer.
//
// Wall time is the measure that matters to the user (UseRealTime); the
// "process" variants count the CPU of every thread in the process (the
// link's receive thread and the simulator included), the others the CPU of
// the calling thread only.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "config/device/operations.h"
#include "tools/sim/serial_server.h"
#include "tools/sim/tcp_server.h"

namespace {

using namespace tarvo;

// ReadPreset: 28 requests, each answered by an acknowledgement and an answer;
// WritePreset: 28 commands, each answered by an acknowledgement.
constexpr int kRequests = 28;
constexpr int kCommands = 28;
constexpr size_t kFrameBytes = 16;  // a typical request or answer frame

class SilentSink : public MessageSink {
 public:
  void ShowWarning(std::string_view text) override { failures.emplace_back(text); }
  std::vector<std::string> failures;
};

void RunPresetPair(benchmark::State& state, const device::ConnectionSettings& settings) {
  SilentSink sink;
  device::PresetRecord preset = sim::EncoderState::Defaults().presets[0];
  for (auto _ : state) {
    link::DeviceLink link(sink);
    device::ConfigureLink(link, settings);
    if (device::ReadPreset(link, preset, nullptr) != 0 || device::WritePreset(link, preset, nullptr) != 0) {
      state.SkipWithError(sink.failures.empty() ? "operation failed" : sink.failures.back().c_str());
      break;
    }
  }
  state.counters["exchanges"] = kRequests + kCommands;
}

void BM_PresetReadWriteTcp(benchmark::State& state) {
  sim::Encoder encoder;
  sim::TcpServer server(encoder);
  if (server.Start() != 0) {
    state.SkipWithError("no simulator");
    return;
  }
  device::ConnectionSettings settings;
  settings.PortName = "TCP/IP";
  settings.IpAddress = "127.0.0.1";
  settings.TcpPort = std::to_string(server.Port());
  RunPresetPair(state, settings);
}
BENCHMARK(BM_PresetReadWriteTcp)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresetReadWriteTcp)
    ->Name("BM_PresetReadWriteTcp/process")
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_PresetReadWriteSerial(benchmark::State& state) {
  char dir_template[] = "/tmp/link-bench-XXXXXX";
  if (::mkdtemp(dir_template) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  ::setenv("TARVO_PORTS_DIR", dir_template, 1);
  {
    sim::Encoder encoder;
    sim::SerialServerOptions options;
    options.port_name = "COM9";
    options.ports_dir = dir_template;
    sim::SerialServer server(encoder, options);
    if (server.Start() != 0) {
      state.SkipWithError("no simulator");
    } else {
      device::ConnectionSettings settings;
      settings.PortName = "COM9";
      settings.SpeedIndex = 5;
      settings.ReadAck = 1;
      RunPresetPair(state, settings);
    }
  }
  std::filesystem::remove_all(dir_template);
}
BENCHMARK(BM_PresetReadWriteSerial)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresetReadWriteSerial)
    ->Name("BM_PresetReadWriteSerial/process")
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The floors.

// Answers every kFrameBytes received with `replies` × kFrameBytes, until the
// descriptor reports end of file or an error.
void Echo(int fd, std::atomic<int>* replies) {
  std::vector<uint8_t> in(kFrameBytes);
  std::vector<uint8_t> out(2 * kFrameBytes, 0x42);
  for (;;) {
    size_t got = 0;
    while (got < kFrameBytes) {
      const ssize_t n = ::read(fd, in.data() + got, kFrameBytes - got);
      if (n <= 0)
        return;
      got += static_cast<size_t>(n);
    }
    const size_t length = static_cast<size_t>(replies->load()) * kFrameBytes;
    if (::write(fd, out.data(), length) != static_cast<ssize_t>(length))
      return;
  }
}

// One request of kFrameBytes, then `replies` frames back.
bool RoundTrip(int fd, int replies) {
  uint8_t request[kFrameBytes] = {0xFE};
  if (::write(fd, request, sizeof request) != static_cast<ssize_t>(sizeof request))
    return false;
  uint8_t answer[2 * kFrameBytes];
  size_t got = 0;
  const size_t want = static_cast<size_t>(replies) * kFrameBytes;
  while (got < want) {
    const ssize_t n = ::read(fd, answer + got, want - got);
    if (n <= 0)
      return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

void RunFloor(benchmark::State& state, int client, std::atomic<int>& replies) {
  for (auto _ : state) {
    replies = 2;
    for (int i = 0; i < kRequests; ++i) {
      if (!RoundTrip(client, 2))
        state.SkipWithError("round trip failed");
    }
    replies = 1;
    for (int i = 0; i < kCommands; ++i) {
      if (!RoundTrip(client, 1))
        state.SkipWithError("round trip failed");
    }
  }
  state.counters["exchanges"] = kRequests + kCommands;
}

void BM_FloorBlockingSocket(benchmark::State& state) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), size);
  ::listen(listener, 1);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  if (::connect(client, reinterpret_cast<sockaddr*>(&address), size) != 0) {
    state.SkipWithError("no connection");
    return;
  }
  const int server = ::accept(listener, nullptr, nullptr);
  const int on = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  std::atomic<int> replies{2};
  std::thread peer(Echo, server, &replies);
  RunFloor(state, client, replies);
  ::shutdown(client, SHUT_RDWR);
  peer.join();
  ::close(client);
  ::close(server);
  ::close(listener);
}
BENCHMARK(BM_FloorBlockingSocket)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorBlockingSocket)
    ->Name("BM_FloorBlockingSocket/process")
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_FloorPseudoTerminal(benchmark::State& state) {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  std::atomic<int> replies{2};
  std::thread peer(Echo, master, &replies);
  RunFloor(state, slave, replies);
  ::close(slave);  // the peer's read ends with an error
  peer.join();
  ::close(master);
}
BENCHMARK(BM_FloorPseudoTerminal)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorPseudoTerminal)
    ->Name("BM_FloorPseudoTerminal/process")
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Both transports against their floors in the same run: each iteration times
// one preset read and write over the link and the same round trips on the
// bare transport, interleaved so that a busy machine slows both alike.
// Counters: serial_ratio (target at most 1.5) and tcp_ratio (at most 1.2),
// each the median link time over the median floor time.

using Seconds = std::chrono::duration<double>;

double Median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// Seconds of one ReadPreset + WritePreset, or a negative value on failure.
double TimePresetPair(const device::ConnectionSettings& settings) {
  SilentSink sink;
  device::PresetRecord preset = sim::EncoderState::Defaults().presets[0];
  const auto start = std::chrono::steady_clock::now();
  link::DeviceLink link(sink);
  device::ConfigureLink(link, settings);
  if (device::ReadPreset(link, preset, nullptr) != 0 || device::WritePreset(link, preset, nullptr) != 0) {
    return -1.0;
  }
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

// Seconds of the same round trips on `fd` against the echoing peer.
double TimeFloor(int fd, std::atomic<int>& replies) {
  const auto start = std::chrono::steady_clock::now();
  replies = 2;
  for (int i = 0; i < kRequests; ++i) {
    if (!RoundTrip(fd, 2))
      return -1.0;
  }
  replies = 1;
  for (int i = 0; i < kCommands; ++i) {
    if (!RoundTrip(fd, 1))
      return -1.0;
  }
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

void BM_RatioToFloor(benchmark::State& state) {
  char dir_template[] = "/tmp/link-bench-XXXXXX";
  if (::mkdtemp(dir_template) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  ::setenv("TARVO_PORTS_DIR", dir_template, 1);
  {
    sim::Encoder encoder;
    sim::TcpServer tcp_server(encoder);
    sim::SerialServerOptions options;
    options.port_name = "COM9";
    options.ports_dir = dir_template;
    sim::SerialServer serial_server(encoder, options);

    // The floors' peers: a connected socket pair and a raw pseudo-terminal.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    const bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&address), size) == 0;
    const int server = connected ? ::accept(listener, nullptr, nullptr) : -1;
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    int master = -1;
    int slave = -1;
    const bool pty = ::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0;
    if (pty) {
      termios raw{};
      ::tcgetattr(slave, &raw);
      ::cfmakeraw(&raw);
      ::tcsetattr(slave, TCSANOW, &raw);
    }

    if (tcp_server.Start() != 0 || serial_server.Start() != 0 || !connected || !pty) {
      state.SkipWithError("no simulator or no floor");
    } else {
      std::atomic<int> socket_replies{2};
      std::atomic<int> pty_replies{2};
      std::thread socket_peer(Echo, server, &socket_replies);
      std::thread pty_peer(Echo, master, &pty_replies);
      device::ConnectionSettings tcp;
      tcp.PortName = "TCP/IP";
      tcp.IpAddress = "127.0.0.1";
      tcp.TcpPort = std::to_string(tcp_server.Port());
      device::ConnectionSettings serial;
      serial.PortName = "COM9";
      serial.SpeedIndex = 5;
      serial.ReadAck = 1;
      std::vector<double> tcp_link;
      std::vector<double> tcp_floor;
      std::vector<double> serial_link;
      std::vector<double> serial_floor;
      for (auto _ : state) {
        const double times[4] = {TimePresetPair(tcp), TimeFloor(client, socket_replies),
                                 TimePresetPair(serial), TimeFloor(slave, pty_replies)};
        if (times[0] < 0 || times[1] < 0 || times[2] < 0 || times[3] < 0) {
          state.SkipWithError("an exchange failed");
          break;
        }
        tcp_link.push_back(times[0]);
        tcp_floor.push_back(times[1]);
        serial_link.push_back(times[2]);
        serial_floor.push_back(times[3]);
      }
      if (!tcp_link.empty()) {
        // Medians: a shared machine's bursts of other work hit single
        // iterations, and the median of each series passes over them.
        const double tcp = Median(tcp_link);
        const double serial = Median(serial_link);
        const double tcp_bare = Median(tcp_floor);
        const double serial_bare = Median(serial_floor);
        state.counters["tcp_ratio"] = tcp / tcp_bare;
        state.counters["serial_ratio"] = serial / serial_bare;
        state.counters["tcp_ms"] = 1000 * tcp;
        state.counters["tcp_floor_ms"] = 1000 * tcp_bare;
        state.counters["serial_ms"] = 1000 * serial;
        state.counters["serial_floor_ms"] = 1000 * serial_bare;
      }
      ::shutdown(client, SHUT_RDWR);
      ::close(slave);
      slave = -1;
      socket_peer.join();
      pty_peer.join();
    }
    for (const int fd : {client, server, listener, master, slave}) {
      if (fd >= 0)
        ::close(fd);
    }
  }
  std::filesystem::remove_all(dir_template);
}
BENCHMARK(BM_RatioToFloor)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
