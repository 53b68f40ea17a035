/*
 * Drives SerialPort against a pseudo-terminal, so that opening, line settings, flow control,
 * control lines and byte traffic are tested without hardware. The usual pattern is to open kPort
 * and look at the outcome from two sides: what the object returns or records, and what the device
 * end shows, through SlaveSettings for the termios state and ReceiveAtDevice or SendFromDevice for
 * bytes. Tables of rows cover the settings, each row starting from a newly opened port. A port can
 * be held only once at a time, so a SerialPort still in scope blocks the next open, and the inner
 * blocks that end an object's life are part of what is tested.
 */
#include "comlink/serial_port.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "comlink/comm_link.h"
#include "comlink/result_codes.h"
#include "row_name.h"
#include "support/pty_fixture.h"

namespace tarvo::comlink {
namespace {

using test_support::PtyFixture;
using test_support::RowName;

class SerialPortTest : public PtyFixture {};

TEST_F(SerialPortTest, FreshPortRunsAt19200With8N1NoFlowAndLinesUp) {
  SerialPort port(kPort);
  ASSERT_EQ(port.LastError(), COMLINK_OK);
  // The outputs start at values that differ from the expected ones, so a GetParameters that left
  // one unwritten would fail below.
  unsigned baud = 0;
  char parity = 0;
  int data = 0;
  int stop = 0;
  port.GetParameters(baud, parity, data, stop);
  EXPECT_EQ(baud, 19200u);
  EXPECT_EQ(parity, 'N');
  EXPECT_EQ(data, 8);
  EXPECT_EQ(stop, 1);
  int in = -1;
  int out = -1;
  port.GetFlowControl(in, out);
  EXPECT_EQ(in, LINE_NONE);
  EXPECT_EQ(out, LINE_NONE);
  // A value of -1 asks for the state of a line without changing it.
  EXPECT_EQ(port.ControlLine(LINE_DTR, -1), 1);
  EXPECT_EQ(port.ControlLine(LINE_RTS, -1), 1);

  // The getters above answer from the object; this reads the terminal itself, so a default that
  // was recorded but never applied is caught.
  const termios t = SlaveSettings();
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B19200));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u) << "raw mode must not eat XON/XOFF bytes";
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
}

TEST_F(SerialPortTest, SecondOpenInThisProcessIsRefusedAndLeavesTheFirstOpen) {
  SerialPort first(kPort);
  ASSERT_EQ(first.LastError(), COMLINK_OK);
  {
    SerialPort second(kPort);
    EXPECT_EQ(second.LastError(), COMLINK_PORT_IN_USE);
  }
  // The refused object's destruction must neither close the device nor free the slot.
  SerialPort third(kPort);
  // Refusal here shows that destroying `second` did not release the slot that `first` still holds.
  EXPECT_EQ(third.LastError(), COMLINK_PORT_IN_USE);
  // The slot may survive while the descriptor is closed, so a byte is sent through `first` and
  // awaited at the other end.
  EXPECT_EQ(first.Write("x", 1), 1);
  EXPECT_EQ(ReceiveAtDevice(1), "x");
}

TEST_F(SerialPortTest, PortIsFreeAgainAfterItsOwnerIsDestroyed) {
  {
    // The block ends the owner's life before the next open; without it `again` would be refused.
    SerialPort first(kPort);
    ASSERT_EQ(first.LastError(), COMLINK_OK);
  }
  SerialPort again(kPort);
  EXPECT_EQ(again.LastError(), COMLINK_OK);
}

TEST_F(SerialPortTest, ThreadsOpeningTheSamePortGetItOneAtATime) {
  // The measurement worker and the window each open their own port; the
  // table of open ports is shared by both threads.
  std::atomic<int> holders{0};
  // Failures inside the threads are only counted here and judged after the join, when no thread is
  // still changing the counters.
  std::atomic<int> overlaps{0};
  std::atomic<int> unexpected{0};
  // Each pass opens the port and gives it up at the end of the loop body, so the two threads keep
  // meeting at both the opening and the closing.
  const auto contend = [&] {
    for (int i = 0; i < 100; ++i) {
      SerialPort port(kPort);
      if (port.LastError() == COMLINK_OK) {
        // fetch_add answers the value before the addition: 0 means this thread is the only holder,
        // 1 that the other thread has the port open as well.
        if (holders.fetch_add(1) != 0) {
          overlaps.fetch_add(1);
        }
        // The count must fall before `port` is destroyed at the end of the pass. The other way
        // round, the other thread could open the freed port while the count still stood at 1 and
        // report an overlap that never happened.
        holders.fetch_sub(1);
      } else if (port.LastError() != COMLINK_PORT_IN_USE) {
        // Being told that the port is in use is the normal answer for the loser; any other error
        // is not.
        unexpected.fetch_add(1);
      }
    }
  };
  std::thread other(contend);
  // This thread runs the same loop, which makes two contenders with only one extra thread.
  contend();
  other.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(unexpected.load(), 0);
  // Both threads have closed whatever they opened, so an open must succeed now.
  SerialPort after(kPort);
  EXPECT_EQ(after.LastError(), COMLINK_OK) << "the table kept a count for a port nobody holds";
}

TEST_F(SerialPortTest, AnotherProcessIsRefusedWhileThePortIsOpen) {
  SerialPort first(kPort);
  ASSERT_EQ(first.LastError(), COMLINK_OK);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child reports through its exit status, because an expectation that failed here would be
    // recorded only in its own copy of memory. Leaving by _exit runs no destructors, so the
    // child's copies of `first` and of the fixture clean up nothing the parent still needs.
    SerialPort other(kPort);
    ::_exit(other.LastError() == COMLINK_PORT_IN_USE ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code means something only after a normal exit; a child killed by a signal fails here
  // instead.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the second process did not get -838";
}

class PortNumberOutOfRange : public PtyFixture, public ::testing::WithParamInterface<int> {};

TEST_P(PortNumberOutOfRange, FailsWith828AndLeavesOtherPortsAlone) {
  {
    // The bad object is also destroyed before the next open, so the check on kPort covers its
    // cleanup as well as its failed opening.
    SerialPort bad(GetParam());
    EXPECT_EQ(bad.LastError(), COMLINK_PORT_UNAVAILABLE);
  }
  SerialPort good(kPort);
  EXPECT_EQ(good.LastError(), COMLINK_OK);
}

INSTANTIATE_TEST_SUITE_P(Numbers, PortNumberOutOfRange, ::testing::Values(-1, 66, 100));

TEST_F(SerialPortTest, MappingToAMissingDeviceFailsWith828) {
  // Nothing creates this path, so the number itself is mapped and the failure comes from the
  // device behind it.
  MapPort(7, dir_ + "/unplugged-adapter");
  SerialPort port(7);
  EXPECT_EQ(port.LastError(), COMLINK_PORT_UNAVAILABLE);
}

// One request to SetParameters, its answer, and the state expected afterwards. The block and the
// device speed are separate columns because a refused request can change the first and not the
// second.
struct ParameterCase {
  const char* name;
  unsigned baud;
  char parity;
  int data_bits;
  int stop_bits;
  int result;
  // What GetParameters reports afterwards (the block, applied or not).
  unsigned block_baud;
  char block_parity;
  int block_data_bits;
  int block_stop_bits;
  // Speed the device runs at afterwards.
  speed_t device_speed;
};

class SetParametersTest : public PtyFixture, public ::testing::WithParamInterface<ParameterCase> {};

TEST_P(SetParametersTest, AnswersAndLeavesTheBlockAsExpected) {
  const ParameterCase& c = GetParam();
  SerialPort port(kPort);
  ASSERT_EQ(port.LastError(), COMLINK_OK);
  EXPECT_EQ(port.SetParameters(c.baud, c.parity, c.data_bits, c.stop_bits), c.result);
  // The answer has to be recorded too: callers may look at either.
  EXPECT_EQ(port.LastError(), c.result);
  unsigned baud = 0;
  char parity = 0;
  int data = 0;
  int stop = 0;
  port.GetParameters(baud, parity, data, stop);
  EXPECT_EQ(baud, c.block_baud);
  EXPECT_EQ(parity, c.block_parity);
  EXPECT_EQ(data, c.block_data_bits);
  EXPECT_EQ(stop, c.block_stop_bits);
  // The speed is taken from the terminal, since the block alone cannot show whether a setting
  // reached the device.
  const termios t = SlaveSettings();
  EXPECT_EQ(::cfgetospeed(&t), c.device_speed);
}

// A refusal leaves one of two traces. Nine data bits or three stop bits keep what came before the
// bad value: 4800, 'O', 7, 3 leaves the block at 4800, 'O', 7 with the old 1 stop bit, while the
// device stays at B19200. A bad parity or speed, or four data bits, leaves the whole block at
// 19200, 'N', 8, 1. 70000 is above 65535, the largest 16-bit value, and 14400 has no termios speed
// constant. Five data bits with two stop bits are accepted, but reported as one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetParametersTest,
    ::testing::Values(
        ParameterCase{"even_7_2_accepted", 9600, 'E', 7, 2, 0, 9600, 'E', 7, 2, B9600},
        ParameterCase{"mark_parity_accepted", 57600, 'M', 8, 1, 0, 57600, 'M', 8, 1, B57600},
        ParameterCase{"five_bits_two_stop_reports_one", 1200, 'N', 5, 2, 0, 1200, 'N', 5, 1, B1200},
        ParameterCase{"lower_case_parity_leaves_block", 9600, 'n', 8, 1, COMLINK_BAD_PARITY, 19200, 'N', 8, 1,
                      B19200},
        ParameterCase{"unknown_parity_letter", 9600, 'X', 8, 1, COMLINK_BAD_PARITY, 19200, 'N', 8, 1, B19200},
        ParameterCase{"nine_data_bits_keeps_speed_unapplied", 9600, 'N', 9, 1, COMLINK_BAD_DATA_BITS, 9600,
                      'N', 8, 1, B19200},
        ParameterCase{"three_stop_bits", 4800, 'O', 7, 3, COMLINK_BAD_STOP_BITS, 4800, 'O', 7, 1, B19200},
        ParameterCase{"speed_above_16_bits_refused", 70000, 'N', 8, 1, COMLINK_BAD_BAUD, 19200, 'N', 8, 1,
                      B19200},
        ParameterCase{"speed_termios_cannot_name", 14400, 'N', 8, 1, COMLINK_BAD_BAUD, 19200, 'N', 8, 1,
                      B19200},
        ParameterCase{"four_data_bits_refused_by_device", 9600, 'N', 4, 1, COMLINK_BAD_DATA_BITS, 19200, 'N',
                      8, 1, B19200}),
    RowName{});

TEST_F(SerialPortTest, FiveDataBitsRunWithOneAndAHalfStopBits) {
  SerialPort port(kPort);
  ASSERT_EQ(port.SetParameters(1200, 'N', 5, 2), COMLINK_OK);
  // termios' CSTOPB with five data bits is the UART's one and a half stop bits.
  EXPECT_NE(SlaveSettings().c_cflag & CSTOPB, 0u);
  ASSERT_EQ(port.SetParameters(1200, 'N', 5, 1), COMLINK_OK);
  EXPECT_NE(SlaveSettings().c_cflag & CSTOPB, 0u) << "five data bits always get 1.5 stop bits";
  // Going back to eight data bits must clear the switch again, so it cannot simply stick once five
  // bits have set it.
  ASSERT_EQ(port.SetParameters(1200, 'N', 8, 1), COMLINK_OK);
  EXPECT_EQ(SlaveSettings().c_cflag & CSTOPB, 0u);
}

// For refused rows iflag_set and rtscts are fillers: the test compares them only when result is
// COMLINK_OK.
struct FlowCase {
  const char* name;
  int input;
  int output;
  int result;
  tcflag_t iflag_set;  // termios input switches expected on afterwards
  bool rtscts;
};

class SetFlowControlTest : public PtyFixture, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(SetFlowControlTest, StoresThePairOnlyOnSuccess) {
  const FlowCase& c = GetParam();
  SerialPort port(kPort);
  // Starts from a pair that is not the default. A refused request then has something visible to
  // preserve, and an accepted one has to clear IXOFF where its row does not want it.
  ASSERT_EQ(port.SetFlowControl(LINE_XONXOFF, LINE_NONE), COMLINK_OK);
  EXPECT_EQ(port.SetFlowControl(c.input, c.output), c.result);
  int in = -1;
  int out = -1;
  port.GetFlowControl(in, out);
  const termios t = SlaveSettings();
  if (c.result == COMLINK_OK) {
    EXPECT_EQ(in, c.input);
    EXPECT_EQ(out, c.output);
    // Masking both switches and comparing the whole result also catches one that should be off:
    // the row "none" expects 0 although IXOFF was on a moment ago.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), c.iflag_set);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtscts);
  } else {
    EXPECT_EQ(port.LastError(), c.result);
    EXPECT_EQ(in, LINE_XONXOFF);
    EXPECT_EQ(out, LINE_NONE);
    // IXOFF belongs to the input direction and IXON to the output, so the starting pair shows as
    // IXOFF alone.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXOFF)) << "device left as before";
    // A refused pair must not poison the next setting.
    EXPECT_EQ(port.SetParameters(9600, 'N', 8, 1), COMLINK_OK);
  }
}

// Termios is asked for RTS/CTS through the single CRTSCTS switch, so CTS on the output alone
// expects the same flag as the full pair. Refusals come in two kinds: a code that is no choice for
// its direction gets the bad-input or bad-output result, as RI does for output, while DSR, DCD and
// DTR are answered as not supported.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetFlowControlTest,
    ::testing::Values(
        FlowCase{"none", LINE_NONE, LINE_NONE, 0, 0, false},
        FlowCase{"xonxoff_both", LINE_XONXOFF, LINE_XONXOFF, 0, IXON | IXOFF, false},
        FlowCase{"rts_in_cts_out", LINE_RTS, LINE_CTS, 0, 0, true},
        FlowCase{"cts_out_only", LINE_NONE, LINE_CTS, 0, 0, true},
        FlowCase{"dsr_as_input", LINE_DSR, LINE_NONE, COMLINK_NOT_SUPPORTED, 0, false},
        FlowCase{"unknown_input", 2, LINE_NONE, COMLINK_BAD_INPUT_FLOW, 0, false},
        FlowCase{"ri_as_output", LINE_NONE, LINE_RI, COMLINK_BAD_OUTPUT_FLOW, 0, false},
        FlowCase{"dcd_as_output", LINE_NONE, LINE_DCD, COMLINK_NOT_SUPPORTED, 0, false},
        FlowCase{"dtr_handshake_not_in_termios", LINE_DTR, LINE_NONE, COMLINK_NOT_SUPPORTED, 0, false},
        FlowCase{"dsr_output_not_in_termios", LINE_NONE, LINE_DSR, COMLINK_NOT_SUPPORTED, 0, false}),
    RowName{});

// In value, -1 asks, 0 drops and 1 raises. The answer is the line's state, 0 or 1, or 2 where
// there is none to give.
struct LineCase {
  const char* name;
  int line;
  int value;
  int answer;
  int dtr_after;
};

class ControlLineTest : public PtyFixture, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ControlLineTest, Answers) {
  const LineCase& c = GetParam();
  SerialPort port(kPort);
  EXPECT_EQ(port.ControlLine(c.line, c.value), c.answer);
  // DTR is asked after every row to show side effects: dropping RTS must leave it at 1, and only
  // dropping DTR itself brings it to 0.
  EXPECT_EQ(port.ControlLine(LINE_DTR, -1), c.dtr_after);
  // Even the answer 2 for an unknown or unreadable line is not recorded as an error.
  EXPECT_EQ(port.LastError(), COMLINK_OK);
}

// A pseudo-terminal has no modem lines, so the levels of CTS and DCD answer 2, while the change
// and overrun queries still answer 0.
INSTANTIATE_TEST_SUITE_P(Cases, ControlLineTest,
                         ::testing::Values(LineCase{"unknown_code_changes_nothing", 99, 1, 2, 1},
                                           LineCase{"dtr_query", LINE_DTR, -1, 1, 1},
                                           LineCase{"dtr_drop", LINE_DTR, 0, 0, 0},
                                           LineCase{"rts_drop_leaves_dtr", LINE_RTS, 0, 0, 1},
                                           LineCase{"cts_unreadable_on_pty", LINE_CTS, -1, 2, 1},
                                           LineCase{"dcd_unreadable_on_pty", LINE_DCD, -1, 2, 1},
                                           LineCase{"cts_change_always_0", LINE_DCTS, -1, 0, 1},
                                           LineCase{"no_overrun_seen", LINE_OE, -1, 0, 1},
                                           LineCase{"break_query", LINE_BREAK, -1, 0, 1},
                                           LineCase{"break_start", LINE_BREAK, 1, 1, 1}),
                         RowName{});

TEST_F(SerialPortTest, BreakValueAboveOneStopsTheBreakAndRecordsZero) {
  SerialPort port(kPort);
  ASSERT_EQ(port.SetBreak(1), 1);
  // Asking with -1 shows that the break is recorded as running, and the later query must see 0
  // after the value 5.
  EXPECT_EQ(port.SetBreak(-1), 1);
  EXPECT_EQ(port.SetBreak(5), 0);
  EXPECT_EQ(port.SetBreak(-1), 0);
}

TEST_F(SerialPortTest, WriteTakesOnlyWhatFitsTheTransmitQueue) {
  SerialPort port(kPort);
  const std::string data(3000, 'U');
  // Of the 3000 bytes 2048 are taken and the other 952 are not sent later, so a caller has to go
  // by the returned count and offer the rest again.
  EXPECT_EQ(port.Write(data.data(), 3000), 2048);
  EXPECT_EQ(port.LastError(), COMLINK_TX_FULL);
  EXPECT_EQ(ReceiveAtDevice(2048).size(), 2048u);
  EXPECT_EQ(DrainDevice(), "") << "bytes beyond the queue went out";
}

TEST_F(SerialPortTest, ReadCharOnEmptyQueueAnswersTimeoutWithoutRecording) {
  SerialPort port(kPort);
  // An empty queue is an ordinary answer, so LastError stays at COMLINK_OK.
  EXPECT_EQ(port.ReadChar(), COMLINK_TIMEOUT);
  EXPECT_EQ(port.LastError(), COMLINK_OK);
  SendFromDevice("\xfe");
  // The byte crosses the pseudo-terminal in its own time, so the queue is polled until it has
  // arrived.
  ASSERT_TRUE(WaitFor([&] {
    QueueStatus q;
    port.GetQueueStatus(q, 7);
    return q.rx_waiting == 1;
  }));
  // The byte must come back as 254; a sign-extended char would give -2.
  EXPECT_EQ(port.ReadChar(), 0xfe);
}

// Bytes waiting beforehand, the count passed to Flush, its answer, and the bytes left in the
// queue.
struct FlushCase {
  const char* name;
  int waiting;
  int count;
  int answer;
  int left;
};

class FlushTest : public PtyFixture, public ::testing::WithParamInterface<FlushCase> {};

TEST_P(FlushTest, DiscardsAndAnswers) {
  const FlushCase& c = GetParam();
  SerialPort port(kPort);
  SendFromDevice(std::string(static_cast<std::size_t>(c.waiting), 'a'));
  QueueStatus q;
  // All the bytes must be queued before the flush, or late ones would change both its answer and
  // what is left.
  ASSERT_TRUE(WaitFor([&] {
    port.GetQueueStatus(q, 7);
    return q.rx_waiting == c.waiting;
  }));
  EXPECT_EQ(port.Flush(0, c.count), c.answer);
  port.GetQueueStatus(q, 7);
  EXPECT_EQ(q.rx_waiting, c.left);
}

// COMLINK_OK means the queue was found empty before the count ran out. With 10 waiting and a count
// of 3, three go, 7 stay and the answer is COMLINK_ERROR. With exactly 3 waiting the queue ends up
// empty, yet the answer is still COMLINK_ERROR, because the count was used up. A count of 0 sets
// no limit.
INSTANTIATE_TEST_SUITE_P(Cases, FlushTest,
                         ::testing::Values(FlushCase{"drain_stops_at_count", 10, 3, COMLINK_ERROR, 7},
                                           FlushCase{"drain_empties_queue", 2, 3, COMLINK_OK, 0},
                                           FlushCase{"exactly_count_waiting", 3, 3, COMLINK_ERROR, 0},
                                           FlushCase{"count_zero_discards_all", 10, 0, COMLINK_OK, 0}),
                         RowName{});

TEST_F(SerialPortTest, WaitReadableSleepsUntilInputOrTimeOut) {
  SerialPort port(kPort);
  // Taken before the call, so the measured time can only be longer than the wait itself; the
  // steady clock is not moved by changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port.WaitReadable(60), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60))
      << "ended before its deadline";
  SendFromDevice("A");
  // The time-out is only an upper bound, since the wait ends as soon as the byte is there.
  EXPECT_EQ(port.WaitReadable(2000), 1);
  EXPECT_EQ(port.ReadChar(), 'A') << "WaitReadable must not consume input";
}

TEST_F(SerialPortTest, WaitReadableReportsADeviceThatWentAway) {
  SerialPort port(kPort);
  ::close(master_);
  // The descriptor is closed already; -1 keeps later code from using a number the system may have
  // given to something else.
  master_ = -1;
  // A hang-up must be told apart from 0, the answer for a time-out, or a caller would go on
  // waiting for a device that is gone.
  EXPECT_LT(port.WaitReadable(2000), 0);
}

TEST_F(SerialPortTest, DumpOfAFreshPort) {
  SerialPort port(kPort);
  std::vector<std::string> lines;
  // emplace_back builds a string from each line, so the texts stay valid after the callback
  // returns.
  port.DumpSettings([&](const char* line) { lines.emplace_back(line); });
  // The dump has its own notation: parity 'N' shows as 0, and the one stop bit that GetParameters
  // reports as 1 shows as StopBits 0. The transmit size is the same 2048 at which Write stops.
  const std::vector<std::string> expected{
      "Port type: POSIX termios  BaudRate: 19200   ByteSize: 8  Parity: 0",
      "StopBits: 0  fBinary: 1  fRtsControl: 1",
      "Parity: 0  OutCtsFlow: 0  OutDsrFlow: 0  DtrControl: 1  OutX: 0  InX: 0",
      "Null: 0  XonChar: 11  XoffChar: 13",
      "XonLim: 1024  XoffLim: 128   EofChr: 00  EvtChr: 00",
      "RX sz/ct:  4096/0      TX sz/ct:  2048/0      BLOCK SENT:0  BLOCK RECEIVED:0",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace tarvo::comlink
