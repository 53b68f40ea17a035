// tarvoctl backup --all over 40 simulated encoders on loopback, each
// answering 5 ms late (before the acknowledgement and before the answer),
// with --jobs 1 and --jobs 8. The encoders are served from this process;
// tarvoctl runs as the user runs it, as a process. Wall time is the measure;
// the ratio of the two is what --jobs is for.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <spawn.h>

#include "support/temporary_folder.h"
#include "tools/sim/encoder.h"
#include "tools/sim/tcp_server.h"

extern char** environ;

namespace {

using namespace tarvo;
namespace fs = std::filesystem;

constexpr int kEncoders = 40;
constexpr auto kReplyDelay = std::chrono::milliseconds(5);

class Fleet {
 public:
  Fleet() {
    if (folder_.path().empty()) {
      error_ = "no temporary folder";
      return;
    }
    dir_ = folder_.path();
    for (int i = 0; i < kEncoders; ++i) {
      sim::EncoderOptions options;
      options.reply_delay = kReplyDelay;
      encoders_.push_back(std::make_unique<sim::Encoder>(options));
      servers_.push_back(
          std::make_unique<sim::TcpServer>(*encoders_.back(), sim::TcpServerOptions{}, nullptr));
      if (servers_.back()->Start() != 0) {
        error_ = servers_.back()->LastError();
        return;
      }
      const fs::path folder =
          dir_ / "LocationData" / ("Site" + std::to_string(i / 4)) / ("Enc" + std::to_string(i % 4));
      fs::create_directories(folder);
      std::ofstream(folder / "tcp.txt", std::ios::binary)
          << "127.0.0.1\r\n"
          << servers_.back()->Port() << "\r\nTCP/IP\r\n3\r\n1\r\n";
    }
  }
  ~Fleet() {
    for (auto& server : servers_) {
      server->Stop();
    }
  }
  Fleet(const Fleet&) = delete;
  Fleet& operator=(const Fleet&) = delete;

  const std::string& Error() const { return error_; }

  // tarvoctl --db DIR backup --all --jobs N DIR/out; answers its exit status.
  int Backup(int jobs) const {
    std::vector<std::string> words = {TARVOCTL, "--db",   dir_.string(),        "backup",
                                      "--all",  "--jobs", std::to_string(jobs), (dir_ / "out").string()};
    std::vector<char*> argv;
    for (auto& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, TARVOCTL, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  test_support::TemporaryFolder folder_{"tarvoctl-bench"};
  fs::path dir_;
  std::vector<std::unique_ptr<sim::Encoder>> encoders_;
  std::vector<std::unique_ptr<sim::TcpServer>> servers_;
  std::string error_;
};

void BM_BackupAll(benchmark::State& state) {
  Fleet fleet;
  if (!fleet.Error().empty()) {
    state.SkipWithError(fleet.Error().c_str());
    return;
  }
  const int jobs = static_cast<int>(state.range(0));
  for (auto _ : state) {
    if (fleet.Backup(jobs) != 0) {
      state.SkipWithError("backup --all failed");
      break;
    }
  }
  state.counters["encoders"] = kEncoders;
}
BENCHMARK(BM_BackupAll)->Arg(1)->Arg(8)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
