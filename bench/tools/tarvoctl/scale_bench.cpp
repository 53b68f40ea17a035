// A national network's night: audit --all and check --all over 500
// simulated encoders on loopback, each answering 100 ms late (before the
// acknowledgement and before the answer, as over a radio link or a VPN),
// 64 at a time. The wire sets the floor: an encoder's run waits one delay
// per acknowledgement and one per answer, and 64 at a time take
// ceil(500 / 64) such runs one after another. The figures are the wall time
// against that floor (target ≤ 1.2×) and tarvoctl's peak resident memory
// (target ≤ 200 MB).
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "simulated_fleet.h"
#include "support/descriptor_limit.h"

namespace {

constexpr int kEncoders = 500;
constexpr int kJobs = 64;
constexpr auto kReplyDelay = std::chrono::milliseconds(100);

// The fleet is built once for both commands: 500 servers take a while to
// start, and the audit needs a backup taken without the delay.
tarvo::bench::SimulatedFleet& Fleet() {
  static tarvo::bench::SimulatedFleet fleet = [] {
    tarvo::test_support::RaiseDescriptorLimit();
    return tarvo::bench::SimulatedFleet(kEncoders);
  }();
  return fleet;
}

void RunAgainstFloor(benchmark::State& state, const std::vector<std::string>& words) {
  auto& fleet = Fleet();
  if (!fleet.Error().empty()) {
    state.SkipWithError(fleet.Error().c_str());
    return;
  }
  fleet.SetReplyDelay(std::chrono::milliseconds(0));
  if (fleet.Run({"backup", "--all", "--jobs", "64", (fleet.Dir() / "LocationData").string()}) != 0) {
    state.SkipWithError("the database's backup failed");
    return;
  }
  // Every clock on the host's time, as a station's encoders keep it: check
  // holds each against the PC's.
  fleet.ModifyEach([](tarvo::sim::EncoderState& encoder) { encoder.clock = tarvo::sim::HostClock(true); });
  fleet.SetReplyDelay(kReplyDelay);
  int commands = 0;
  int writes = 0;
  double seconds = 0;
  for (auto _ : state) {
    const int commands_before = fleet.CommandCount();
    const int writes_before = fleet.WriteCount();
    const auto start = std::chrono::steady_clock::now();
    const int status = fleet.Run(words);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (status != 0) {
      state.SkipWithError(
          ("tarvoctl " + words.front() + " ended with status " + std::to_string(status)).c_str());
      return;
    }
    commands = fleet.CommandCount() - commands_before;
    writes = fleet.WriteCount() - writes_before;
  }
  // A read waits for its acknowledgement and its answer, a write only for
  // its acknowledgement; every encoder does the same.
  const double delays_per_encoder = (2.0 * (commands - writes) + writes) / kEncoders;
  const double rounds = std::ceil(static_cast<double>(kEncoders) / kJobs);
  const double floor_seconds =
      rounds * delays_per_encoder * std::chrono::duration<double>(kReplyDelay).count();
  state.counters["encoders"] = kEncoders;
  state.counters["exchanges_per_encoder"] = static_cast<double>(commands) / kEncoders;
  state.counters["floor_s"] = floor_seconds;
  state.counters["of_floor"] = seconds / floor_seconds;
  state.counters["peak_rss_MB"] = fleet.LastPeakRssMb();
}

void BM_AuditAll500(benchmark::State& state) {
  RunAgainstFloor(state, {"audit", "--all", "--jobs", std::to_string(kJobs)});
}

void BM_CheckAll500(benchmark::State& state) {
  RunAgainstFloor(state, {"check", "--all", "--jobs", std::to_string(kJobs)});
}

BENCHMARK(BM_AuditAll500)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_CheckAll500)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
