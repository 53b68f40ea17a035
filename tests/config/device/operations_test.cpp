// The encoder operations end to end: a DeviceLink over TCP loopback, the
// in-process encoder simulator on the other side. The same cases over a
// pseudo-terminal, and those of the serial line alone, are in
// operations_serial_posix_test.cpp.
#include "config/device/operations.h"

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
#include "config/device/operations_test_support.h"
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

namespace tarvo::device {
namespace {

using namespace test;  // NOLINT(google-build-using-namespace): the shared fixture and tables

// ---------------------------------------------------------------------------
// Round trips over both transports.

TEST_P(RoundTripTest, PresetWrittenAndReadBackUnchanged) {
  Connect(GetParam());
  const PresetRecord written = DistinctPreset();
  // A value the encoder already holds would pass without being sent.
  for (const PresetStep& step : kPresetSteps) {
    ASSERT_NE(step.field->GetDouble(written), step.field->GetDouble(encoder_.State().presets[2]))
        << step.field->name;
  }
  ASSERT_EQ(WritePreset(link_, written, &notice_), 0);
  EXPECT_EQ(encoder_.State().presets[2], written);
  EXPECT_EQ(encoder_.State().presets[0], sim::EncoderState::Defaults().presets[0]);

  PresetRecord read{};
  read.PresetNumber = 3;
  ASSERT_EQ(ReadPreset(link_, read, &notice_), 0);
  // Also proves the answer positions: SCA gains from 11 although their
  // requests carry a sub, thresholds and times from 12.
  EXPECT_EQ(read, written);
  EXPECT_TRUE(sink_.Warnings().empty());
  EXPECT_FALSE(link_.IsOpen());
  EXPECT_EQ(notice_.Events(), (Strings{"show 116", "hide", "show 115", "hide"}));
}

TEST_P(RoundTripTest, DeviceSettingsWrittenAndReadBackWithTheStatus) {
  Connect(GetParam());
  encoder_.Modify([](sim::EncoderState& s) { s.status = {2, 1, 3, 0}; });
  const DeviceRecord written = DistinctDevice();
  ASSERT_EQ(WriteDeviceSettings(link_, written, &notice_), 0);
  EXPECT_EQ(encoder_.State().device, written);

  DeviceRecord read{};
  read.CorrectionValues[4] = 0.5;  // never sent nor read
  DeviceStatus status;
  ASSERT_EQ(ReadDeviceSettings(link_, read, status, &notice_), 0);
  DeviceRecord expected = written;
  expected.CorrectionValues[4] = 0.5;
  EXPECT_EQ(read, expected);
  EXPECT_EQ(status, (DeviceStatus{2, 1, 3, 0}));
  EXPECT_TRUE(sink_.Warnings().empty());
  EXPECT_EQ(notice_.Events(), (Strings{"show 118", "hide", "show 117", "hide"}));
}

TEST_P(RoundTripTest, ClockSetAndReadBack) {
  Connect(GetParam());
  encoder_.Modify([](sim::EncoderState&) {});
  const ClockValues written{31, 3, 24, 13, 5, 9, 0x23};
  ASSERT_EQ(WriteClock(link_, written, &notice_), 0);
  ClockValues read;
  ASSERT_EQ(ReadClock(link_, read, &notice_), 0);
  EXPECT_EQ(read.Year, 31);
  EXPECT_EQ(read.Month, 3);
  EXPECT_EQ(read.Day, 24);
  EXPECT_EQ(read.Hour, 13);
  EXPECT_EQ(read.Minute, 5);
  EXPECT_NEAR(read.Second, 9, 2);  // the encoder's clock runs on
  EXPECT_EQ(read.OffsetCode, 0x23);
  EXPECT_EQ(notice_.Events(), (Strings{"show 114", "hide", "show 113", "hide"}));
}

TEST_P(RoundTripTest, DynamicValuesOfBothSets) {
  Connect(GetParam());
  ASSERT_EQ(link_.OpenLink(), 0);
  DynamicReadings readings{};
  ASSERT_EQ(ReadDynamicValues(link_, kDynamicFirstSet, readings), 0);
  ASSERT_EQ(ReadDynamicValues(link_, kDynamicSecondSet, readings), 0);
  // The values move with time; each lies in the range the encoder gives it.
  EXPECT_GT(readings[0], 5.0);
  EXPECT_LT(readings[0], 80.0);
  EXPECT_GT(readings[2], 40.0);
  EXPECT_LT(readings[2], 80.0);
  EXPECT_NEAR(readings[3], 6.75, 1.0);
  EXPECT_TRUE(link_.IsOpen());
  EXPECT_TRUE(sink_.Warnings().empty());
}

INSTANTIATE_TEST_SUITE_P(Transports, RoundTripTest, ::testing::Values(Transport::kTcp), TransportName);

// ---------------------------------------------------------------------------
// The first message of each operation, byte for byte.

struct FirstMessageRow {
  std::string name;
  std::function<int(link::DeviceLink&)> run;
  size_t index;  // which sent message
  Message expected;
};
void PrintTo(const FirstMessageRow& row, std::ostream* out) {
  *out << row.name;
}

class FirstMessageTest : public SimulatorTest, public ::testing::WithParamInterface<FirstMessageRow> {};

TEST_P(FirstMessageTest, SendsTheMessage) {
  Connect(Transport::kTcp);
  protocol::ResetSequenceCounter(0x41);
  ASSERT_EQ(GetParam().run(link_), 0);
  const auto sent = SentMessages(log_.Lines());
  ASSERT_GT(sent.size(), GetParam().index);
  EXPECT_EQ(sent[GetParam().index], GetParam().expected);
  // The header: address 0, the sequence counter, the length.
  const auto first = log_.Lines().front();
  EXPECT_EQ(first.substr(0, 15), "-> FE 00 00 41 ");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FirstMessageTest,
    ::testing::Values(FirstMessageRow{"read preset 5",
                                      [](link::DeviceLink& l) {
                                        PresetRecord p{};
                                        p.PresetNumber = 5;
                                        return ReadPreset(l, p, nullptr);
                                      },
                                      0, Bytes({0x2D, 0x04, 0x4D, 0x49, 0x70, 0x05})},
                      FirstMessageRow{"write input source 2 of preset 1",
                                      [](link::DeviceLink& l) {
                                        PresetRecord p{};
                                        p.PresetNumber = 1;
                                        p.InputSource = 2;
                                        return WritePreset(l, p, nullptr);
                                      },
                                      0, Bytes({0x2D, 0x05, 0x4D, 0x49, 0x60, 0x01, 0x02})},
                      FirstMessageRow{
                          "write active preset 0 at step 4",
                          [](link::DeviceLink& l) { return WriteDeviceSettings(l, DeviceRecord{}, nullptr); },
                          3, Bytes({0x2D, 0x04, 0x4D, 0x49, 0x03, 0x01})},
                      FirstMessageRow{"write front speed 9600 as code 8 for port 4",
                                      [](link::DeviceLink& l) {
                                        DeviceRecord d{};
                                        d.FrontSpeed = 3;
                                        return WriteDeviceSettings(l, d, nullptr);
                                      },
                                      8, Bytes({0x3C, 0x04, 0x08})},
                      FirstMessageRow{"read device sensitivity in the short form",
                                      [](link::DeviceLink& l) {
                                        DeviceRecord d{};
                                        DeviceStatus s;
                                        return ReadDeviceSettings(l, d, s, nullptr);
                                      },
                                      0, Bytes({0x2D, 0x03, 0x4D, 0x49, 0x11})},
                      FirstMessageRow{"write clock 24 march 2031 13 05 09",
                                      [](link::DeviceLink& l) {
                                        return WriteClock(l, ClockValues{31, 3, 24, 13, 5, 9, 0}, nullptr);
                                      },
                                      0, Bytes({0x0D, 0x1F, 0x03, 0x18, 0x0D, 0x05, 0x09, 0x00, 0x00})},
                      FirstMessageRow{"write clock with offset minus 1 30",
                                      [](link::DeviceLink& l) {
                                        return WriteClock(l, ClockValues{31, 3, 24, 13, 5, 9, 0x23}, nullptr);
                                      },
                                      0, Bytes({0x0D, 0x1F, 0x03, 0x18, 0x0D, 0x05, 0x09, 0x00, 0x23})},
                      FirstMessageRow{"read clock",
                                      [](link::DeviceLink& l) {
                                        ClockValues c;
                                        return ReadClock(l, c, nullptr);
                                      },
                                      0, Bytes({0x17, 0x01, 0x0D})}),
    tarvo::test_support::RowName{});

TEST_F(SimulatorTest, PresetRequestsGoOutInTheEncodersOrder) {
  Connect(Transport::kTcp);
  PresetRecord p{};
  p.PresetNumber = 2;
  ASSERT_EQ(ReadPreset(link_, p, nullptr), 0);
  // (identifier, sub) of the 28 requests; -1 for none.
  const std::vector<std::pair<int, int>> expected = {
      {0x70, -1}, {0x40, -1}, {0x41, -1}, {0x71, -1}, {0x42, 0},  {0x42, 1},  {0x43, -1},
      {0x72, -1}, {0x73, -1}, {0x44, -1}, {0x45, -1}, {0x74, -1}, {0x46, -1}, {0x75, -1},
      {0x47, -1}, {0xBA, -1}, {0x78, -1}, {0x76, -1}, {0x77, -1}, {0x48, -1}, {0x49, -1},
      {0xD5, -1}, {0xD1, 0},  {0xD1, 1},  {0xD3, 0},  {0xD1, 2},  {0xD1, 3},  {0xD3, 1}};
  std::vector<std::pair<int, int>> sent;
  for (const auto& m : SentMessages(log_.Lines())) {
    ASSERT_GE(m.size(), 6u);
    EXPECT_EQ(m[5], 0x02);  // the preset byte
    sent.emplace_back(m[4], m.size() == 7 ? m[6] : -1);
  }
  EXPECT_EQ(sent, expected);
}

TEST_F(SimulatorTest, DeviceReadAsksForTheStatusInTheEncodersOrder) {
  Connect(Transport::kTcp);
  DeviceRecord d{};
  DeviceStatus s;
  ASSERT_EQ(ReadDeviceSettings(link_, d, s, nullptr), 0);
  const auto sent = SentMessages(log_.Lines());
  ASSERT_EQ(sent.size(), 16u);
  const std::vector<Message> expected_tail = {Bytes({0x17, 0x02, 0x3C, 0x03}),
                                              Bytes({0x2D, 0x07, 0x4D, 0x49, 0x02, 0x00, 0x00, 0x7F, 0x24}),
                                              Bytes({0x2D, 0x07, 0x4D, 0x49, 0x02, 0x00, 0x00, 0x7F, 0x40}),
                                              Bytes({0x2D, 0x07, 0x4D, 0x49, 0x02, 0x00, 0x00, 0x7F, 0x44}),
                                              Bytes({0x2D, 0x07, 0x4D, 0x49, 0x02, 0x00, 0x00, 0x7F, 0x3C})};
  EXPECT_EQ(std::vector<Message>(sent.begin() + 11, sent.end()), expected_tail);
  EXPECT_EQ(sent[4], Bytes({0x17, 0x02, 0x3B, 0x04}));
}

// ---------------------------------------------------------------------------
// Failures: one warning each, with the system's own words.

struct FailureRow {
  std::string name;
  Operation operation;
  sim::FaultKind fault;
  int command;  // the simulator's command number the fault hits
  int value;
  int result;
  Strings warnings;
};
void PrintTo(const FailureRow& row, std::ostream* out) {
  *out << row.name;
}

class FailureTest : public SimulatorTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(FailureTest, ShowsOneWarningAndClosesTheLink) {
  const FailureRow& row = GetParam();
  Connect(Transport::kTcp);
  Fault(row.fault, row.command, row.value);
  EXPECT_EQ(RunOperation(row.operation, link_, &notice_), row.result);
  EXPECT_EQ(sink_.Warnings(), row.warnings);
  EXPECT_FALSE(link_.IsOpen());
  // The notice went away whatever happened.
  ASSERT_EQ(notice_.Events().size(), 2u);
  EXPECT_EQ(notice_.Events().back(), "hide");
}

using sim::FaultKind;
INSTANTIATE_TEST_SUITE_P(
    Rows, FailureTest,
    ::testing::Values(
        FailureRow{"read preset answer missing",
                   Operation::kReadPreset,
                   FaultKind::kNoAnswer,
                   1,
                   0,
                   -1,
                   {TimeoutText()}},
        // The answer is taken for the acknowledgement; then nothing comes.
        FailureRow{"read preset acknowledgement missing",
                   Operation::kReadPreset,
                   FaultKind::kNoAck,
                   3,
                   0,
                   -1,
                   {TimeoutText()}},
        FailureRow{"read preset wrong element",
                   Operation::kReadPreset,
                   FaultKind::kWrongElement,
                   2,
                   sim::kWrongElementPlusOne,
                   -1,
                   {WrongAnswerText(0x2E, 0x2D)}},
        FailureRow{"damaged answer",
                   Operation::kReadPreset,
                   FaultKind::kBadCrc,
                   5,
                   0,
                   -1,
                   {link::DamagedAnswerText()}},
        FailureRow{"damaged acknowledgement",
                   Operation::kWriteDevice,
                   FaultKind::kBadCrc,
                   4,
                   0,
                   -1,
                   {link::DamagedAnswerText()}},
        FailureRow{
            "garbage before replies dropped", Operation::kReadPreset, FaultKind::kGarbage, 7, 20, 0, {}},
        FailureRow{"replies split in pieces", Operation::kReadPreset, FaultKind::kSplit, 4, 2, 0, {}},
        FailureRow{"replies coalesced", Operation::kReadDevice, FaultKind::kCoalesce, 3, 0, 0, {}},
        FailureRow{"negative acknowledgement of a command",
                   Operation::kWritePreset,
                   FaultKind::kNak,
                   5,
                   9,
                   -1,
                   {link::RefusedText(9)}},
        FailureRow{"negative acknowledgement of a request",
                   Operation::kReadDevice,
                   FaultKind::kNak,
                   2,
                   5,
                   -1,
                   {link::RefusedText(5)}},
        FailureRow{"write preset last acknowledgement missing",
                   Operation::kWritePreset,
                   FaultKind::kNoAck,
                   28,
                   0,
                   -1,
                   {TimeoutText()}},
        FailureRow{"port speed answered as port mode",
                   Operation::kReadDevice,
                   FaultKind::kWrongElement,
                   9,
                   0x3B,
                   -1,
                   {WrongAnswerText(0x3B, 0x3C)}},
        FailureRow{"memory answer missing",
                   Operation::kReadDevice,
                   FaultKind::kNoAnswer,
                   16,
                   0,
                   -1,
                   {TimeoutText()}},
        FailureRow{"write device acknowledgement missing",
                   Operation::kWriteDevice,
                   FaultKind::kNoAck,
                   12,
                   0,
                   -1,
                   {TimeoutText()}},
        FailureRow{"write clock acknowledgement missing",
                   Operation::kWriteClock,
                   FaultKind::kNoAck,
                   1,
                   0,
                   -1,
                   {TimeoutText()}},
        FailureRow{"read clock answer missing",
                   Operation::kReadClock,
                   FaultKind::kNoAnswer,
                   1,
                   0,
                   -1,
                   {TimeoutText()}},
        FailureRow{"read clock answer with another element",
                   Operation::kReadClock,
                   FaultKind::kWrongElement,
                   1,
                   0x2D,
                   -1,
                   {WrongAnswerText(0x2D, 0x0D)}},
        FailureRow{"encoder hangs up after five frames",
                   Operation::kReadPreset,
                   FaultKind::kCloseAfter,
                   1,
                   5,
                   -1,
                   {TimeoutText()}}),
    tarvo::test_support::RowName{});

// ---------------------------------------------------------------------------
// Every simulator fault against every operation, over both transports: each
// either succeeds or ends with exactly one warning and a closed link.

// What the link keeps of a fault that failed the task.
tarvo::Fault ExpectedFault(sim::FaultKind kind) {
  switch (kind) {
    case sim::FaultKind::kWrongElement:
      return tarvo::Fault::kWrongAnswer;
    case sim::FaultKind::kBadCrc:
      return tarvo::Fault::kDamagedAnswer;
    case sim::FaultKind::kNak:
      return tarvo::Fault::kRefused;
    default:
      return tarvo::Fault::kNoAnswer;
  }
}

// The one warning a fault on every command must give (none: success).
Strings ExpectedWarnings(const FaultInfo& fault, const TaskInfo& task) {
  switch (fault.kind) {
    case sim::FaultKind::kNoAck:
      return {TimeoutText()};
    case sim::FaultKind::kNoAnswer:
      return task.asks ? Strings{TimeoutText()} : Strings{};
    case sim::FaultKind::kWrongElement:
      // An acknowledgement is any sound frame; only answers are checked.
      return task.asks ? Strings{WrongAnswerText(task.answer_element + 1, task.answer_element)} : Strings{};
    case sim::FaultKind::kBadCrc:
      return {link::DamagedAnswerText()};
    case sim::FaultKind::kNak:
      return {link::RefusedText(fault.value)};
    case sim::FaultKind::kCloseAfter:
      // Two frames are answered: a single exchange is done by then.
      return task.one_exchange ? Strings{} : Strings{TimeoutText()};
    case sim::FaultKind::kGarbage:
    case sim::FaultKind::kSplit:
    case sim::FaultKind::kCoalesce:
      return {};
  }
  return {};
}

TEST_P(FaultMatrixTest, SucceedsOrShowsOneWarningAndCloses) {
  const auto [transport, fault_index, task_index] = GetParam();
  const FaultInfo& fault = kFaults[fault_index];
  const TaskInfo& task = kTasks[task_index];
  link::LinkTimings timings;
  // Short waits keep the cells that time out quick. A split answer comes in
  // two-byte pieces 5 ms apart, which for a long frame comes near the short
  // wait: it keeps the device's own waits, so that a loaded machine does not
  // time it out.
  if (fault.kind != sim::FaultKind::kSplit) {
    timings.tcp_frame_wait = std::chrono::milliseconds(100);
    timings.serial_silence = std::chrono::milliseconds(100);
  }
  timings.pause_without_ack = std::chrono::milliseconds(5);
  link_.SetTimings(timings);
  Connect(transport, 1);
  encoder_.SetFaults(sim::FaultPlan({sim::FaultRule{fault.kind, fault.value, 1, INT_MAX}}));

  int result = 0;
  if (task.task == Task::kDynamicValues) {
    ASSERT_EQ(link_.OpenLink(), 0);
    DynamicReadings readings{};
    result = ReadDynamicValues(link_, kDynamicFirstSet, readings);
  } else {
    const auto operation = static_cast<Operation>(static_cast<int>(task.task));
    result = RunOperation(operation, link_, &notice_);
  }
  const Strings expected = ExpectedWarnings(fault, task);
  EXPECT_EQ(sink_.Warnings(), expected);
  EXPECT_EQ(result, expected.empty() ? 0 : -1);
  if (!expected.empty()) {
    EXPECT_FALSE(link_.IsOpen());
    // The caller learns the same from the link as the user from the box.
    EXPECT_EQ(link_.Failure(), Outcome(ExpectedFault(fault.kind), expected.front()));
  } else {
    EXPECT_TRUE(link_.Failure().Ok());
  }
}

INSTANTIATE_TEST_SUITE_P(Everything, FaultMatrixTest,
                         ::testing::Combine(::testing::Values(Transport::kTcp),
                                            ::testing::Range<size_t>(0, kFaults.size()),
                                            ::testing::Range<size_t>(0, kTasks.size())),
                         FaultMatrixName);

// ---------------------------------------------------------------------------
// The partial-read rule.

struct PartialRow {
  std::string name;
  bool device;  // false: ReadPreset
  int step;     // 1-based step that fails
  FaultKind fault;
  int value;
  double error_value;
  std::string warning;
};
void PrintTo(const PartialRow& row, std::ostream* out) {
  *out << row.name;
}

class PartialReadTest : public SimulatorTest, public ::testing::WithParamInterface<PartialRow> {};

TEST_P(PartialReadTest, EarlierFieldsNewFailedFieldErrorLaterFieldsUnchanged) {
  const PartialRow& row = GetParam();
  Connect(Transport::kTcp);
  Fault(row.fault, row.step, row.value);
  const auto state = encoder_.State();
  const size_t failed = static_cast<size_t>(row.step - 1);

  if (!row.device) {
    PresetRecord preset = Sentinel(kPresetFields);
    preset.PresetNumber = 4;
    const PresetRecord& encoder = state.presets[3];
    EXPECT_EQ(ReadPreset(link_, preset, nullptr), -1);
    for (size_t i = 0; i < kPresetSteps.size(); ++i) {
      const PresetField& field = *kPresetSteps[i].field;
      const double expected = i < failed    ? field.GetDouble(encoder)
                              : i == failed ? row.error_value
                                            : (field.kind == FieldKind::kDouble ? 99.5 : 99.0);
      EXPECT_EQ(field.GetDouble(preset), expected) << field.name;
    }
  } else {
    DeviceRecord device = Sentinel(kDeviceFields);
    DeviceStatus status{99, 99, 99, 99};
    EXPECT_EQ(ReadDeviceSettings(link_, device, status, nullptr), -1);
    for (size_t i = 0; i < kDeviceSteps.size(); ++i) {
      const DeviceField& field = *kDeviceSteps[i].field;
      const double expected = i < failed    ? field.GetDouble(state.device)
                              : i == failed ? row.error_value
                                            : (field.kind == FieldKind::kDouble ? 99.5 : 99.0);
      EXPECT_EQ(field.GetDouble(device), expected) << field.name;
    }
    for (size_t j = 0; j < kStatusSteps.size(); ++j) {
      const size_t i = kDeviceSteps.size() + j;
      const auto member = kStatusSteps[j].field;
      const int expected = i < failed    ? state.status.*member
                           : i == failed ? static_cast<int>(row.error_value)
                                         : 99;
      EXPECT_EQ(status.*member, expected) << kStatusSteps[j].name;
    }
  }
  EXPECT_EQ(sink_.Warnings(), Strings{row.warning});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PartialReadTest,
    ::testing::Values(
        PartialRow{"byte field first", false, 1, FaultKind::kNoAnswer, 0, -1.0, TimeoutText()},
        PartialRow{"float field", false, 2, FaultKind::kWrongElement, 0x18, -1.0,
                   WrongAnswerText(0x18, 0x2D)},
        PartialRow{"word field", false, 23, FaultKind::kNoAnswer, 0, -1.0, TimeoutText()},
        PartialRow{"last float with sub", false, 28, FaultKind::kNoAnswer, 0, -1.0, TimeoutText()},
        PartialRow{"active preset", true, 4, FaultKind::kNoAnswer, 0, -2.0, TimeoutText()},
        PartialRow{"port speed", true, 9, FaultKind::kWrongElement, 0x3B, -6.0, WrongAnswerText(0x3B, 0x3C)},
        PartialRow{"sensitivity", true, 1, FaultKind::kNoAnswer, 0, -1.0, TimeoutText()},
        PartialRow{"status value", true, 14, FaultKind::kNoAnswer, 0, -1.0, TimeoutText()},
        PartialRow{"damaged float answer", false, 12, FaultKind::kBadCrc, 0, -1.0, link::DamagedAnswerText()},
        PartialRow{"damaged status answer", true, 15, FaultKind::kBadCrc, 0, -1.0,
                   link::DamagedAnswerText()}),
    tarvo::test_support::RowName{});

TEST_F(SimulatorTest, RefusedConnectionGivesTheConnectionThenTheTimeoutMessage) {
  const int port = test_support::ClosedLoopbackPort();

  link_.Configure("TCP/IP", "127.0.0.1", std::to_string(port), 3, 0);
  protocol::ResetSequenceCounter(41);
  EXPECT_EQ(ReadPreset(link_, *std::make_unique<PresetRecord>(), &notice_), -1);
  EXPECT_EQ(sink_.Warnings(), (Strings{NoConnectionText("127.0.0.1", "127.0.0.1", port), TimeoutText()}));
  // The refusal is what failed; the time-out after it is its consequence.
  EXPECT_EQ(link_.Failure(),
            Outcome(tarvo::Fault::kNoConnection, NoConnectionText("127.0.0.1", "127.0.0.1", port)));
  EXPECT_EQ(notice_.Events(), (Strings{"show 115", "hide"}));
  // The first exchange still built its frame and logged it; the wait for
  // the acknowledgement logged its empty line.
  EXPECT_EQ(log_.Marks(), (Strings{"-> ", "<- "}));
  EXPECT_EQ(log_.Lines().back(), "<- ");
  EXPECT_EQ(protocol::TakeSequenceNumber(), 42);
}

TEST_F(SimulatorTest, AConnectionKeptByAnotherIsSaidOnceAndIsTheFailure) {
  Connect(Transport::kTcp);
  const std::string port = std::to_string(servers_.TcpPort());
  const link::ConnectionLock held(link::LockFolder(), link::TcpLockName("127.0.0.1", port),
                                  std::chrono::milliseconds(0));
  ASSERT_EQ(held.outcome(), link::LockOutcome::kHeld);
  link::LinkTimings timings;
  timings.lock_wait = std::chrono::milliseconds(0);
  link_.SetTimings(timings);
  EXPECT_EQ(ReadPreset(link_, *std::make_unique<PresetRecord>(), &notice_), -1);
  ASSERT_EQ(sink_.Warnings().size(), 1u);
  EXPECT_EQ(sink_.Warnings()[0].rfind("'127.0.0.1:" + port + "' belegt von ", 0), 0u) << sink_.Warnings()[0];
  EXPECT_EQ(link_.Failure(), Outcome(tarvo::Fault::kBusy, sink_.Warnings()[0]));
  EXPECT_TRUE(link_.LockRefused());
  EXPECT_EQ(encoder_.CommandCount(), 0);
}

// ---------------------------------------------------------------------------
// Exchanges, acknowledgements and the port log.

TEST_P(ExchangeTest, ExchangeOnALinkClosedByAFailureFailsAsATimeout) {
  Connect(GetParam(), 1);
  Fault(FaultKind::kNoAnswer, 2);
  PresetRecord preset{};
  preset.PresetNumber = 1;  // preset 0 is refused by the encoder
  ASSERT_EQ(ReadPreset(link_, preset, nullptr), -1);
  const size_t lines = log_.Lines().size();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(link_.SendCommand("17,01,0d"), -1);
  EXPECT_EQ(link_.ReadAnswerByte(0x2D), -1);
  EXPECT_EQ(link_.AnswerError(), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(sink_.Warnings(), (Strings{TimeoutText(), TimeoutText(), TimeoutText()}));
  EXPECT_EQ(log_.Lines().size(), lines);
}

TEST_P(ExchangeTest, DynamicValuesWithoutAnswerReportTheTimeoutAndKeepTheReadings) {
  Connect(GetParam());
  Fault(FaultKind::kNoAnswer, 2);
  ASSERT_EQ(link_.OpenLink(), 0);
  DynamicReadings readings{};
  ASSERT_EQ(ReadDynamicValues(link_, kDynamicFirstSet, readings), 0);
  DynamicReadings kept = readings;
  kept[2] = 123.0;
  DynamicReadings after = kept;
  EXPECT_EQ(ReadDynamicValues(link_, kDynamicSecondSet, after), -1);
  EXPECT_EQ(after, kept);
  EXPECT_EQ(sink_.Warnings(), Strings{TimeoutText()});
  EXPECT_FALSE(link_.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Transports, ExchangeTest, ::testing::Values(Transport::kTcp), TransportName);

TEST_F(SimulatorTest, TcpWaitsForAFrameEvenWithoutReadAck) {
  Connect(Transport::kTcp, 0);
  encoder_.SetAcknowledge(false);
  ASSERT_EQ(link_.OpenLink(), 0);
  EXPECT_EQ(link_.SendCommand("2d,04,4d,49,12,01"), -1);
  EXPECT_EQ(sink_.Warnings(), Strings{TimeoutText()});
  EXPECT_EQ(log_.Lines().back(), "<- ");
  EXPECT_EQ(log_.Marks(), (Strings{"-> ", "<- "}));
}

TEST_F(SimulatorTest, AnswerForAnotherIdentifierWithTheRightElementIsAccepted) {
  Connect(Transport::kTcp);
  ASSERT_EQ(link_.OpenLink(), 0);
  link_.SetShortForm(true);
  ASSERT_EQ(link_.SendCommand("2d,03,4d,49,15"), 0);  // the language ...
  EXPECT_EQ(link_.ReadAnswerByte(0x2D), 1);           // ... answers like any 0x2D
  EXPECT_EQ(link_.AnswerError(), 0);
}

// ---------------------------------------------------------------------------
// Cancelling: the user stops an operation from its notice.

// The encoder got whole exchanges and no more, nobody is told of a failure
// that was none, and the caller can tell how far it got.
TEST_P(CancelTest, StopsBeforeTheNextExchangeSilentlyKeepingWhatWasDone) {
  const CancelRow& row = GetParam();
  Connect(row.transport, row.read_ack);
  const auto before = encoder_.State();
  CancellingNotice notice(row.total == 0 ? 0 : row.completed + 1);
  const auto done = static_cast<size_t>(row.completed);
  // A field of step `i` as it must be afterwards: the encoder's value for the
  // exchanges done, the value it had before for the others.
  const auto expected = [done](size_t i, double now, double earlier) { return i < done ? now : earlier; };

  int result = 0;
  switch (row.operation) {
    case Operation::kReadPreset: {
      PresetRecord preset = Sentinel(kPresetFields);
      preset.PresetNumber = 4;
      result = ReadPreset(link_, preset, &notice);
      for (size_t i = 0; i < kPresetSteps.size(); ++i) {
        const PresetField& field = *kPresetSteps[i].field;
        EXPECT_EQ(field.GetDouble(preset), expected(i, field.GetDouble(before.presets[3]),
                                                    field.kind == FieldKind::kDouble ? 99.5 : 99.0))
            << field.name;
      }
      break;
    }
    case Operation::kWritePreset: {
      const PresetRecord written = DistinctPreset();
      result = WritePreset(link_, written, &notice);
      const PresetRecord encoder = encoder_.State().presets[2];
      for (size_t i = 0; i < kPresetSteps.size(); ++i) {
        const PresetField& field = *kPresetSteps[i].field;
        EXPECT_EQ(field.GetDouble(encoder),
                  expected(i, field.GetDouble(written), field.GetDouble(before.presets[2])))
            << field.name;
      }
      break;
    }
    case Operation::kReadDevice: {
      DeviceRecord device = Sentinel(kDeviceFields);
      DeviceStatus status{99, 99, 99, 99};
      result = ReadDeviceSettings(link_, device, status, &notice);
      for (size_t i = 0; i < kDeviceSteps.size(); ++i) {
        const DeviceField& field = *kDeviceSteps[i].field;
        EXPECT_EQ(field.GetDouble(device),
                  expected(i, field.GetDouble(before.device), field.kind == FieldKind::kDouble ? 99.5 : 99.0))
            << field.name;
      }
      for (size_t j = 0; j < kStatusSteps.size(); ++j) {
        const auto member = kStatusSteps[j].field;
        EXPECT_EQ(status.*member, expected(kDeviceSteps.size() + j, before.status.*member, 99))
            << kStatusSteps[j].name;
      }
      break;
    }
    case Operation::kWriteDevice: {
      const DeviceRecord written = DistinctDevice();
      result = WriteDeviceSettings(link_, written, &notice);
      const DeviceRecord encoder = encoder_.State().device;
      for (size_t i = 0; i < kDeviceSteps.size(); ++i) {
        const DeviceField& field = *kDeviceSteps[i].field;
        EXPECT_EQ(field.GetDouble(encoder),
                  expected(i, field.GetDouble(written), field.GetDouble(before.device)))
            << field.name;
      }
      break;
    }
    case Operation::kWriteClock:
    case Operation::kReadClock: {
      ClockValues clock{1, 2, 3, 4, 5, 6, 7};
      result = row.operation == Operation::kWriteClock ? WriteClock(link_, clock, &notice)
                                                       : ReadClock(link_, clock, &notice);
      EXPECT_EQ(clock, (ClockValues{1, 2, 3, 4, 5, 6, 7}));
      break;
    }
  }

  EXPECT_EQ(result, -1);
  EXPECT_EQ(sink_.Warnings(), Strings{});
  EXPECT_FALSE(link_.IsOpen());
  EXPECT_TRUE(link_.Cancelled());
  EXPECT_EQ(link_.Failure(), Outcome(tarvo::Fault::kCancelled, {}));
  // Whole frames only: the encoder counts every frame it gets, a torn one
  // too, and every frame logged as sent parses.
  EXPECT_EQ(encoder_.CommandCount(), row.completed);
  EXPECT_EQ(SentMessages(log_.Lines()).size(), done);
  const RunOutcome outcome = notice.Outcome(result);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.completed, row.completed);
  EXPECT_EQ(outcome.total, row.total);
}

INSTANTIATE_TEST_SUITE_P(Rows, CancelTest,
                         ::testing::Values(CancelRow{"read preset before its first exchange",
                                                     Operation::kReadPreset, Transport::kTcp, 1, 0, 28},
                                           CancelRow{"read preset before its last exchange",
                                                     Operation::kReadPreset, Transport::kTcp, 1, 27, 28},
                                           CancelRow{"read device among the status requests",
                                                     Operation::kReadDevice, Transport::kTcp, 1, 13, 16},
                                           CancelRow{"write device before its last command",
                                                     Operation::kWriteDevice, Transport::kTcp, 1, 11, 12},
                                           CancelRow{"write clock as it shows", Operation::kWriteClock,
                                                     Transport::kTcp, 1, 0, 0}),
                         tarvo::test_support::RowName{});

TEST_F(SimulatorTest, CancelAfterTheLastExchangeLeavesASuccess) {
  Connect(Transport::kTcp);
  CancellingNotice notice(-1);
  PresetRecord preset{};
  preset.PresetNumber = 2;
  ASSERT_EQ(ReadPreset(link_, preset, &notice), 0);
  notice.Cancel();
  const RunOutcome outcome = notice.Outcome(0);
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_EQ(outcome.completed, 28);
  EXPECT_EQ(outcome.total, 28);
}

// A failure the user did not ask for still counts the exchanges before it.
TEST_F(SimulatorTest, FailureCountsTheExchangesBeforeIt) {
  Connect(Transport::kTcp);
  Fault(FaultKind::kNak, 5, 9);
  CancellingNotice notice(-1);
  EXPECT_EQ(WriteDeviceSettings(link_, DistinctDevice(), &notice), -1);
  const RunOutcome outcome = notice.Outcome(-1);
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_EQ(outcome.completed, 4);
  EXPECT_EQ(outcome.total, 12);
  EXPECT_FALSE(link_.Cancelled());
}

TEST_P(SilentEncoderCancelTest, CancelEndsTheWaitWithinASecond) {
  link::LinkTimings timings;
  timings.tcp_frame_wait = std::chrono::seconds(30);
  timings.serial_silence = std::chrono::seconds(30);
  link_.SetTimings(timings);
  Connect(GetParam(), 1);
  Fault(FaultKind::kNoAck, 3);
  Fault(FaultKind::kNoAnswer, 3);
  CancellingNotice notice(-1);
  using Clock = std::chrono::steady_clock;
  Clock::time_point cancelled_at{};
  // Cancels once the encoder has the third request, that is while the link
  // waits for an acknowledgement that never comes.
  std::thread user([&] {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (encoder_.CommandCount() < 3 && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    cancelled_at = Clock::now();
    notice.Cancel();
  });
  PresetRecord preset = Sentinel(kPresetFields);
  preset.PresetNumber = 1;
  const int result = ReadPreset(link_, preset, &notice);
  const auto ended_at = Clock::now();
  user.join();

  EXPECT_EQ(result, -1);
  EXPECT_LT(ended_at - cancelled_at, std::chrono::seconds(1));
  EXPECT_EQ(sink_.Warnings(), Strings{});
  EXPECT_EQ(encoder_.CommandCount(), 3);
  EXPECT_FALSE(link_.IsOpen());
  const PresetRecord encoder = encoder_.State().presets[0];
  EXPECT_EQ(preset.InputSource, encoder.InputSource);
  EXPECT_EQ(preset.InputLevel, encoder.InputLevel);
  EXPECT_EQ(preset.AesSensitivity, 99.5) << "the field whose answer never came keeps its value";
  const RunOutcome outcome = notice.Outcome(result);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.completed, 2);
}

INSTANTIATE_TEST_SUITE_P(Transports, SilentEncoderCancelTest, ::testing::Values(Transport::kTcp),
                         TransportName);

}  // namespace
}  // namespace tarvo::device
