// Child processes for the program tests: spawned with posix_spawn, their
// stdout and stderr read through pipes, every wait bounded, and killed when
// they outlive a generous deadline.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <spawn.h>

extern char** environ;

namespace tarvo::test_support {

// The lines a program printed.
inline int CountLines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Outcome {
  int exit = -1;  // -1: killed, or ended by a signal
  std::string out;
  std::string err;
};

class ChildProcess {
 public:
  // `environment` entries replace or add to the test's own environment.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& environment, const std::filesystem::path& cwd) {
    std::array<int, 2> out{};
    std::array<int, 2> err{};
    if (::pipe2(out.data(), O_CLOEXEC) != 0 || ::pipe2(err.data(), O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    std::vector<std::string> argv_storage = args;
    argv_storage.insert(argv_storage.begin(), program);
    std::vector<char*> argv;
    for (auto& arg : argv_storage) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const size_t equals = text.find('=');
      merged[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    for (const auto& [key, value] : environment) {
      merged[key] = value;
    }
    std::vector<std::string> env_storage;
    for (const auto& [key, value] : merged) {
      env_storage.push_back(key + "=" + value);
    }
    std::vector<char*> envp;
    for (auto& entry : env_storage) {
      envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (spawned != 0) {
      ADD_FAILURE() << "spawn " << program << ": " << std::strerror(spawned);
      pid_ = -1;
    }
  }

  ~ChildProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {out_, err_}) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads stdout until it holds `lines` lines, it ends, or `limit` passes.
  std::string ReadLines(int lines, milliseconds limit = milliseconds(10'000)) {
    const auto deadline = Clock::now() + limit;
    while (std::count(out_text_.begin(), out_text_.end(), '\n') < lines && Clock::now() < deadline) {
      if (!Drain(out_, out_text_, 50)) {
        break;
      }
    }
    return out_text_;
  }

  // Collects both streams to their end and the exit status; a child still
  // running at `limit` is killed and reported as exit -1.
  Outcome Finish(milliseconds limit = milliseconds(60'000)) {
    const auto deadline = Clock::now() + limit;
    bool out_open = out_ >= 0;
    bool err_open = err_ >= 0;
    while ((out_open || err_open) && Clock::now() < deadline) {
      std::array<pollfd, 2> fds{pollfd{out_open ? out_ : -1, POLLIN, 0},
                                pollfd{err_open ? err_ : -1, POLLIN, 0}};
      if (::poll(fds.data(), fds.size(), 50) <= 0) {
        continue;
      }
      if (out_open && fds[0].revents != 0) {
        out_open = ReadSome(out_, out_text_);
      }
      if (err_open && fds[1].revents != 0) {
        err_open = ReadSome(err_, err_text_);
      }
    }
    Outcome outcome;
    outcome.exit = WaitExit(deadline);
    outcome.out = out_text_;
    outcome.err = err_text_;
    return outcome;
  }

  // Sends `signal_number` to the child while it runs.
  void Signal(int signal_number) {
    if (pid_ > 0) {
      ::kill(pid_, signal_number);
    }
  }

  // Waits until the child has a handler of its own for `signal_number`
  // (its /proc status lists the signal as caught), at most `limit`; false
  // when it did not come to that. Sending a signal before then would end
  // the child by the signal's default, not test what it does with it.
  bool WaitCatching(int signal_number, milliseconds limit = milliseconds(10'000)) {
    const auto deadline = Clock::now() + limit;
    const std::string status_file = "/proc/" + std::to_string(pid_) + "/status";
    while (pid_ > 0 && Clock::now() < deadline) {
      std::ifstream status(status_file);
      std::string line;
      while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
          const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
          if ((caught >> (signal_number - 1) & 1ULL) != 0) {
            return true;
          }
        }
      }
      ::poll(nullptr, 0, 10);
    }
    return false;
  }

  // SIGTERM, then Finish with a short deadline.
  Outcome Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
    }
    return Finish(milliseconds(10'000));
  }

 private:
  static bool ReadSome(int fd, std::string& text) {
    std::array<char, 4096> buffer{};
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count <= 0) {
      return count < 0 && errno == EINTR;
    }
    text.append(buffer.data(), static_cast<size_t>(count));
    return true;
  }

  static bool Drain(int fd, std::string& text, int poll_ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, poll_ms) <= 0) {
      return true;
    }
    return ReadSome(fd, text);
  }

  int WaitExit(Clock::time_point deadline) {
    if (pid_ <= 0) {
      return -1;
    }
    while (true) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (Clock::now() >= deadline) {
        ADD_FAILURE() << "child did not end in time; killed";
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return -1;
      }
      ::poll(nullptr, 0, 10);
    }
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string out_text_;
  std::string err_text_;
};

}  // namespace tarvo::test_support
