// The encoder operations over the serial line. Linux only: the simulator's
// serial port is a pseudo-terminal.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/device/operations.h"
#include "config/device/operations_test_support.h"
#include "config/link/link_messages.h"
#include "row_name.h"
#include "support/recording.h"

namespace tarvo::device {
namespace {

using namespace test;  // NOLINT(google-build-using-namespace): the shared fixture and tables

// The cases of RoundTripTest are in operations_test.cpp. This adds the serial transport as a
// further parameter, so both sources have to be linked into one test program.
INSTANTIATE_TEST_SUITE_P(Transports, RoundTripTest, ::testing::Values(Transport::kSerial), TransportName);

// Range leaves out its end, so each index stays inside its table, and Combine pairs every fault
// with every task.
INSTANTIATE_TEST_SUITE_P(Everything, FaultMatrixTest,
                         ::testing::Combine(::testing::Values(Transport::kSerial),
                                            ::testing::Range<size_t>(0, kFaults.size()),
                                            ::testing::Range<size_t>(0, kTasks.size())),
                         FaultMatrixName);

// ---------------------------------------------------------------------------
// Opening.

struct OpenRow {
  std::string name;
  std::string port_name;
  // The rows with 6 and -1 name COM9, which exists, so the speed is what makes the open fail.
  int speed_index;
};
void PrintTo(const OpenRow& row, std::ostream* out) {
  *out << row.name;
}

class OpenFailureTest : public SimulatorTest, public ::testing::WithParamInterface<OpenRow> {};

TEST_P(OpenFailureTest, ReadsAndDeviceWritesNameThePortPresetAndClockWritesStaySilent) {
  Connect(Transport::kSerial);  // COM9 exists; the rows name others or a bad speed
  link_.Configure(GetParam().port_name, "127.0.0.1", "1", GetParam().speed_index, 1);
  const std::string message = CannotOpenText(GetParam().port_name);
  // An empty list means that the operation fails without telling the user. The result is -1 for
  // all six operations, so the warnings are what sets them apart.
  const std::vector<std::pair<Operation, Strings>> expected = {
      {Operation::kReadPreset, {message}}, {Operation::kWritePreset, {}},
      {Operation::kReadDevice, {message}}, {Operation::kWriteDevice, {message}},
      {Operation::kWriteClock, {}},        {Operation::kReadClock, {}}};
  for (const auto& [operation, warnings] : expected) {
    // Each operation gets its own sink, link and notice, so the warnings and events of one cannot
    // show up in the checks of the next.
    RecordingSink sink;
    link::DeviceLink link(sink, &log_);
    link.Configure(GetParam().port_name, "127.0.0.1", "1", GetParam().speed_index, 1);
    RecordingNotice notice;
    EXPECT_EQ(RunOperation(operation, link, &notice), -1);
    EXPECT_EQ(sink.Warnings(), warnings) << static_cast<int>(operation);
    // Also where nothing was shown, the link knows why.
    EXPECT_EQ(link.Failure(), Outcome(tarvo::Fault::kCannotOpen, message)) << static_cast<int>(operation);
    EXPECT_TRUE(notice.Events().empty());
  }
  // The failure comes before a frame is built: nothing is logged and the encoder counts no
  // command. A refused TCP connection differs, as it still logs its first frame.
  EXPECT_TRUE(log_.Lines().empty());
  EXPECT_EQ(encoder_.CommandCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, OpenFailureTest,
                         ::testing::Values(OpenRow{"no such port COM67", "COM67", 3},
                                           OpenRow{"tcp ip in lower case is a serial name", "tcp/ip", 3},
                                           OpenRow{"speed index beyond the table", "COM9", 6},
                                           OpenRow{"negative speed index", "COM9", -1}),
                         tarvo::test_support::RowName{});

INSTANTIATE_TEST_SUITE_P(Transports, ExchangeTest, ::testing::Values(Transport::kSerial), TransportName);

TEST_F(SimulatorTest, SerialWithoutAcknowledgementsReadsTheAnswerAsFirstFrame) {
  Connect(Transport::kSerial, 0);
  encoder_.SetAcknowledge(false);
  ASSERT_EQ(link_.OpenLink(), 0);
  link_.SetShortForm(true);
  // With read-ack 0 the serial link does not wait after sending, so this returns 0 although the
  // encoder stays silent. The log therefore shows two sends in a row before the one frame read.
  EXPECT_EQ(link_.SendCommand("2d,04,4d,49,12,01"), 0);  // level unit dBu
  EXPECT_EQ(link_.SendCommand("2d,03,4d,49,13"), 0);
  EXPECT_EQ(link_.ReadAnswerByte(0x2D), 1);
  EXPECT_EQ(log_.Marks(), (Strings{"-> ", "-> ", "<- "}));
  EXPECT_TRUE(sink_.Warnings().empty());
}

TEST_F(SimulatorTest, SerialWithoutReadAckTakesAnAcknowledgementForTheAnswer) {
  Connect(Transport::kSerial, 0);
  PresetRecord preset{};
  EXPECT_EQ(ReadPreset(link_, preset, nullptr), -1);
  // The encoder still acknowledges here. Its frame with element 0x18 is the first to arrive and is
  // checked as the answer, where 0x2D is expected. The field of that step is left with the error
  // value -1.
  EXPECT_EQ(sink_.Warnings(), Strings{WrongAnswerText(0x18, 0x2D)});
  EXPECT_EQ(log_.Marks(), (Strings{"-> ", "<- "}));
  EXPECT_EQ(preset.InputSource, -1);
}

TEST_F(SimulatorTest, SerialWithReadAckLogsCommandAcknowledgementAndAnswer) {
  Connect(Transport::kSerial, 1);
  ClockValues clock;
  ASSERT_EQ(ReadClock(link_, clock, nullptr), 0);
  // Compared with read-ack 0 there is one more received frame: the acknowledgement is taken off
  // the line before the answer is read.
  EXPECT_EQ(log_.Marks(), (Strings{"-> ", "<- ", "<- "}));
}

// The three numbers are the read-ack setting, the exchanges completed and the total. The halfway
// row ends with 14 of 28 commands at the encoder. The clock has a total of 0, as it reports no
// progress by steps.
INSTANTIATE_TEST_SUITE_P(
    Rows, CancelTest,
    ::testing::Values(
        CancelRow{"read preset after one exchange", Operation::kReadPreset, Transport::kSerial, 1, 1, 28},
        CancelRow{"write preset halfway", Operation::kWritePreset, Transport::kSerial, 1, 14, 28},
        CancelRow{"write preset without acknowledgements", Operation::kWritePreset, Transport::kSerial, 0, 5,
                  28},
        CancelRow{"read device after the port modes", Operation::kReadDevice, Transport::kSerial, 1, 8, 16},
        CancelRow{"read clock as it shows", Operation::kReadClock, Transport::kSerial, 1, 0, 0}),
    tarvo::test_support::RowName{});

INSTANTIATE_TEST_SUITE_P(Transports, SilentEncoderCancelTest, ::testing::Values(Transport::kSerial),
                         TransportName);

}  // namespace
}  // namespace tarvo::device
