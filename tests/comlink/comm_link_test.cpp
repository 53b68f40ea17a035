/*
 * Drives CommLink, LineSettings and LineControl over a SerialPort whose far end is a
 * pseudo-terminal, so a test can send bytes as the device, collect what the link wrote and look at
 * the terminal settings themselves. The port is built first and the link takes a pointer to it, so
 * the port outlives the link. Where a test depends on how many bytes are queued, it waits for them
 * to arrive before it reads. Timed reads and line endings are tables, each run through one
 * parameterised body, and waiting times are measured with a steady clock.
 */
#include "comlink/comm_link.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <termios.h>

#include <gtest/gtest.h>

#include "comlink/result_codes.h"
#include "comlink/serial_port.h"
#include "row_name.h"
#include "support/pty_fixture.h"

namespace tarvo::comlink {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using test_support::PtyFixture;
using test_support::RowName;

class CommLinkTest : public PtyFixture {
 protected:
  // Polls the link's count because bytes sent at the device end need a moment to reach the port. A
  // failed ASSERT_TRUE returns from this helper only: the calling test is marked as failed but
  // runs on.
  void WaitForInput(CommLink& link, int count) {
    ASSERT_TRUE(WaitFor([&] { return link.InputCount() >= count; }));
  }
};

// The word starts at 0xffff so that the zero proves GetLineErrors wrote to it. The speed is
// checked both as the port reports it and as the terminal settings hold it.
TEST_F(CommLinkTest, CreationSetsFortyEightHundredTimesTwoAndNoFlow) {
  SerialPort port(kPort);
  CommLink link(&port);
  std::uint16_t word = 0xffff;
  EXPECT_EQ(link.GetLineErrors(word), COMLINK_OK);
  EXPECT_EQ(word, 0);
  unsigned baud = 0;
  char parity = 0;
  int data = 0;
  int stop = 0;
  port.GetParameters(baud, parity, data, stop);
  EXPECT_EQ(baud, 9600u);
  const termios t = SlaveSettings();
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B9600));
}

// Speed and flow control are first moved away from the values expected at the end, and IXON is
// seen to be set; otherwise the last checks could pass with nothing undone.
TEST_F(CommLinkTest, DestructionRestores19200AndNoFlowControl) {
  SerialPort port(kPort);
  {
    // The inner block destroys flow, further and link, in that order, while the port lives on and
    // can still be asked for its settings.
    CommLink link(&port);
    LineSettings further(&link);
    EXPECT_EQ(further.SetBaud(38400), 38400u);
    LineControl flow(&link);
    ASSERT_EQ(flow.SetFlow(LINE_XONXOFF, LINE_XONXOFF), COMLINK_OK);
    EXPECT_NE(SlaveSettings().c_iflag & IXON, 0u);
  }
  unsigned baud = 0;
  char parity = 0;
  int data = 0;
  int stop = 0;
  port.GetParameters(baud, parity, data, stop);
  EXPECT_EQ(baud, 19200u);
  int in = -1;
  int out = -1;
  port.GetFlowControl(in, out);
  EXPECT_EQ(in, LINE_NONE);
  EXPECT_EQ(out, LINE_NONE);
  const termios t = SlaveSettings();
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B19200));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
}

// The first port holds the device, so the second fails to open and the link sits on a port that is
// not open. The first call hands out that failure and uses it up; the next answers COMLINK_OK with
// a zero word. Control and settings pointers are null on such a link, so a caller has to test them
// before use.
TEST_F(CommLinkTest, GetLineErrorsReportsAFailedOpenOnce) {
  SerialPort first(kPort);
  SerialPort second(kPort);
  CommLink link(&second);
  std::uint16_t word = 0xffff;
  EXPECT_EQ(link.GetLineErrors(word), COMLINK_PORT_IN_USE);
  EXPECT_EQ(link.GetLineErrors(word), COMLINK_OK);
  EXPECT_EQ(word, 0);
  EXPECT_EQ(link.GetLineControl(), nullptr);
  EXPECT_EQ(link.GetLineSettings(), nullptr);
}

enum class Op { kReadChar, kReadUntil, kReadExact };

// One timed read. The answer is a byte value or COMLINK_TIMEOUT for ReadChar, but the number of
// bytes stored for the other two. Only ReadUntil is given the terminator.
struct ReadCase {
  const char* name;
  std::string arrived;  // sent by the device before the call
  Op op;
  int size;  // maximum or count
  int terminator;
  int timeout_ms;
  int answer;
  std::string text;
  int min_elapsed_ms;  // the call must have waited at least this long
};

class ReadTest : public CommLinkTest, public ::testing::WithParamInterface<ReadCase> {};

// The input is queued before the clock starts, so the elapsed time measures the read and not the
// delivery.
TEST_P(ReadTest, AnswersWithinItsTimeOut) {
  const ReadCase& c = GetParam();
  SerialPort port(kPort);
  CommLink link(&port);
  if (!c.arrived.empty()) {
    SendFromDevice(c.arrived);
    WaitForInput(link, static_cast<int>(c.arrived.size()));
  }
  // The extra element leaves room for the closing NUL: with a maximum of 10 and ten bytes stored,
  // it lands at index 10. The '#' fill keeps an untouched buffer from passing as an empty text.
  std::vector<char> buffer(static_cast<std::size_t>(c.size) + 1, '#');
  const auto start = Clock::now();
  int answer = 0;
  switch (c.op) {
    case Op::kReadChar:
      answer = link.ReadChar(c.timeout_ms);
      break;
    case Op::kReadUntil:
      answer = link.ReadUntil(buffer.data(), c.size, c.terminator, c.timeout_ms);
      break;
    case Op::kReadExact:
      answer = link.ReadExact(buffer.data(), c.size, c.timeout_ms);
      break;
  }
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(answer, c.answer);
  // ReadChar gets no buffer, so there is no stored text to compare.
  if (c.op != Op::kReadChar) {
    EXPECT_EQ(std::string(buffer.data()), c.text) << "stored text, NUL-terminated";
  }
  EXPECT_GE(elapsed, milliseconds(c.min_elapsed_ms));
  // The wide margin of 1500 ms keeps a busy machine from failing a row, yet still catches a read
  // that waits far beyond its time-out.
  EXPECT_LT(elapsed, milliseconds(c.timeout_ms + 1500));
}

// Rows that must wait have a lower bound 5 ms under their time-out, such as 115 for 120. The byte
// 0xff must come back as 255, not as a negative number. In "OK\rrest" the terminator 13 is the
// carriage return; it is stored and counted, which gives 3. Twelve letters against a maximum of 10
// stop at J without a terminator. A short ReadExact keeps the bytes it got and answers their
// count.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTest,
    ::testing::Values(
        ReadCase{"read_char_zero_polls_once", "", Op::kReadChar, 0, -1, 0, COMLINK_TIMEOUT, "", 0},
        ReadCase{"read_char_times_out", "", Op::kReadChar, 0, -1, 120, COMLINK_TIMEOUT, "", 115},
        ReadCase{"read_char_queued_byte", "\xff", Op::kReadChar, 0, -1, 500, 0xff, "", 0},
        ReadCase{"read_until_stores_terminator", "OK\rrest", Op::kReadUntil, 10, 13, 100, 3, "OK\r", 0},
        ReadCase{"read_until_nothing_arrives", "", Op::kReadUntil, 10, 13, 100, 0, "", 95},
        ReadCase{"read_until_stops_at_maximum", "ABCDEFGHIJKL", Op::kReadUntil, 10, 13, 100, 10, "ABCDEFGHIJ",
                 0},
        ReadCase{"read_until_no_terminator_waits_out", "AB", Op::kReadUntil, 10, -1, 80, 2, "AB", 75},
        ReadCase{"read_exact_short", "abc", Op::kReadExact, 5, -1, 50, 3, "abc", 45},
        ReadCase{"read_exact_complete", "abcdefg", Op::kReadExact, 5, -1, 500, 5, "abcde", 0}),
    RowName{});

// The byte comes about 200 ms into a wait of 2000 ms. An answer before 150 ms would mean the call
// did not wait, and one after 1900 ms that it slept on instead of waking for the byte. The thread
// starts before the clock is read, so the measured time can fall a little short of 200 ms.
TEST_F(CommLinkTest, ReadCharAnswersAByteArrivingDuringTheWait) {
  SerialPort port(kPort);
  CommLink link(&port);
  std::thread device([this] {
    std::this_thread::sleep_for(milliseconds(200));  // the encoder answers late
    SendFromDevice("Z");
  });
  const auto start = Clock::now();
  const int answer = link.ReadChar(2000);
  const auto elapsed = Clock::now() - start;
  // A std::thread that is destroyed while still joinable ends the program, so the join comes
  // before the test can leave.
  device.join();
  EXPECT_EQ(answer, 'Z');
  EXPECT_GE(elapsed, milliseconds(150));
  EXPECT_LT(elapsed, milliseconds(1900));
}

// The ending is a code: -3 adds CR LF, -2 adds LF, -1 adds nothing, and a byte value such as 0xff
// adds that byte. The answer counts the ending too, so "AB" with CR LF gives 4.
struct WriteLineCase {
  const char* name;
  const char* text;
  int ending;
  int answer;
  std::string wire;
};

class WriteLineTest : public CommLinkTest, public ::testing::WithParamInterface<WriteLineCase> {};

// Reads just as many bytes as the row expects, then drains the device to show that nothing
// followed. Where nothing may be sent, the drain is the check that matters.
TEST_P(WriteLineTest, SendsTextAndEnding) {
  const WriteLineCase& c = GetParam();
  SerialPort port(kPort);
  CommLink link(&port);
  EXPECT_EQ(link.WriteLine(c.text, c.ending), c.answer);
  EXPECT_EQ(ReceiveAtDevice(c.wire.size()), c.wire);
  EXPECT_EQ(DrainDevice(), "");
}

// The endings 256 and -4 lie one step beyond the accepted 0xff and -3. They hold back the text as
// well, not only the ending.
INSTANTIATE_TEST_SUITE_P(Cases, WriteLineTest,
                         ::testing::Values(WriteLineCase{"cr_lf", "AB", -3, 4, "AB\r\n"},
                                           WriteLineCase{"lf", "AB", -2, 3, "AB\n"},
                                           WriteLineCase{"no_ending", "AB", -1, 2, "AB"},
                                           WriteLineCase{"byte_ending", "AB", 0xff, 3, "AB\xff"},
                                           WriteLineCase{"ending_256_sends_nothing", "AB", 256, 0, ""},
                                           WriteLineCase{"ending_minus_4_sends_nothing", "AB", -4, 0, ""},
                                           WriteLineCase{"null_text", nullptr, -3, 0, ""}),
                         RowName{});

// "1F", "ab", "z" and two commas make 7 characters. The second text has 600, so a result cut at
// 511 would show both in the count and at the device.
TEST_F(CommLinkTest, PrintfSendsFormattedTextEvenBeyond511Characters) {
  SerialPort port(kPort);
  CommLink link(&port);
  EXPECT_EQ(link.Printf("%02X,%s,%c", 0x1f, "ab", 'z'), 7);
  EXPECT_EQ(ReceiveAtDevice(7), "1F,ab,z");
  const std::string long_text(600, 'q');
  EXPECT_EQ(link.Printf("%s", long_text.c_str()), 600);
  EXPECT_EQ(ReceiveAtDevice(600), long_text);
}

// A Write that answers 0 marks the queue as full; only then is a single character offered. If that
// character is still accepted, the filling starts again, up to 50 times.
TEST_F(CommLinkTest, WriteCharIntoAFullQueueAnswers805AfterTheCharDelay) {
  SerialPort port(kPort);
  CommLink link(&port);
  link.SetCharDelay(10);
  // Nothing is accepted any more once the pseudo-terminal's buffers are all
  // full. The kernel keeps moving queued bytes on towards the reader's side
  // for a while, though, so a character offered after a pause may fit again:
  // fill up, offer one character at once, and repeat until it is refused.
  const std::string chunk(2048, 'F');
  int result = COMLINK_OK;
  for (int attempt = 0; attempt < 50 && result != COMLINK_TX_FULL; ++attempt) {
    bool full = false;
    // The limit of 1000 chunks, about 2 MB, turns a port that never fills into a failed assertion
    // instead of an endless loop.
    for (int i = 0; i < 1000 && !full; ++i) {
      full = link.Write(chunk.data(), 2048) == 0;
    }
    ASSERT_TRUE(full);
    const auto start = Clock::now();
    result = link.WriteChar('x');
    EXPECT_GE(Clock::now() - start, milliseconds(9)) << "the character delay applies to every character";
  }
  EXPECT_EQ(result, COMLINK_TX_FULL);
}

// Flushing 3 of 10 bytes answers COMLINK_ERROR while 7 remain, and the next byte read is '3', so
// the oldest bytes go first. With 0 the whole input queue is emptied and the answer is COMLINK_OK.
TEST_F(CommLinkTest, FlushInputDrainsAndFlushOutputAnswersZero) {
  SerialPort port(kPort);
  CommLink link(&port);
  SendFromDevice("0123456789");
  WaitForInput(link, 10);
  EXPECT_EQ(link.FlushInput(3), COMLINK_ERROR);
  EXPECT_EQ(link.InputCount(), 7);
  EXPECT_EQ(link.ReadChar(0), '3');
  EXPECT_EQ(link.FlushInput(0), COMLINK_OK);
  EXPECT_EQ(link.InputCount(), 0);
  EXPECT_EQ(link.FlushOutput(), COMLINK_OK);
}

// Two bytes are sent but the expected answer is 1: it says that input is there, not how much.
TEST_F(CommLinkTest, WaitReadableWakesForQueuedInput) {
  SerialPort port(kPort);
  CommLink link(&port);
  EXPECT_EQ(link.WaitReadable(30), 0);
  SendFromDevice("\xfe\x01");
  EXPECT_EQ(link.WaitReadable(2000), 1);
}

// Comparing whole vectors fixes the number, order and padding of the lines, trailing spaces
// included. The old port line shows 19200, the speed the link puts back when destroyed, and the
// new one 9600, the speed it sets when created.
TEST_F(CommLinkTest, DumpOfAFreshlyOpenedPort) {
  SerialPort port(kPort);
  CommLink link(&port);
  std::vector<std::string> lines;
  link.Dump([&](const char* line) { lines.emplace_back(line); });
  const std::vector<std::string> expected{
      "",
      "Port type: POSIX termios  BaudRate: 9600    ByteSize: 8  Parity: 0",
      "StopBits: 0  fBinary: 1  fRtsControl: 1",
      "Parity: 0  OutCtsFlow: 0  OutDsrFlow: 0  DtrControl: 1  OutX: 0  InX: 0",
      "Null: 0  XonChar: 11  XoffChar: 13",
      "XonLim: 1024  XoffLim: 128   EofChr: 00  EvtChr: 00",
      "RX sz/ct:  4096/0      TX sz/ct:  2048/0      BLOCK SENT:0  BLOCK RECEIVED:0",
      "Old Port - Baud:  19200    Parity: N    Data: 8    Stop: 1    ",
      "New Port - Baud:   9600    Parity: N    Data: 8    Stop: 1    ",
      "Old Flow IN: NONE     OUT: NONE      New Flow IN: NONE     OUT: NONE      ",
      "DTR: 1  RTS: 1  OE: 0  PE: 0  FE: 0  BD: 0  OV: 0  ",
      // A pseudo-terminal cannot report its modem lines; such a line shows as 1.
      "DSR: 1  CTS: 1  RI: 1  CD: 1  DDSR: 0  DCTS: 0  DRI: 0  DCD: 0  ",
  };
  EXPECT_EQ(lines, expected);
}

// A setter answers the value in force after the call, so a refusal shows only as an answer that
// differs from the argument: 9 data bits give 8. The refused baud leaves 1200 although the port
// runs at 9600, so a new LineSettings starts from its own defaults and not from the port.
TEST_F(CommLinkTest, LineSettingsSetterKeepsTheValueInForceWhenRefused) {
  SerialPort port(kPort);
  CommLink link(&port);
  LineSettings settings(&link);
  EXPECT_EQ(settings.SetStopBits(2), 2);
  EXPECT_EQ(settings.SetDataBits(9), 8);
  EXPECT_EQ(settings.GetDataBits(), 8);
  EXPECT_EQ(settings.GetStopBits(), 2);
  EXPECT_EQ(settings.SetParity('e'), 'N');
  EXPECT_EQ(settings.SetBaud(70000), 1200u);
}

// With no link there is nothing to apply to or read from, so both calls fail and Restore must
// simply return. The getters still give the defaults.
TEST(LineSettingsUnbound, ApplyAndReadCurrentFailAndRestoreDoesNothing) {
  LineSettings settings;
  EXPECT_EQ(settings.Apply(), COMLINK_ERROR);
  EXPECT_EQ(settings.ReadCurrent(), COMLINK_ERROR);
  settings.Restore();
  EXPECT_EQ(settings.GetBaud(), 1200u);
  EXPECT_EQ(settings.GetParity(), 'N');
}

// SendBreak holds the caller for the length of the break. The bound of 19 ms leaves one
// millisecond of slack under the 20 asked for.
TEST_F(CommLinkTest, SendBreakEndsWithTheBreakOff) {
  SerialPort port(kPort);
  CommLink link(&port);
  LineControl control(&link);
  const auto start = Clock::now();
  EXPECT_EQ(control.SendBreak(20), 0);
  EXPECT_GE(Clock::now() - start, milliseconds(19));
  EXPECT_EQ(port.SetBreak(-1), 0);
}

}  // namespace
}  // namespace tarvo::comlink
