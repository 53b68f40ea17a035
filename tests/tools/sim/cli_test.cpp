// tarvo-encoder-sim as a process: what it prints, how it stops, what it saves.
#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <spawn.h>

#include "protocol/messages.h"
#include "sim_test_support.h"

extern char** environ;

namespace tarvo::sim {
namespace {

using std::chrono::milliseconds;
using test_support::SplitFrames;
using test_support::WireFrame;
using Clock = std::chrono::steady_clock;

struct Process {
  pid_t pid = -1;
  int out = -1;  // the child's stdout
};

Process Spawn(const std::vector<std::string>& args) {
  std::array<int, 2> pipe_fds{};
  EXPECT_EQ(::pipe(pipe_fds.data()), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> argv;
  std::vector<std::string> storage = args;
  storage.insert(storage.begin(), TARVO_ENCODER_SIM);
  for (auto& a : storage) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  Process process;
  EXPECT_EQ(::posix_spawn(&process.pid, TARVO_ENCODER_SIM, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  process.out = pipe_fds[0];
  return process;
}

// Reads the child's stdout until `lines` lines or end of file or deadline.
std::string ReadLines(int fd, int lines, milliseconds limit = milliseconds(5000)) {
  std::string text;
  const auto deadline = Clock::now() + limit;
  while (std::count(text.begin(), text.end(), '\n') < lines && Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) {
      continue;
    }
    std::array<char, 512> buffer{};
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n <= 0) {
      break;
    }
    text.append(buffer.data(), static_cast<size_t>(n));
  }
  return text;
}

// Waits for the child within a bounded time; answers its exit status or -1.
int WaitExit(pid_t pid, milliseconds limit = milliseconds(5000)) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::poll(nullptr, 0, 10);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

TEST(SimulatorProgramTest, HelpDocumentsEveryOption) {
  const Process process = Spawn({"--help"});
  const std::string help = ReadLines(process.out, 1000);
  EXPECT_EQ(WaitExit(process.pid), 0);
  ::close(process.out);
  for (const char* option : {"--tcp",    "--bind",  "--serial",    "--ports-dir",   "--baud",  "--ack",
                             "--no-ack", "--delay", "--time-step", "--state",       "--fault", "--verbose",
                             "--help",   "no-ack",  "no-answer",   "wrong-element", "bad-crc", "garbage",
                             "nak",      "split",   "coalesce",    "close-after"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

TEST(SimulatorProgramTest, UsageErrorsExitWithTwo) {
  for (const auto& args : std::vector<std::vector<std::string>>{{},
                                                                {"--tcp"},
                                                                {"--tcp", "70000"},
                                                                {"--serial", "COM0"},
                                                                {"--tcp", "0", "--fault", "jam"},
                                                                {"--tcp", "0", "--baud", "12345"},
                                                                {"--frobnicate"}}) {
    const Process process = Spawn(args);
    EXPECT_EQ(WaitExit(process.pid), 2) << (args.empty() ? "(none)" : args[0]);
    ::close(process.out);
  }
}

TEST(SimulatorProgramTest, PrintsItsPortServesAndSavesStateOnSigterm) {
  const auto dir = std::filesystem::temp_directory_path() / ("sim-cli-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string state = (dir / "state.txt").string();
  const Process process = Spawn({"--tcp", "0", "--state", state});
  const std::string first = ReadLines(process.out, 1);
  std::istringstream words(first);
  std::string kind, address;
  int port = 0;
  words >> kind >> address >> port;
  ASSERT_EQ(kind, "tcp") << first;
  EXPECT_EQ(address, "127.0.0.1");
  ASSERT_GT(port, 0);

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(port));
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)), 0);
  const auto frame = WireFrame(protocol::WriteFloatLong(0x36, 6, 62.5));
  ASSERT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  std::vector<uint8_t> got;
  const auto deadline = Clock::now() + milliseconds(3000);
  while (SplitFrames(got).empty() && Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      std::array<uint8_t, 256> buffer{};
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n <= 0) {
        break;
      }
      got.insert(got.end(), buffer.begin(), buffer.begin() + n);
    }
  }
  ::close(fd);
  ASSERT_EQ(SplitFrames(got).size(), 1u);
  EXPECT_EQ(protocol::CheckAcknowledgement(SplitFrames(got)[0]), 0);

  ::kill(process.pid, SIGTERM);
  EXPECT_EQ(WaitExit(process.pid), 0);
  ::close(process.out);
  std::ifstream in(state);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("preset6.MaxDeviation = 62.5\n"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarvo::sim
