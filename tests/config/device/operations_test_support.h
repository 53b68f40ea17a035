// The encoder operations against the in-process simulator: the fixture and
// the tables the cases of both transports share with those of the serial
// line alone.
#pragma once

#include <array>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "config/device/operation_tables.h"
#include "config/device/operations.h"
#include "config/link/connection_lock.h"
#include "config/link/link_messages.h"
#include "protocol/frame.h"
#include "protocol/outcome.h"
#include "row_name.h"
#include "support/environment_guard.h"
#include "support/loopback.h"
#include "support/recording.h"
#include "support/sample_records.h"
#include "support/simulator.h"
#include "support/temporary_folder.h"

namespace tarvo::device::test {

using link::CannotOpenText;
using link::NoConnectionText;
using link::TimeoutText;
using link::WrongAnswerText;
using test_support::RecordingLog;
using test_support::RecordingNotice;
using test_support::RecordingSink;
using Message = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

enum class Transport { kTcp, kSerial };

inline std::string TransportName(const ::testing::TestParamInfo<Transport>& info) {
  return info.param == Transport::kTcp ? "Tcp" : "Serial";
}

// The messages of the frames a port log line list shows as sent.
inline std::vector<Message> SentMessages(const Strings& lines) {
  std::vector<Message> messages;
  for (const auto& line : lines) {
    if (line.rfind("-> ", 0) != 0) {
      continue;
    }
    std::vector<uint8_t> frame;
    for (size_t i = 3; i + 2 <= line.size(); i += 3) {
      frame.push_back(static_cast<uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
    }
    const auto length = protocol::UnstuffFrame(frame, frame.size());
    if (!length || *length < 8) {
      ADD_FAILURE() << "not a frame: " << line;
      continue;
    }
    const size_t count = frame[protocol::kLengthPosition];
    messages.emplace_back(frame.begin() + 5, frame.begin() + 5 + static_cast<std::ptrdiff_t>(count));
  }
  return messages;
}

inline Message Bytes(std::initializer_list<int> values) {
  Message bytes;
  for (int v : values)
    bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

// A preset whose every value differs from the simulator's defaults and fits
// single precision exactly, so a round trip must give the same bits.
inline PresetRecord DistinctPreset() {
  PresetRecord p = test_support::InRangePreset({}, 3);
  p.DigitalOffTime = 600;  // above 255: the high byte must travel too
  p.AnalogOffTime = 513;
  p.AnalogThreshold = 3.25;  // the sample's is converted from dBu, not exact
  return p;
}

inline DeviceRecord DistinctDevice() {
  DeviceRecord d;
  d.FrontSpeed = 5;
  d.Dte1Speed = 0;
  d.Dte2Speed = 2;
  d.Dte3Speed = 4;
  d.FrontResponse = 2;
  d.Dte1Response = 0;
  d.Dte2Response = 1;
  d.Dte3Response = 2;
  d.ActivePreset = 7;
  d.LevelUnit = 1;
  d.Language = 0;
  d.Sensitivity40k = -3.5;
  return d;
}

// Every field the operations touch set to a value no encoder sends.
template <typename Record, size_t N>
Record Sentinel(const std::array<RecordField<Record>, N>& fields) {
  Record record{};
  for (const auto& field : fields) {
    for (size_t i = 0; i < field.count; ++i) {
      field.SetDouble(record, field.kind == FieldKind::kDouble ? 99.5 : 99.0, i);
    }
  }
  return record;
}

class SimulatorTest : public ::testing::Test {
 protected:
  static constexpr const char* kSerialPort = "COM9";

  void SetUp() override {
    environment_.Set("TARVO_PORTS_DIR", ports_dir_);
    // Short waits: the simulator answers at once, so they only bound failures.
    link::LinkTimings timings;
    timings.tcp_frame_wait = std::chrono::milliseconds(250);
    timings.serial_silence = std::chrono::milliseconds(250);
    timings.pause_without_ack = std::chrono::milliseconds(20);
    link_.SetTimings(timings);
  }

  void TearDown() override { servers_.Stop(); }

  // Starts the transport and configures the link for it.
  void Connect(Transport transport, int read_ack = 1) {
    if (transport == Transport::kTcp) {
      ASSERT_TRUE(servers_.ServeTcp());
      link_.Configure("TCP/IP", "127.0.0.1", std::to_string(servers_.TcpPort()), 3, read_ack);
    } else {
      ASSERT_TRUE(servers_.ServeSerial(kSerialPort, ports_dir_));
      link_.Configure(kSerialPort, "", "", 5, read_ack);
    }
  }

  void Fault(sim::FaultKind kind, int command, int value = 0) {
    sim::FaultPlan plan = encoder_.Faults();
    plan.Add(sim::FaultRule{kind, value, command, command});
    encoder_.SetFaults(plan);
  }

  ::tarvo::test_support::TemporaryFolder ports_folder_{"link-ops"};
  std::string ports_dir_ = ports_folder_.path().string();
  ::tarvo::test_support::EnvironmentGuard environment_;
  sim::Encoder encoder_;
  ::tarvo::test_support::SimulatorServers servers_{encoder_};
  RecordingSink sink_;
  RecordingLog log_;
  RecordingNotice notice_;
  link::DeviceLink link_{sink_, &log_};
};

// Round trips over both transports.
class RoundTripTest : public SimulatorTest, public ::testing::WithParamInterface<Transport> {};

enum class Operation { kReadPreset, kWritePreset, kReadDevice, kWriteDevice, kWriteClock, kReadClock };

inline int RunOperation(Operation operation, link::DeviceLink& link, RecordingNotice* notice) {
  PresetRecord preset{};
  preset.PresetNumber = 1;
  DeviceRecord device{};
  DeviceStatus status;
  ClockValues clock;
  switch (operation) {
    case Operation::kReadPreset:
      return ReadPreset(link, preset, notice);
    case Operation::kWritePreset:
      return WritePreset(link, preset, notice);
    case Operation::kReadDevice:
      return ReadDeviceSettings(link, device, status, notice);
    case Operation::kWriteDevice:
      return WriteDeviceSettings(link, device, notice);
    case Operation::kWriteClock:
      return WriteClock(link, clock, notice);
    case Operation::kReadClock:
      return ReadClock(link, clock, notice);
  }
  return 0;
}

// Every simulator fault against every operation, over both transports.
enum class Task {
  kReadPreset,
  kWritePreset,
  kReadDevice,
  kWriteDevice,
  kWriteClock,
  kReadClock,
  kDynamicValues
};

struct TaskInfo {
  const char* name;
  Task task;
  bool asks;               // has requests whose answers are read
  bool one_exchange;       // a single command or request
  uint8_t answer_element;  // the element code of its first answer
};

inline constexpr std::array<TaskInfo, 7> kTasks{{
    {"ReadPreset", Task::kReadPreset, true, false, 0x2D},
    {"WritePreset", Task::kWritePreset, false, false, 0},
    {"ReadDevice", Task::kReadDevice, true, false, 0x2D},
    {"WriteDevice", Task::kWriteDevice, false, false, 0},
    {"WriteClock", Task::kWriteClock, false, true, 0},
    {"ReadClock", Task::kReadClock, true, true, 0x0D},
    {"DynamicValues", Task::kDynamicValues, true, true, 0x2D},
}};

struct FaultInfo {
  const char* name;
  sim::FaultKind kind;
  int value;
};

inline constexpr std::array<FaultInfo, 9> kFaults{{
    {"NoAck", sim::FaultKind::kNoAck, 0},
    {"NoAnswer", sim::FaultKind::kNoAnswer, 0},
    {"WrongElement", sim::FaultKind::kWrongElement, sim::kWrongElementPlusOne},
    {"BadCrc", sim::FaultKind::kBadCrc, 0},
    {"Garbage", sim::FaultKind::kGarbage, 12},
    {"Nak", sim::FaultKind::kNak, 9},
    {"Split", sim::FaultKind::kSplit, 2},
    {"Coalesce", sim::FaultKind::kCoalesce, 0},
    {"CloseAfter", sim::FaultKind::kCloseAfter, 2},
}};

using FaultMatrixParam = std::tuple<Transport, size_t, size_t>;

class FaultMatrixTest : public SimulatorTest, public ::testing::WithParamInterface<FaultMatrixParam> {};

inline std::string FaultMatrixName(const ::testing::TestParamInfo<FaultMatrixParam>& info) {
  const auto [transport, fault_index, task_index] = info.param;
  return std::string(transport == Transport::kTcp ? "Tcp" : "Serial") + kFaults[fault_index].name +
         kTasks[task_index].name;
}

// Exchanges, acknowledgements and the port log.
class ExchangeTest : public SimulatorTest, public ::testing::WithParamInterface<Transport> {};

// Cancelling: the user stops an operation from its notice.
// A notice that asks for the cancel as exchange `cancel_at` is announced (0:
// when the operation shows its line), and keeps the last step it was told.
class CancellingNotice : public ProgressNotice {
 public:
  explicit CancellingNotice(int cancel_at) : cancel_at_(cancel_at) {}
  void Show(NoticeText) override {
    if (cancel_at_ == 0) {
      source_.request_stop();
    }
  }
  void Step(int done, int total) override {
    last_step_ = done;
    total_ = total;
    if (done == cancel_at_) {
      source_.request_stop();
    }
  }
  void Hide() override {}
  std::stop_token CancelToken() const override { return source_.get_token(); }

  void Cancel() { source_.request_stop(); }
  RunOutcome Outcome(int result) const {
    return MakeRunOutcome(result, source_.stop_requested(), last_step_, total_);
  }

 private:
  int cancel_at_;
  std::stop_source source_;
  int last_step_ = 0;
  int total_ = 0;
};

struct CancelRow {
  std::string name;
  Operation operation;
  Transport transport;
  int read_ack;
  int completed;  // exchanges done before the cancel; it comes as the next one is announced
  int total;      // 0: an operation without a table, cancelled as it shows its line
};
inline void PrintTo(const CancelRow& row, std::ostream* out) {
  *out << row.name;
}

class CancelTest : public SimulatorTest, public ::testing::WithParamInterface<CancelRow> {};

// Against an encoder that has gone silent the waits of one exchange would
// last half a minute here; a cancel ends the one under way at once.
class SilentEncoderCancelTest : public SimulatorTest, public ::testing::WithParamInterface<Transport> {};

}  // namespace tarvo::device::test
