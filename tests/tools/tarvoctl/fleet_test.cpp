// tarvoctl over a whole location database at once, run as a process against
// tarvo-encoder-sim processes: a delayed, a silent and a refusing TCP
// encoder, and serial encoders on pseudo-terminals, two of them on one port.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "config/database/location_database.h"
#include "row_name.h"
#include "support/loopback.h"
#include "support/simulator.h"
#include "support/temporary_folder.h"
#include "tools/sim/encoder.h"

namespace tarvo::ctl {
namespace {

namespace fs = std::filesystem;
using tarvo::test_support::ClosedLoopbackPort;
using tarvo::test_support::FilesBelow;
using tarvo::test_support::ReadFile;
using test_support::ChildProcess;
using test_support::Outcome;

// Short enough for the silent encoder, long enough for a busy machine
// running several simulators with sanitizers.
const std::string kShortWait = "1000";

// The messages of the frames the encoder received, as its frame log sees
// them (unstuffed, by the simulator's own view): the sequence number and the
// check sum differ from run to run, the messages only with the order of the
// requests.
class ReceivedMessages : public FrameLog {
 public:
  void LogFrame(FrameDirection direction, std::span<const uint8_t> bytes) override {
    if (direction != FrameDirection::kReceived) {
      return;
    }
    // Start, address (2), sequence number, length, message, check sum (2),
    // stop; an escape byte and the byte after it are one unit.
    std::vector<std::string> units;
    char text[4];
    for (const uint8_t byte : bytes) {
      std::snprintf(text, sizeof text, "%02X", byte);
      if (!units.empty() && units.back() == "FD") {
        units.back() += text;
      } else {
        units.emplace_back(text);
      }
    }
    std::string message;
    for (size_t i = 5; i + 3 < units.size(); ++i) {
      message += units[i] + " ";
    }
    std::lock_guard lock(mutex_);
    messages_.push_back(units.size() < 9 ? "fragment" : message);
  }
  std::vector<std::string> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
};

class FleetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    dir_ = folder_.path();
    fs::create_directories(dir_ / "config");
    fs::create_directories(dir_ / "ports");
  }

  void TearDown() override { sims_.clear(); }

  std::map<std::string, std::string> Environment() const {
    return {{"XDG_CONFIG_HOME", (dir_ / "config").string()}, {"TARVO_PORTS_DIR", (dir_ / "ports").string()}};
  }

  // A simulator on a free loopback port; answers its index and its port.
  std::pair<size_t, std::string> StartTcp(std::vector<std::string> options = {}) {
    options.insert(options.begin(), {"--tcp", "0"});
    const size_t index = Start(options);
    std::istringstream words(first_lines_[index]);
    std::string kind, address, port;
    words >> kind >> address >> port;
    EXPECT_EQ(kind, "tcp") << first_lines_[index];
    return {index, port};
  }

  size_t StartSerial(const std::string& port_name, std::vector<std::string> options = {}) {
    options.insert(options.begin(), {"--serial", port_name});
    const size_t index = Start(options);
    EXPECT_EQ(first_lines_[index].rfind("serial " + port_name + " ", 0), 0u) << first_lines_[index];
    return index;
  }

  // LOCATION/ENCODER with tcp.txt naming the TCP port or the COM port.
  void AddEncoder(const std::string& name, const std::string& tcp_port,
                  const std::string& port_name = "TCP/IP") {
    const fs::path folder = dir_ / "LocationData" / name;
    fs::create_directories(folder);
    std::ofstream(folder / "tcp.txt", std::ios::binary) << "127.0.0.1\r\n"
                                                        << tcp_port << "\r\n"
                                                        << port_name << "\r\n3\r\n1\r\n";
  }

  Outcome Run(const std::vector<std::string>& args) {
    ChildProcess tool(TARVOCTL, args, Environment(), dir_);
    return tool.Finish();
  }

  test_support::TemporaryFolder folder_{"tarvoctl-fleet"};
  fs::path dir_;

 private:
  size_t Start(const std::vector<std::string>& options) {
    sims_.push_back(std::make_unique<ChildProcess>(TARVO_ENCODER_SIM, options, Environment(), dir_));
    const std::string first = sims_.back()->ReadLines(1);
    first_lines_.push_back(first.substr(0, first.find('\n')));
    return sims_.size() - 1;
  }

  std::vector<std::unique_ptr<ChildProcess>> sims_;
  std::vector<std::string> first_lines_;
};

TEST_F(FleetTest, ParallelBackupWritesWhatASequentialOneWritesAndSerialEncodersTakeTurns) {
  AddEncoder("Hochberg/Enc1", StartTcp().second);
  AddEncoder("Hochberg/Langsam", StartTcp({"--delay", "2"}).second);
  AddEncoder("Hochberg/Stumm", StartTcp({"--fault", "no-ack,no-answer"}).second);
  const std::string refused = std::to_string(ClosedLoopbackPort());
  AddEncoder("Hochberg/Zu", refused);
  // The shared port's encoder in this process, so its frame log can be read.
  sim::Encoder shared_encoder;
  test_support::SimulatorServers shared_port(shared_encoder);
  ReceivedMessages received;
  ASSERT_TRUE(shared_port.ServeSerial("COM5", (dir_ / "ports").string(), 0, &received));
  StartSerial("COM6");
  AddEncoder("Talstation/Seriell1", "0", "COM5");
  AddEncoder("Talstation/Seriell2", "0", "COM5");
  AddEncoder("Zeller Horn/Seriell3", "0", "COM6");

  const std::string expected_err =
      "Hochberg/Stumm: Keine Antwort vom Gerät ( Timeout )!\n"
      "Hochberg/Zu: Keine Verbindung zu '127.0.0.1/127.0.0.1' auf Port '" +
      refused + "'!\n";
  const std::string expected_out =
      "Hochberg/Enc1: OK\nHochberg/Langsam: OK\nTalstation/Seriell1: OK\nTalstation/Seriell2: OK\n"
      "Zeller Horn/Seriell3: OK\n7 encoders: 5 OK, 2 failed\n";
  for (const std::string jobs : {"1", "4"}) {
    SCOPED_TRACE("--jobs " + jobs);
    const Outcome outcome =
        Run({"--answer-timeout", kShortWait, "backup", "--all", "--jobs", jobs, "jobs" + jobs});
    EXPECT_EQ(outcome.exit, 1);
    EXPECT_EQ(outcome.out, expected_out);
    EXPECT_EQ(outcome.err, expected_err) << "no progress line when stderr is no terminal";
  }
  const auto sequential = FilesBelow(dir_ / "jobs1");
  EXPECT_EQ(sequential.size(), 5u * 9u);
  EXPECT_TRUE(FilesBelow(dir_ / "jobs4") == sequential)
      << "the parallel backup differs from the sequential one";
  EXPECT_FALSE(fs::exists(dir_ / "jobs4" / "Hochberg" / "Stumm"));
  EXPECT_FALSE(fs::exists(dir_ / "jobs4" / "Hochberg" / "Zu"));

  // COM5 saw four whole backups one after the other: with --jobs 1 surely,
  // so with --jobs 4 the second half must repeat the first exactly.
  shared_port.Stop();
  const auto messages = received.Messages();
  ASSERT_EQ(messages.size() % 4, 0u);
  ASSERT_GT(messages.size(), 0u);
  const auto quarter = static_cast<std::ptrdiff_t>(messages.size() / 4);
  const std::vector<std::string> one_backup(messages.begin(), messages.begin() + quarter);
  for (int part = 1; part < 4; ++part) {
    EXPECT_TRUE(std::equal(one_backup.begin(), one_backup.end(), messages.begin() + part * quarter))
        << "backup " << part + 1 << " on COM5 interleaved with another";
  }
}

TEST_F(FleetTest, PortLogLinesCarryTheEncoderName) {
  AddEncoder("Hochberg/Enc1", StartTcp().second);
  AddEncoder("Hochberg/Enc2", StartTcp().second);
  const Outcome outcome = Run({"--log", "get-clock", "--all", "--jobs", "2"});
  ASSERT_EQ(outcome.exit, 0) << outcome.err;
  std::istringstream lines(outcome.err);
  std::string line;
  std::map<std::string, int> per_encoder;
  while (std::getline(lines, line)) {
    const size_t colon = line.find(": ");
    ASSERT_NE(colon, std::string::npos) << line;
    EXPECT_TRUE(line.compare(colon + 2, 3, "-> ") == 0 || line.compare(colon + 2, 3, "<- ") == 0) << line;
    ++per_encoder[line.substr(0, colon)];
  }
  EXPECT_EQ(per_encoder.size(), 2u);
  EXPECT_GE(per_encoder["Hochberg/Enc1"], 2);
  EXPECT_GE(per_encoder["Hochberg/Enc2"], 2);
}

TEST_F(FleetTest, InterruptStopsTheRunningEncodersAfterTheirExchangeAndStartsNoMore) {
  const std::string port = StartTcp({"--delay", "3"}).second;
  for (int i = 1; i <= 6; ++i) {
    AddEncoder("Hochberg/Enc" + std::to_string(i), port);
  }
  ChildProcess tool(TARVOCTL, {"backup", "--all", "--jobs", "2", "out"}, Environment(), dir_);
  ASSERT_TRUE(tool.WaitCatching(SIGINT));
  // A moment into the first two backups, which take more than a second.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  tool.Signal(SIGINT);
  const Outcome outcome = tool.Finish(std::chrono::milliseconds(20'000));
  EXPECT_EQ(outcome.exit, 130) << outcome.err;
  EXPECT_EQ(outcome.out, "6 encoders: 0 OK, 2 failed, 4 not started\n");
  EXPECT_EQ(outcome.err,
            "Hochberg/Enc1: interrupted\nHochberg/Enc2: interrupted\n"
            "tarvoctl: interrupted; 4 encoders not started\n");
  EXPECT_TRUE(FilesBelow(dir_ / "out").empty()) << "a backup read only in part writes nothing";
}

// Encoders that answer late, as on a poor line: a whole run takes minutes,
// a stop ends it after the exchanges under way.
struct StopRow {
  std::string name;
  std::vector<std::string> command;
  int signal_number;
  int exit;
};
void PrintTo(const StopRow& row, std::ostream* out) {
  *out << row.name;
}

class FleetStopTest : public FleetTest, public ::testing::WithParamInterface<StopRow> {};

TEST_P(FleetStopTest, EndsSoonAfterTheSignalWithTheShellsStatus) {
  const StopRow& row = GetParam();
  const std::string port = StartTcp({"--delay", "300"}).second;
  for (int i = 1; i <= 4; ++i) {
    AddEncoder("Hochberg/Enc" + std::to_string(i), port);
  }
  std::vector<std::string> args = row.command;
  args.insert(args.end(), {"--jobs", "2"});
  ChildProcess tool(TARVOCTL, args, Environment(), dir_);
  ASSERT_TRUE(tool.WaitCatching(row.signal_number));
  // Well into the first two encoders, whose whole reading would take minutes.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const auto signalled = std::chrono::steady_clock::now();
  tool.Signal(row.signal_number);
  const Outcome outcome = tool.Finish(std::chrono::milliseconds(60'000));
  // The exchange under way (two late frames) and the run's end; generous
  // for a loaded machine, and far below the minutes of a finished run.
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(10));
  EXPECT_EQ(outcome.exit, row.exit) << outcome.err;
  EXPECT_NE(outcome.err.find("Hochberg/Enc1: interrupted\n"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("tarvoctl: interrupted; 2 encoders not started\n"), std::string::npos)
      << outcome.err;
  EXPECT_TRUE(FilesBelow(dir_ / "out").empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, FleetStopTest,
                         ::testing::Values(StopRow{"Ctrl+C during an audit", {"audit", "--all"}, SIGINT, 130},
                                           StopRow{"SIGTERM during a backup, as systemd stops a unit",
                                                   {"backup", "--all", "out"},
                                                   SIGTERM,
                                                   143}),
                         test_support::RowName());

std::string LocalTimeText(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

TEST_F(FleetTest, ClocksOfTheWholeDatabaseWithTheirDrift) {
  const auto [wandering, wandering_port] = StartTcp();
  AddEncoder("Hochberg/Enc1", StartTcp().second);
  AddEncoder("Hochberg/Vorlaut", wandering_port);
  AddEncoder("Hochberg/Zu", std::to_string(ClosedLoopbackPort()));
  ASSERT_EQ(
      Run({"--tcp", "127.0.0.1:" + wandering_port, "set-clock", LocalTimeText(std::time(nullptr) + 30)}).exit,
      0);

  Outcome outcome = Run({"--answer-timeout", kShortWait, "get-clock", "--all", "--jobs", "3", "--json"});
  EXPECT_EQ(outcome.exit, 1);
  const auto rows = nlohmann::json::parse(outcome.out);
  ASSERT_EQ(rows.size(), 3u) << outcome.out;
  EXPECT_EQ(rows[0]["encoder"], "Hochberg/Enc1");
  EXPECT_NEAR(rows[0]["drift_seconds"].get<double>(), 0, 2);
  EXPECT_EQ(rows[1]["encoder"], "Hochberg/Vorlaut");
  EXPECT_NEAR(rows[1]["drift_seconds"].get<double>(), 30, 2);
  EXPECT_EQ(rows[1]["offset"], "+0:00");
  EXPECT_TRUE(rows[2]["error"].get<std::string>().starts_with("Keine Verbindung")) << rows[2];

  // The table: a heading, one row per clock read; the failure on stderr.
  outcome = Run({"--answer-timeout", kShortWait, "get-clock", "--all"});
  EXPECT_EQ(outcome.exit, 1);
  const std::regex table(
      "Encoder +Clock +Offset +Drift s\n"
      "Hochberg/Enc1 +\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d +[+-]\\d+:\\d\\d +[+-]?[0-2]\n"
      "Hochberg/Vorlaut +\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d +\\+0:00 +\\+(29|30|31|32)\n"
      "3 encoders: 2 OK, 1 failed\n");
  EXPECT_TRUE(std::regex_match(outcome.out, table)) << outcome.out;
  EXPECT_TRUE(outcome.err.starts_with("Hochberg/Zu: Keine Verbindung")) << outcome.err;

  // set-clock --all brings the wandering clock back.
  outcome = Run({"--answer-timeout", kShortWait, "set-clock", "--all", "now", "--jobs", "3"});
  EXPECT_EQ(outcome.exit, 1);
  EXPECT_EQ(outcome.out, "Hochberg/Enc1: OK\nHochberg/Vorlaut: OK\n3 encoders: 2 OK, 1 failed\n");
  outcome = Run({"--answer-timeout", kShortWait, "get-clock", "--all", "--json"});
  const auto after = nlohmann::json::parse(outcome.out);
  ASSERT_EQ(after.size(), 3u) << outcome.out;
  EXPECT_NEAR(after[1]["drift_seconds"].get<double>(), 0, 2);
}

TEST_F(FleetTest, JobsIsRefusedOutsideAFleetAndOutOfRange) {
  AddEncoder("Hochberg/Enc1", "1");
  struct Row {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Row> rows = {
      {{"--tcp", "127.0.0.1:1", "backup", "--jobs", "2", "x"}, "--jobs goes with --all"},
      {{"--tcp", "127.0.0.1:1", "get-clock", "--jobs", "2"}, "--jobs goes with --all"},
      {{"backup", "--all", "--jobs", "0", "x"}, "--jobs wants 1 to 256"},
      {{"get-clock", "--all", "--jobs", "many"}, "--jobs wants 1 to 256"},
      {{"--tcp", "127.0.0.1:1", "set-clock", "--all"},
       "set-clock --all takes every encoder's own connection"},
  };
  for (const Row& row : rows) {
    const Outcome outcome = Run(row.args);
    EXPECT_EQ(outcome.exit, 2) << row.says;
    EXPECT_NE(outcome.err.find(row.says), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(dir_ / "x"));
  }
}

}  // namespace
}  // namespace tarvo::ctl
