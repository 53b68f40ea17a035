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
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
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
#include <sched.h>

#include "config/device/operations.h"
#include "config/link/connection_settings.h"
#include "support/temporary_folder.h"
#include "tools/sim/serial_server.h"
#include "tools/sim/tcp_server.h"

namespace {

using namespace tarvo;

// ReadPreset: 28 requests, each answered by an acknowledgement and an answer;
// WritePreset: 28 commands, each answered by an acknowledgement.
constexpr int kRequests = 28;
constexpr int kCommands = 28;
constexpr size_t kFrameBytes = 16;  // a typical request or answer frame

class FailureList : public MessageSink {
 public:
  void ShowWarning(std::string_view text) override { failures.emplace_back(text); }
  std::vector<std::string> failures;
};

void RunPresetPair(benchmark::State& state, const link::ConnectionSettings& settings) {
  FailureList sink;
  device::PresetRecord preset = sim::EncoderState::Defaults().presets[0];
  for (auto _ : state) {
    link::DeviceLink link(settings, {}, {}, sink, nullptr);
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
  link::ConnectionSettings settings;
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
  const tarvo::test_support::TemporaryFolder ports("link-bench");
  if (ports.path().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  ::setenv("TARVO_PORTS_DIR", ports.path().c_str(), 1);
  {
    sim::Encoder encoder;
    sim::SerialServerOptions options;
    options.port_name = "COM9";
    options.ports_dir = ports.path().string();
    sim::SerialServer server(encoder, options);
    if (server.Start() != 0) {
      state.SkipWithError("no simulator");
    } else {
      link::ConnectionSettings settings;
      settings.PortName = "COM9";
      settings.SpeedIndex = 5;
      settings.ReadAck = 1;
      RunPresetPair(state, settings);
    }
  }
}
BENCHMARK(BM_PresetReadWriteSerial)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresetReadWriteSerial)
    ->Name("BM_PresetReadWriteSerial/process")
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Opening and closing a link as fast as the caller can: every operation of
// the programs connects anew, and a fleet of scripts reconnects back to back.
// The mean includes any connection attempt the kernel had to repeat after a
// full accept queue (a whole second each), the median does not.
void BM_OpenCloseTcp(benchmark::State& state) {
  sim::Encoder encoder;
  sim::TcpServer server(encoder);
  if (server.Start() != 0) {
    state.SkipWithError("no simulator");
    return;
  }
  FailureList sink;
  std::vector<double> opens;
  for (auto _ : state) {
    link::DeviceLink link(sink);
    link.Configure(link::kTcpPortName, "127.0.0.1", std::to_string(server.Port()), 5, 1);
    const auto start = std::chrono::steady_clock::now();
    link.OpenLink();
    opens.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    link.CloseLink();
  }
  if (!sink.failures.empty()) {
    state.SkipWithError(sink.failures.back().c_str());
    return;
  }
  std::sort(opens.begin(), opens.end());
  state.counters["open_median_us"] = opens[opens.size() / 2];
  state.counters["open_max_us"] = opens.back();
  state.counters["slow_opens"] =
      static_cast<double>(std::count_if(opens.begin(), opens.end(), [](double us) { return us > 100'000; }));
}
BENCHMARK(BM_OpenCloseTcp)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);

// ---------------------------------------------------------------------------
// The floors.

// Answers every kFrameBytes received with `replies` × kFrameBytes, until the
// descriptor reports end of file or an error. `separate` sends each reply
// with a write of its own, as the simulator sends acknowledgement and answer
// over TCP.
void Echo(int fd, std::atomic<int>* replies, bool separate) {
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
    const int count = replies->load();
    const size_t length = static_cast<size_t>(separate ? 1 : count) * kFrameBytes;
    for (int write = 0; write < (separate ? count : 1); ++write) {
      if (::write(fd, out.data(), length) != static_cast<ssize_t>(length))
        return;
    }
  }
}

// Sends the request of one round trip.
bool SendRequest(int fd) {
  const uint8_t request[kFrameBytes] = {0xFE};
  return ::write(fd, request, sizeof request) == static_cast<ssize_t>(sizeof request);
}

// One request of kFrameBytes, then `replies` frames back.
bool RoundTrip(int fd, int replies) {
  if (!SendRequest(fd))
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

// The same round trips as a reader with a silence time-out must make them:
// it cannot block in read, so it sleeps in poll and reads what is there;
// the peer, like the simulator, also waits in poll beside a stop pipe.
void PolledEcho(int fd, int stop, std::atomic<int>* replies) {
  std::vector<uint8_t> in(1024);
  std::vector<uint8_t> out(2 * kFrameBytes, 0x42);
  size_t pending = 0;
  for (;;) {
    std::array<pollfd, 2> fds = {{{stop, POLLIN, 0}, {fd, POLLIN, 0}}};
    if (::poll(fds.data(), fds.size(), 1000) < 0 || fds[0].revents != 0)
      return;
    if ((fds[1].revents & POLLIN) == 0) {
      if (fds[1].revents != 0)
        return;
      continue;
    }
    const ssize_t n = ::read(fd, in.data(), in.size());
    if (n <= 0)
      return;
    for (pending += static_cast<size_t>(n); pending >= kFrameBytes; pending -= kFrameBytes) {
      const size_t length = static_cast<size_t>(replies->load()) * kFrameBytes;
      if (::write(fd, out.data(), length) != static_cast<ssize_t>(length))
        return;
    }
  }
}

bool PolledRoundTrip(int fd, int replies) {
  if (!SendRequest(fd))
    return false;
  uint8_t answer[1024];
  size_t got = 0;
  const size_t want = static_cast<size_t>(replies) * kFrameBytes;
  while (got < want) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 2500) <= 0)
      return false;
    const ssize_t n = ::read(fd, answer + got, sizeof answer - got);
    if (n <= 0)
      return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// A pseudo-terminal in raw mode: the caller's side is the slave.
struct RawPseudoTerminal {
  RawPseudoTerminal() {
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
      return;
    }
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
  }
  ~RawPseudoTerminal() {
    CloseSlave();
    if (master >= 0)
      ::close(master);
  }
  RawPseudoTerminal(const RawPseudoTerminal&) = delete;
  RawPseudoTerminal& operator=(const RawPseudoTerminal&) = delete;
  bool Open() const { return slave >= 0; }
  // The peer's read on the master ends with an error.
  void CloseSlave() {
    if (slave >= 0) {
      ::close(slave);
      slave = -1;
    }
  }

  int master = -1;
  int slave = -1;
};

// The least a TCP link with a receive thread can cost: a thread of its own
// receives, hands the bytes over under a mutex and wakes the caller, which
// waits on a condition variable. Nothing is split, checked or logged.
class ReceiveThreadFloor {
 public:
  explicit ReceiveThreadFloor(int fd) : fd_(fd), receiver_([this] { Receive(); }) {}
  ~ReceiveThreadFloor() {
    ::shutdown(fd_, SHUT_RD);
    receiver_.join();
  }
  ReceiveThreadFloor(const ReceiveThreadFloor&) = delete;
  ReceiveThreadFloor& operator=(const ReceiveThreadFloor&) = delete;

  // False when the replies did not come within a second, as the link's wait.
  bool RoundTrip(int replies) {
    if (!SendRequest(fd_))
      return false;
    for (int reply = 0; reply < replies; ++reply) {
      std::unique_lock lock(mutex_);
      if (!arrived_.wait_for(lock, std::chrono::seconds(1), [this] { return received_ >= kFrameBytes; }))
        return false;
      received_ -= kFrameBytes;
    }
    return true;
  }

 private:
  void Receive() {
    std::array<uint8_t, 1024> chunk{};
    for (;;) {
      const ssize_t n = ::recv(fd_, chunk.data(), chunk.size(), 0);
      if (n <= 0)
        return;
      {
        std::lock_guard lock(mutex_);
        received_ += static_cast<size_t>(n);
      }
      arrived_.notify_one();
    }
  }

  int fd_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  size_t received_ = 0;  // guarded by mutex_
  std::thread receiver_;
};

// A connected TCP pair on the loopback interface, both ends without delay.
struct LoopbackPair {
  LoopbackPair() {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    client = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), size) != 0) {
      return;
    }
    server = ::accept(listener, nullptr, nullptr);
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  ~LoopbackPair() {
    for (const int fd : {client, server, listener}) {
      if (fd >= 0)
        ::close(fd);
    }
  }
  LoopbackPair(const LoopbackPair&) = delete;
  LoopbackPair& operator=(const LoopbackPair&) = delete;
  bool Connected() const { return server >= 0; }

  int listener = -1;
  int client = -1;
  int server = -1;
};

// Seconds of the round trips of one preset read and write, each done by
// `round_trip(replies)` while the peer is told how many replies to send; a
// negative value when one failed.
template <typename RoundTripFunction>
double TimeFloor(std::atomic<int>& replies, RoundTripFunction round_trip) {
  const auto start = std::chrono::steady_clock::now();
  replies = 2;
  for (int i = 0; i < kRequests; ++i) {
    if (!round_trip(2))
      return -1.0;
  }
  replies = 1;
  for (int i = 0; i < kCommands; ++i) {
    if (!round_trip(1))
      return -1.0;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times the floor's round trips once per iteration.
template <typename RoundTripFunction>
void RunFloor(benchmark::State& state, std::atomic<int>& replies, RoundTripFunction round_trip) {
  for (auto _ : state) {
    if (TimeFloor(replies, round_trip) < 0) {
      state.SkipWithError("round trip failed");
      break;
    }
  }
  state.counters["exchanges"] = kRequests + kCommands;
}

void BM_FloorBlockingSocket(benchmark::State& state) {
  LoopbackPair pair;
  if (!pair.Connected()) {
    state.SkipWithError("no connection");
    return;
  }
  std::atomic<int> replies{2};
  std::thread peer(Echo, pair.server, &replies, false);
  const int client = pair.client;
  RunFloor(state, replies, [client](int count) { return RoundTrip(client, count); });
  ::shutdown(pair.client, SHUT_RDWR);
  peer.join();
}
BENCHMARK(BM_FloorBlockingSocket)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorBlockingSocket)
    ->Name("BM_FloorBlockingSocket/process")
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_FloorReceiveThread(benchmark::State& state) {
  LoopbackPair pair;
  if (!pair.Connected()) {
    state.SkipWithError("no connection");
    return;
  }
  std::atomic<int> replies{2};
  std::thread peer(Echo, pair.server, &replies, true);
  {
    ReceiveThreadFloor floor(pair.client);
    RunFloor(state, replies, [&floor](int count) { return floor.RoundTrip(count); });
    ::shutdown(pair.client, SHUT_WR);  // the peer's read ends
    peer.join();
  }
}
BENCHMARK(BM_FloorReceiveThread)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FloorPseudoTerminal(benchmark::State& state) {
  RawPseudoTerminal pty;
  if (!pty.Open()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  std::atomic<int> replies{2};
  std::thread peer(Echo, pty.master, &replies, false);
  const int slave = pty.slave;
  RunFloor(state, replies, [slave](int count) { return RoundTrip(slave, count); });
  pty.CloseSlave();
  peer.join();
}
BENCHMARK(BM_FloorPseudoTerminal)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorPseudoTerminal)
    ->Name("BM_FloorPseudoTerminal/process")
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_FloorPseudoTerminalPolled(benchmark::State& state) {
  RawPseudoTerminal pty;
  std::array<int, 2> stop{-1, -1};
  if (!pty.Open() || ::pipe(stop.data()) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  std::atomic<int> replies{2};
  std::thread peer(PolledEcho, pty.master, stop[0], &replies);
  const int slave = pty.slave;
  RunFloor(state, replies, [slave](int count) { return PolledRoundTrip(slave, count); });
  pty.CloseSlave();
  peer.join();
  ::close(stop[0]);
  ::close(stop[1]);
}
BENCHMARK(BM_FloorPseudoTerminalPolled)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Both transports against their floors in the same run: each iteration times
// one preset read and write over the link and the same round trips on the
// bare transports, interleaved so that a busy machine slows all alike.
// Counters: serial_ratio (target at most 1.5) and tcp_ratio (at most 1.2),
// each the median link time over the median floor time; tcp_thread_ratio
// compares the TCP link with the floor of a receive-thread design and
// serial_polled_ratio the serial link with round trips that wait in poll.
//
// The argument 1 runs every thread of the process on one processor. On a
// virtual machine with few processors the time of a round trip depends
// mostly on whether the woken thread shares a processor with the waker;
// pinned, each design pays for its thread switches and its work alone.

double Median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// Seconds of one ReadPreset + WritePreset, or a negative value on failure.
double TimePresetPair(const link::ConnectionSettings& settings) {
  FailureList sink;
  device::PresetRecord preset = sim::EncoderState::Defaults().presets[0];
  const auto start = std::chrono::steady_clock::now();
  link::DeviceLink link(settings, {}, {}, sink, nullptr);
  if (device::ReadPreset(link, preset, nullptr) != 0 || device::WritePreset(link, preset, nullptr) != 0) {
    return -1.0;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Restricts the calling thread, and every thread it starts later, to the
// first processor it may run on; false when that cannot be done.
bool PinToOneProcessor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    return false;
  }
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      return ::sched_setaffinity(0, sizeof one, &one) == 0;
    }
  }
  return false;
}

// Puts the calling thread's processor set back when it goes.
class AffinityGuard {
 public:
  AffinityGuard() { saved_ok_ = ::sched_getaffinity(0, sizeof saved_, &saved_) == 0; }
  ~AffinityGuard() {
    if (saved_ok_) {
      ::sched_setaffinity(0, sizeof saved_, &saved_);
    }
  }
  AffinityGuard(const AffinityGuard&) = delete;
  AffinityGuard& operator=(const AffinityGuard&) = delete;

 private:
  cpu_set_t saved_{};
  bool saved_ok_ = false;
};

void BM_RatioToFloor(benchmark::State& state) {
  AffinityGuard affinity;
  if (state.range(0) != 0 && !PinToOneProcessor()) {
    state.SkipWithError("cannot pin to one processor");
    return;
  }
  const tarvo::test_support::TemporaryFolder ports("link-bench");
  if (ports.path().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  ::setenv("TARVO_PORTS_DIR", ports.path().c_str(), 1);
  {
    sim::Encoder encoder;
    sim::TcpServer tcp_server(encoder);
    sim::SerialServerOptions options;
    options.port_name = "COM9";
    options.ports_dir = ports.path().string();
    sim::SerialServer serial_server(encoder, options);

    // The floors' peers: two connected socket pairs and two raw
    // pseudo-terminals, one answered by blocking reads and one by polling.
    LoopbackPair bare;
    LoopbackPair threaded;
    RawPseudoTerminal pty;
    RawPseudoTerminal polled_pty;
    std::array<int, 2> stop{-1, -1};
    const bool piped = ::pipe(stop.data()) == 0;

    if (tcp_server.Start() != 0 || serial_server.Start() != 0 || !bare.Connected() || !threaded.Connected() ||
        !pty.Open() || !polled_pty.Open() || !piped) {
      state.SkipWithError("no simulator or no floor");
    } else {
      std::atomic<int> socket_replies{2};
      std::atomic<int> threaded_replies{2};
      std::atomic<int> pty_replies{2};
      std::atomic<int> polled_replies{2};
      std::thread socket_peer(Echo, bare.server, &socket_replies, false);
      std::thread threaded_peer(Echo, threaded.server, &threaded_replies, true);
      std::thread pty_peer(Echo, pty.master, &pty_replies, false);
      std::thread polled_peer(PolledEcho, polled_pty.master, stop[0], &polled_replies);
      link::ConnectionSettings tcp;
      tcp.PortName = "TCP/IP";
      tcp.IpAddress = "127.0.0.1";
      tcp.TcpPort = std::to_string(tcp_server.Port());
      link::ConnectionSettings serial;
      serial.PortName = "COM9";
      serial.SpeedIndex = 5;
      serial.ReadAck = 1;
      enum Series {
        kTcpLink,
        kTcpFloor,
        kTcpThreadFloor,
        kSerialLink,
        kSerialFloor,
        kSerialPolledFloor,
        kSeriesCount
      };
      std::array<std::vector<double>, kSeriesCount> series;
      {
        ReceiveThreadFloor thread_floor(threaded.client);
        const int socket_fd = bare.client;
        const int slave = pty.slave;
        const int polled_slave = polled_pty.slave;
        for (auto _ : state) {
          const std::array<double, kSeriesCount> times = {
              TimePresetPair(tcp),
              TimeFloor(socket_replies, [socket_fd](int count) { return RoundTrip(socket_fd, count); }),
              TimeFloor(threaded_replies,
                        [&thread_floor](int count) { return thread_floor.RoundTrip(count); }),
              TimePresetPair(serial),
              TimeFloor(pty_replies, [slave](int count) { return RoundTrip(slave, count); }),
              TimeFloor(polled_replies,
                        [polled_slave](int count) { return PolledRoundTrip(polled_slave, count); })};
          if (std::any_of(times.begin(), times.end(), [](double time) { return time < 0; })) {
            state.SkipWithError("an exchange failed");
            break;
          }
          for (size_t i = 0; i < times.size(); ++i) {
            series[i].push_back(times[i]);
          }
        }
        ::shutdown(threaded.client, SHUT_WR);
        threaded_peer.join();
      }
      if (!series[kTcpLink].empty()) {
        // Medians: a shared machine's bursts of other work hit single
        // iterations, and the median of each series passes over them.
        std::array<double, kSeriesCount> median{};
        for (size_t i = 0; i < series.size(); ++i) {
          median[i] = Median(series[i]);
        }
        state.counters["tcp_ratio"] = median[kTcpLink] / median[kTcpFloor];
        state.counters["tcp_thread_ratio"] = median[kTcpLink] / median[kTcpThreadFloor];
        state.counters["serial_ratio"] = median[kSerialLink] / median[kSerialFloor];
        state.counters["serial_polled_ratio"] = median[kSerialLink] / median[kSerialPolledFloor];
        state.counters["tcp_ms"] = 1000 * median[kTcpLink];
        state.counters["tcp_floor_ms"] = 1000 * median[kTcpFloor];
        state.counters["tcp_thread_floor_ms"] = 1000 * median[kTcpThreadFloor];
        state.counters["serial_ms"] = 1000 * median[kSerialLink];
        state.counters["serial_floor_ms"] = 1000 * median[kSerialFloor];
        state.counters["serial_polled_floor_ms"] = 1000 * median[kSerialPolledFloor];
      }
      ::shutdown(bare.client, SHUT_RDWR);
      pty.CloseSlave();
      polled_pty.CloseSlave();
      socket_peer.join();
      pty_peer.join();
      polled_peer.join();
    }
    for (const int fd : stop) {
      if (fd >= 0)
        ::close(fd);
    }
  }
}
BENCHMARK(BM_RatioToFloor)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
