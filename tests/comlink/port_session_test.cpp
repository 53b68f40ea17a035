/*
 * Opens PortSession on a pseudo-terminal and compares the terminal settings before, during and
 * after. Open answers 0 and provides a link, or answers -1 and leaves the line as it was. Close
 * and the destructor both put the earlier settings back and release the port. Release is tested by
 * opening the same port once more, which fails while a session still holds it.
 */
#include "comlink/port_session.h"

#include <string>

#include <termios.h>

#include <gtest/gtest.h>

#include "comlink/comm_link.h"
#include "comlink/result_codes.h"
#include "comlink/serial_port.h"
#include "row_name.h"
#include "support/pty_fixture.h"

namespace tarvo::comlink {
namespace {

// What a pseudo-terminal shows of a line; it keeps 8 data bits without
// parity whatever it is asked for, so those two cannot be seen.
struct Line {
  speed_t speed;
  bool two_stop_bits;
  bool rts_cts;
  bool xon_xoff;
  bool operator==(const Line&) const = default;
};

// IXON governs output and IXOFF input, so a line with just one of them set does not count as
// XON/XOFF.
Line LineOf(const termios& settings) {
  return {::cfgetospeed(&settings), (settings.c_cflag & CSTOPB) != 0, (settings.c_cflag & CRTSCTS) != 0,
          (settings.c_iflag & IXON) != 0 && (settings.c_iflag & IXOFF) != 0};
}

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Line. The speed is printed as its speed_t code, which need not equal the baud rate.
void PrintTo(const Line& line, std::ostream* out) {
  *out << "speed " << line.speed << (line.two_stop_bits ? " 2 stop" : " 1 stop")
       << (line.rts_cts ? " rts/cts" : "") << (line.xon_xoff ? " xon/xoff" : "");
}

class PortSessionTest : public test_support::PtyFixture {
 protected:
  // The port is free again: nothing of a session holds it.
  static bool PortIsFree() {
    // The probe is destroyed on return, so it does not hold the port itself afterwards.
    SerialPort again(kPort);
    return again.LastError() == COMLINK_OK;
  }
};

struct OpenRow {
  const char* name;
  int port_number;
  LineParameters line;  // baud, data bits, parity, stop bits, flow
  bool opens;
  // Compared only when the open succeeds, so refused rows leave it at its defaults.
  Line seen;  // while open
};
void PrintTo(const OpenRow& row, std::ostream* out) {
  *out << row.name;
}

class PortSessionOpenTest : public PortSessionTest, public ::testing::WithParamInterface<OpenRow> {};

// The last two checks run for refused rows too: a failed Open must leave neither a changed line
// nor a held port behind.
TEST_P(PortSessionOpenTest, AppliesTheLineAndPutsItBackOnClose) {
  const OpenRow& row = GetParam();
  const Line before = LineOf(SlaveSettings());
  PortSession session;
  EXPECT_EQ(session.Open(row.port_number, row.line), row.opens ? 0 : -1);
  EXPECT_EQ(session.IsOpen(), row.opens);
  EXPECT_EQ(session.Link() != nullptr, row.opens);
  if (row.opens) {
    EXPECT_EQ(LineOf(SlaveSettings()), row.seen);
    session.Close();
    EXPECT_FALSE(session.IsOpen());
  }
  EXPECT_EQ(LineOf(SlaveSettings()), before);
  EXPECT_TRUE(PortIsFree());
}

constexpr FlowPair kNoFlow{LINE_NONE, LINE_NONE};
constexpr FlowPair kRtsCts{LINE_RTS, LINE_CTS};
constexpr FlowPair kXonXoff{LINE_XONXOFF, LINE_XONXOFF};

// The rows on the pseudo-terminal that are refused each spoil one value of an otherwise acceptable
// line, so the refusal can be put down to that value. The speed 12345, for example, comes with 8
// data bits, no parity and one stop bit.
INSTANTIATE_TEST_SUITE_P(
    Rows, PortSessionOpenTest,
    ::testing::Values(
        OpenRow{
            "speed and two stop bits", 4, {38400, 8, 'N', 2, kNoFlow}, true, {B38400, true, false, false}},
        OpenRow{"rts cts", 4, {19200, 8, 'N', 1, kRtsCts}, true, {B19200, false, true, false}},
        OpenRow{"xon xoff", 4, {2400, 8, 'N', 1, kXonXoff}, true, {B2400, false, false, true}},
        OpenRow{"no such port", kNoSuchPort, {}, false, {}},
        OpenRow{"speed refused", 4, {12345, 8, 'N', 1, kNoFlow}, false, {}},
        OpenRow{"data bits refused", 4, {9600, 9, 'N', 1, kNoFlow}, false, {}},
        OpenRow{"parity refused", 4, {9600, 8, 'X', 1, kNoFlow}, false, {}},
        OpenRow{"stop bits refused", 4, {9600, 8, 'N', 3, kNoFlow}, false, {}},
        // The device has no switch for DTR as input flow control.
        OpenRow{"flow refused", 4, {9600, 8, 'N', 1, {LINE_DTR, LINE_NONE}}, false, {}}),
    tarvo::test_support::RowName());

// Three bytes are sent before the open. ReadChar must still time out after 50 ms, which shows that
// Open discards what was waiting.
TEST_F(PortSessionTest, OpensWithTheSharedQueuesAndEmptiesThem) {
  SendFromDevice("\x01\x02\x03");
  PortSession session;
  ASSERT_EQ(session.Open(kPort, {}), 0);
  QueueStatus status;
  ASSERT_EQ(session.Link()->GetQueueStatus(status), COMLINK_OK);
  EXPECT_EQ(status.rx_size, 4096);
  EXPECT_EQ(status.tx_size, 2048);
  EXPECT_EQ(session.Link()->ReadChar(50), COMLINK_TIMEOUT);
}

// The two speeds differ, so finding 1200 on the line shows that the second open took effect. The
// second Close meets a session that is already closed.
TEST_F(PortSessionTest, OpeningAgainClosesFirstAndClosingTwiceIsHarmless) {
  PortSession session;
  ASSERT_EQ(session.Open(kPort, {4800, 8, 'N', 1, kNoFlow}), 0);
  // Without the close the second open would find the port in use.
  ASSERT_EQ(session.Open(kPort, {1200, 8, 'N', 1, kNoFlow}), 0);
  const termios reopened = SlaveSettings();
  EXPECT_EQ(::cfgetospeed(&reopened), static_cast<speed_t>(B1200));
  session.Close();
  session.Close();
  EXPECT_TRUE(PortIsFree());
}

// Nothing calls Close here, so the restoring falls to the destructor. The 38400 baud and two stop
// bits make a line that was not put back easy to see.
TEST_F(PortSessionTest, DestructionReleasesThePort) {
  const Line before = LineOf(SlaveSettings());
  {
    PortSession session;
    ASSERT_EQ(session.Open(kPort, {38400, 8, 'N', 2, kNoFlow}), 0);
  }
  EXPECT_EQ(LineOf(SlaveSettings()), before);
  EXPECT_TRUE(PortIsFree());
}

}  // namespace
}  // namespace tarvo::comlink
