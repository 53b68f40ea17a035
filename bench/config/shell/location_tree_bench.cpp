// Building the location tree from a large database: 1,000 locations with 10
// encoders each, every encoder with its tcp.txt. The tree is built once at
// start-up, so this is the time the window takes to show its tree.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

#include "config/shell/location_database.h"
#include "config/shell/location_tree.h"

namespace tarvo::shell {
namespace {

namespace fs = std::filesystem;

class LargeDatabase {
 public:
  LargeDatabase(int locations, int encoders_per_location) {
    std::string pattern = (fs::temp_directory_path() / "tarvo-shell-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      return;
    }
    path_ = pattern;
    for (int location = 0; location < locations; ++location) {
      const std::string location_name = "Standort " + std::to_string(location);
      for (int encoder = 0; encoder < encoders_per_location; ++encoder) {
        const fs::path folder = path_ / "LocationData" / location_name / ("Enc" + std::to_string(encoder));
        fs::create_directories(folder);
        std::ofstream(folder / "tcp.txt", std::ios::binary)
            << "10.0." << location % 250 << '.' << encoder + 1 << "\r\n4001\r\nTCP/IP\r\n3\r\n1\r\n";
      }
    }
  }
  LargeDatabase(const LargeDatabase&) = delete;
  LargeDatabase& operator=(const LargeDatabase&) = delete;
  ~LargeDatabase() {
    std::error_code error;
    fs::remove_all(path_, error);
  }

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void BM_BuildTree(benchmark::State& state) {
  const int locations = static_cast<int>(state.range(0));
  const int encoders = static_cast<int>(state.range(1));
  const LargeDatabase disk(locations, encoders);
  const LocationDatabase database(disk.path());
  LocationTree tree(database);
  for (auto _ : state) {
    tree.Build();
    benchmark::DoNotOptimize(tree.NodeCount());
  }
  state.counters["nodes"] = static_cast<double>(tree.NodeCount());
  state.counters["encoders"] = static_cast<double>(locations * encoders);
}

BENCHMARK(BM_BuildTree)->Args({1000, 10})->Args({100, 10})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortLocationNames(benchmark::State& state) {
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    names.push_back((i % 2 != 0 ? "standort " : "Standort ") + std::to_string((i * 7919) % 1000));
  }
  for (auto _ : state) {
    auto copy = names;
    SortForDisplay(copy);
    benchmark::DoNotOptimize(copy.data());
  }
}

BENCHMARK(BM_SortLocationNames)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvo::shell
