// tarvoctl backup --all over 40 simulated encoders on loopback, each
// answering 5 ms late (before the acknowledgement and before the answer),
// with --jobs 1 and --jobs 8. Wall time is the measure; the ratio of the two
// is what --jobs is for.
#include <string>

#include <benchmark/benchmark.h>

#include "simulated_fleet.h"

namespace {

constexpr int kEncoders = 40;
constexpr auto kReplyDelay = std::chrono::milliseconds(5);

void BM_BackupAll(benchmark::State& state) {
  tarvo::bench::SimulatedFleet fleet(kEncoders);
  if (!fleet.Error().empty()) {
    state.SkipWithError(fleet.Error().c_str());
    return;
  }
  fleet.SetReplyDelay(kReplyDelay);
  const std::string jobs = std::to_string(state.range(0));
  for (auto _ : state) {
    if (fleet.Run({"backup", "--all", "--jobs", jobs, (fleet.Dir() / "out").string()}) != 0) {
      state.SkipWithError("backup --all failed");
      break;
    }
  }
  state.counters["encoders"] = kEncoders;
}
BENCHMARK(BM_BackupAll)->Arg(1)->Arg(8)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
