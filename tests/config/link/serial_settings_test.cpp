// The serial line's settings without a port: which names are ports, the
// speeds of the speed index and how long an exchange may take.
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/link/link_timings.h"
#include "config/link/serial_channel.h"
#include "protocol/frame.h"
#include "row_name.h"

namespace tarvo::link {
namespace {

using std::chrono::milliseconds;

struct PortNameRow {
  std::string name;
  std::string port_name;
  // Zero-based, so the expected value is one less than the digits in the name: COM12 gives 11.
  // kNoSuchPort marks names that must be turned down.
  int number;
};
// GoogleTest finds this overload through the row's namespace and prints the name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const PortNameRow& row, std::ostream* out) {
  *out << row.name;
}

class SerialPortNumberTest : public ::testing::TestWithParam<PortNameRow> {};

TEST_P(SerialPortNumberTest, MapsTheName) {
  EXPECT_EQ(SerialPortNumber(GetParam().port_name), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Rows, SerialPortNumberTest,
                         ::testing::Values(PortNameRow{"first port", "COM1", 0},
                                           PortNameRow{"two digits", "COM12", 11},
                                           PortNameRow{"last port", "COM66", 65},
                                           PortNameRow{"beyond the last", "COM67", kNoSuchPort},
                                           PortNameRow{"zero", "COM0", kNoSuchPort},
                                           PortNameRow{"leading zero", "COM01", kNoSuchPort},
                                           PortNameRow{"lower case", "com1", kNoSuchPort},
                                           PortNameRow{"printer port", "LPT1", kNoSuchPort},
                                           PortNameRow{"tcp in lower case", "tcp/ip", kNoSuchPort},
                                           PortNameRow{"three digits", "COM123", kNoSuchPort},
                                           PortNameRow{"trailing blank", "COM1 ", kNoSuchPort},
                                           PortNameRow{"empty", "", kNoSuchPort}),
                         tarvo::test_support::RowName{});

TEST(BaudForSpeedIndexTest, SixSpeedsAndNothingElse) {
  // Slot 0 belongs to index -1 and slot 7 to index 6. Both lie just outside the six speeds and
  // expect 0, while index 0 reads slot 1, 1200 baud.
  const std::vector<int> expected = {0, 1200, 2400, 4800, 9600, 19200, 38400, 0};
  for (int index = -1; index <= 6; ++index) {
    // The shifted index runs from 0 to 7 and so matches the eight entries; other loop bounds need
    // a list of another length.
    EXPECT_EQ(BaudForSpeedIndex(index), expected[static_cast<size_t>(index + 1)]) << index;
  }
}

TEST(SerialExchangeLimitTest, GrantsTheSilenceAndTheLongestFrameTwice) {
  LinkTimings timings;
  // Set here so that the expected sums do not hang on the default silence.
  timings.serial_silence = milliseconds(2500);
  // 765 bytes of ten bits: 797 ms at 9600 baud, 6375 ms at 1200.
  EXPECT_EQ(SerialExchangeLimit(timings, 9600, protocol::kFrameCapacity), milliseconds(2 * (2500 + 797)));
  // The line time is rounded up to whole milliseconds: 7650 bits at 9600 baud take 796.875 ms and
  // count as 797, which makes 6594 ms in total. At 1200 baud the 6375 ms are exact and the limit
  // is 17750 ms.
  EXPECT_EQ(SerialExchangeLimit(timings, 1200, protocol::kFrameCapacity), milliseconds(2 * (2500 + 6375)));
  // A speed of 0 (a port that will not open) counts as the slowest.
  EXPECT_EQ(SerialExchangeLimit(timings, 0, protocol::kFrameCapacity),
            SerialExchangeLimit(timings, 1200, protocol::kFrameCapacity));
}

}  // namespace
}  // namespace tarvo::link
