// A whole ReadPreset + WritePreset against the in-process encoder simulator
// (no artificial delays), over TCP loopback and over a pseudo-terminal, next
// to the floor: the same number of request/answer round trips on a bare
// blocking socket or pseudo-terminal with a trivial echoing peer.
//
// Wall time is the measure that matters to the user (UseRealTime); the
// "process" variants count the CPU of every thread in the process (the
// link's receive thread and the simulator included), the others the CPU of
// the calling thread only.
#include <atomic>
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

}  // namespace
