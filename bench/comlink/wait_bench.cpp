// CPU spent while a reader waits out a time-out on a silent line. A thread waiting
// 2.5 s for an encoder that never answers should cost a few milliseconds of processor
// time, not a whole core.

#include <cstdlib>
#include <ctime>
#include <string>

#include <pty.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "comlink/comm_link.h"
#include "comlink/port_names.h"
#include "comlink/serial_port.h"
#include "support/temporary_folder.h"

namespace {

using tarvo::comlink::CommLink;
using tarvo::comlink::SerialPort;

// Times three CommLink waits on a line that stays silent, setting the processor time of the
// waiting thread against the wall time. Each benchmark hands its wait as a callable to
// MeasureWait, which sets up the SilentLine, opens the port and adds up both clocks around each
// call. The line is built before the port, because its constructor sets the ports folder and
// creates the COM10 link there.
constexpr int kPort = 9;  // COM10
constexpr int kTimeoutMs = 2500;

// Counts the calling thread alone, and time spent blocked adds nothing; a busy loop would push it
// towards WallMs.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double WallMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A silent encoder: a pseudo-terminal mapped as COM10 whose master side never writes.
class SilentLine {
 public:
  // Each early return leaves ok_ false and unopened descriptors at -1, which the destructor skips.
  SilentLine() {
    if (folder_.path().empty())
      return;
    dir_ = folder_.path().string();
    ::setenv("TARVO_PORTS_DIR", dir_.c_str(), 1);
    char name[128] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
      return;
    link_ = dir_ + "/" + tarvo::comlink::PortName(kPort);
    ok_ = ::symlink(name, link_.c_str()) == 0;
  }
  ~SilentLine() {
    if (master_ >= 0)
      ::close(master_);
    if (slave_ >= 0)
      ::close(slave_);
  }
  bool ok() const { return ok_; }

 private:
  tarvo::test_support::TemporaryFolder folder_{"comlink-bench"};
  std::string dir_;
  std::string link_;
  // Stays open for the whole run: with the master closed, the slave side would see a hang-up
  // instead of silence.
  int master_ = -1;
  int slave_ = -1;
  bool ok_ = false;
};

template <typename Wait>
void MeasureWait(benchmark::State& state, Wait wait) {
  SilentLine line;
  SerialPort port(kPort);
  if (!line.ok() || port.LastError() != 0) {
    state.SkipWithError("cannot open a pseudo-terminal as COM10");
    return;
  }
  CommLink link(&port);
  double cpu_ms = 0;
  double wall_ms = 0;
  for (auto _ : state) {
    const double cpu_start = ThreadCpuMs();
    const double wall_start = WallMs();
    benchmark::DoNotOptimize(wait(link));
    cpu_ms += ThreadCpuMs() - cpu_start;
    wall_ms += WallMs() - wall_start;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = cpu_ms / n;
  state.counters["wall_ms"] = wall_ms / n;
  // A ratio of sums, so the iteration count cancels out: 5 ms of CPU over two waits of 2500 ms
  // gives 0.1 percent.
  state.counters["cpu_percent"] = 100.0 * cpu_ms / wall_ms;
}

void BM_ReadCharTimeout(benchmark::State& state) {
  MeasureWait(state, [](CommLink& link) { return link.ReadChar(kTimeoutMs); });
}

void BM_ReadUntilTimeout(benchmark::State& state) {
  MeasureWait(state, [](CommLink& link) {
    char buffer[65];
    return link.ReadUntil(buffer, 64, 0xff, kTimeoutMs);
  });
}

void BM_WaitReadableTimeout(benchmark::State& state) {
  MeasureWait(state, [](CommLink& link) { return link.WaitReadable(kTimeoutMs); });
}

// Two fixed iterations keep the run near 5 s if each wait lasts its full time-out.
BENCHMARK(BM_ReadCharTimeout)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadUntilTimeout)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WaitReadableTimeout)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
