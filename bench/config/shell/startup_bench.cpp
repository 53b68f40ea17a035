// TarvoConfig from process start to its first painted main window, on the
// offscreen platform, and the process's peak resident memory: with the small
// sample database and with 1,000 locations of 10 encoders each. Targets:
// 0.5 s and 80 MB.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "support/many_encoders.h"

namespace {

namespace fs = std::filesystem;

using Database = tarvo::test_support::ManyEncoders;

// Runs TarvoConfig on `folder` until its first paint; answers the peak
// resident size in kB, or -1 when it did not end cleanly.
long RunOnce(const fs::path& folder) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path config = fs::temp_directory_path() / "tarvo-startup-bench-config";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::execl(TARVO_CONFIG_PROGRAM, TARVO_CONFIG_PROGRAM, folder.c_str(), "--quit-after-first-paint",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return -1;
  }
  return usage.ru_maxrss;
}

void StartUp(benchmark::State& state, int locations, int encoders) {
  const Database database(locations, encoders);
  long peak_kb = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const long kb = RunOnce(database.path());
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    if (kb < 0) {
      state.SkipWithError("TarvoConfig did not start");
      return;
    }
    peak_kb = std::max(peak_kb, kb);
    state.SetIterationTime(elapsed.count());
  }
  state.counters["peak_rss_MB"] = static_cast<double>(peak_kb) / 1024.0;
}

void SampleDatabase(benchmark::State& state) {
  StartUp(state, 2, 2);
}
void ThousandLocations(benchmark::State& state) {
  StartUp(state, 1000, 10);
}

BENCHMARK(SampleDatabase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ThousandLocations)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
