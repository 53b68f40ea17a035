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

namespace {

namespace fs = std::filesystem;

class Database {
 public:
  Database(int locations, int encoders_per_location) {
    std::string pattern = (fs::temp_directory_path() / "tarvo-startup-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      return;
    }
    path_ = pattern;
    for (int location = 0; location < locations; ++location) {
      for (int encoder = 0; encoder < encoders_per_location; ++encoder) {
        const fs::path folder = path_ / "LocationData" / ("Standort " + std::to_string(location)) /
                                ("Enc" + std::to_string(encoder));
        fs::create_directories(folder);
        std::ofstream(folder / "tcp.txt", std::ios::binary)
            << "10.0." << location % 250 << '.' << encoder + 1 << "\r\n4001\r\nTCP/IP\r\n3\r\n1\r\n";
      }
    }
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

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
