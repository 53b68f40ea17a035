// tarvoctl schedule apply --all --jobs 64 over 500 simulated encoders on
// loopback, each answering 100 ms late (before the acknowledgement and
// before the answer), every one of them off its plan, so every one is read
// and switched. Wall time against the floor: each encoder needs at least a
// read (acknowledgement and answer: two delays) and a write (one delay),
// and 64 at a time take ceil(500 / 64) such rounds.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "simulated_fleet.h"
#include "support/descriptor_limit.h"

namespace {

constexpr int kEncoders = 500;
constexpr int kJobs = 64;
constexpr auto kReplyDelay = std::chrono::milliseconds(100);
constexpr int kDelaysPerEncoder = 3;

void BM_ScheduleApplyAll(benchmark::State& state) {
  tarvo::test_support::RaiseDescriptorLimit();
  tarvo::bench::SimulatedFleet fleet(kEncoders);
  if (!fleet.Error().empty()) {
    state.SkipWithError(fleet.Error().c_str());
    return;
  }
  for (const auto& location : std::filesystem::directory_iterator(fleet.Dir() / "LocationData")) {
    for (const auto& encoder : std::filesystem::directory_iterator(location.path())) {
      std::ofstream(encoder.path() / "schedule.txt", std::ios::binary) << "täglich 00:00 2\n";
    }
  }
  fleet.SetReplyDelay(kReplyDelay);
  for (auto _ : state) {
    state.PauseTiming();
    fleet.ModifyEach([](tarvo::sim::EncoderState& encoder) { encoder.device.ActivePreset = 0; });
    state.ResumeTiming();
    // --enforce: every iteration switches again, whatever the last one left
    // in the encoders' folders.
    if (fleet.Run({"schedule", "apply", "--all", "--enforce", "--jobs", std::to_string(kJobs)}) != 0) {
      state.SkipWithError("schedule apply --all failed");
      break;
    }
  }
  const double rounds = std::ceil(static_cast<double>(kEncoders) / kJobs);
  const double floor_seconds =
      rounds * kDelaysPerEncoder * std::chrono::duration<double>(kReplyDelay).count();
  state.counters["encoders"] = kEncoders;
  state.counters["writes"] = fleet.WriteCount();
  state.counters["floor_s"] = floor_seconds;
}
BENCHMARK(BM_ScheduleApplyAll)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
