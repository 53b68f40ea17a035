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

#include "config/database/location_database.h"
#include "config/database/location_tree.h"
#include "support/many_encoders.h"

namespace tarvo::shell {
namespace {

namespace fs = std::filesystem;

using LargeDatabase = test_support::ManyEncoders;

void BM_BuildTree(benchmark::State& state) {
  const int locations = static_cast<int>(state.range(0));
  const int encoders = static_cast<int>(state.range(1));
  const LargeDatabase disk(locations, encoders);
  const database::LocationDatabase database(disk.path());
  database::LocationTree tree(database);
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
    database::SortForDisplay(copy);
    benchmark::DoNotOptimize(copy.data());
  }
}

BENCHMARK(BM_SortLocationNames)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvo::shell
