// A location database of simulated encoders on loopback for the tarvoctl
// benchmarks: the encoders are served from the benchmark's process, tarvoctl
// runs as the user runs it, as a process. Its history goes into the
// fleet's own folder, never into the user's.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <spawn.h>

#include "support/temporary_folder.h"
#include "tools/sim/encoder.h"
#include "tools/sim/tcp_server.h"

extern char** environ;

namespace tarvo::bench {

// "Site0/Enc0" … four encoders per location, each with a tcp.txt naming its
// own simulator.
class SimulatedFleet {
 public:
  explicit SimulatedFleet(int encoders) {
    if (folder_.path().empty()) {
      error_ = "no temporary folder";
      return;
    }
    dir_ = folder_.path();
    for (int i = 0; i < encoders; ++i) {
      encoders_.push_back(std::make_unique<sim::Encoder>());
      servers_.push_back(
          std::make_unique<sim::TcpServer>(*encoders_.back(), sim::TcpServerOptions{}, nullptr));
      if (servers_.back()->Start() != 0) {
        error_ = servers_.back()->LastError();
        return;
      }
      const std::filesystem::path folder =
          dir_ / "LocationData" / ("Site" + std::to_string(i / 4)) / ("Enc" + std::to_string(i % 4));
      std::filesystem::create_directories(folder);
      std::ofstream(folder / "tcp.txt", std::ios::binary)
          << "127.0.0.1\r\n"
          << servers_.back()->Port() << "\r\nTCP/IP\r\n3\r\n1\r\n";
    }
  }
  ~SimulatedFleet() {
    for (auto& server : servers_) {
      server->Stop();
    }
  }
  SimulatedFleet(const SimulatedFleet&) = delete;
  SimulatedFleet& operator=(const SimulatedFleet&) = delete;

  const std::string& Error() const { return error_; }
  // The folder holding LocationData.
  const std::filesystem::path& Dir() const { return dir_; }

  // Every encoder waits this long before each reply frame (the
  // acknowledgement and the answer).
  void SetReplyDelay(std::chrono::milliseconds delay) {
    for (auto& encoder : encoders_) {
      encoder->SetReplyDelay(delay);
    }
  }

  // Changes every encoder's state, as a benchmark's starting point.
  void ModifyEach(const std::function<void(sim::EncoderState&)>& change) {
    for (auto& encoder : encoders_) {
      encoder->Modify(change);
    }
  }

  int CommandCount() const {
    int commands = 0;
    for (const auto& encoder : encoders_) {
      commands += encoder->CommandCount();
    }
    return commands;
  }

  int WriteCount() const {
    int writes = 0;
    for (const auto& encoder : encoders_) {
      writes += encoder->WriteCount();
    }
    return writes;
  }

  // The peak resident memory of the last tarvoctl run, in MB.
  double LastPeakRssMb() const { return static_cast<double>(last_peak_rss_kb_) / 1024.0; }

  // tarvoctl --db DIR WORDS..., stdout to /dev/null; answers its exit status.
  int Run(const std::vector<std::string>& words) const {
    std::vector<std::string> argv_words = {TARVOCTL, "--db", dir_.string()};
    argv_words.insert(argv_words.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& word : argv_words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = {"XDG_DATA_HOME=" + (dir_ / "data").string()};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (!std::string_view(*entry).starts_with("XDG_DATA_HOME=")) {
        environment.emplace_back(*entry);
      }
    }
    std::vector<char*> envp;
    for (auto& entry : environment) {
      envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, TARVOCTL, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      return -1;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    last_peak_rss_kb_ = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  test_support::TemporaryFolder folder_{"tarvoctl-bench"};
  std::filesystem::path dir_;
  std::vector<std::unique_ptr<sim::Encoder>> encoders_;
  std::vector<std::unique_ptr<sim::TcpServer>> servers_;
  std::string error_;
  mutable long last_peak_rss_kb_ = 0;
};

}  // namespace tarvo::bench
