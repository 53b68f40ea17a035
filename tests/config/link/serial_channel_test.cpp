/*
 * Runs SerialChannel against a pseudo-terminal, with the test writing and reading as the device on
 * the other side. The cases cover the line settings applied on opening, how single frames are cut
 * out of the incoming bytes, and how a read ends: by a stop byte, a full buffer, silence or a
 * cancel. The rest checks that failed opens and closed channels leave nothing behind. The fixture
 * sets the port and a short silence limit before each test, and a test sets its line profile
 * before it opens the port.
 */
#include "config/link/serial_channel.h"

#include <chrono>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "comlink/serial_port.h"
#include "config/link/link_test_support.h"
#include "row_name.h"
#include "support/pty_fixture.h"

namespace tarvo::link {
namespace {

using test_support::RecordingLog;

// The library opens COM5, a pseudo-terminal whose master side plays the encoder.
class SerialChannelTest : public test_support::PtyFixture {
 protected:
  // The base class sets up first, then the channel is pointed at the port. The limit of 150 ms
  // keeps the cases that end in silence short; the default is measured in a test of its own.
  void SetUp() override {
    PtyFixture::SetUp();
    channel_.SetPort("COM5", 38400);
    channel_.SetSilenceLimit(std::chrono::milliseconds(150));
  }

  // Reads one frame; empty on failure.
  std::vector<uint8_t> Read() {
    std::vector<uint8_t> buffer(SerialChannel::kReadCapacity);
    size_t length = 0;
    if (channel_.ReadFrame(buffer, length) != 0) {
      return {};
    }
    // The buffer is offered at full capacity and cut to the length the channel reports, so
    // comparisons see only the frame's own bytes.
    buffer.resize(length);
    return buffer;
  }

  static std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

  // Declared before channel_, which is given its address: the log is built first and destroyed
  // last.
  RecordingLog log_;
  SerialChannel channel_{&log_};
};

TEST_F(SerialChannelTest, OpensWithTheProfilesLineSettingsAndLogsFramesBothWays) {
  // A pseudo-terminal keeps 8 data bits and no parity whatever it is asked
  // for, so only the speed and the stop bits show here.
  LineProfile profile;
  profile.StopBits = 2;
  channel_.SetLineProfile(profile);
  ASSERT_EQ(channel_.OpenPort(), 0);
  const termios settings = SlaveSettings();
  EXPECT_EQ(::cfgetospeed(&settings), static_cast<speed_t>(B38400));
  EXPECT_NE(settings.c_cflag & CSTOPB, 0u);

  const auto frame = test_support::Bytes({0xFE, 0x00, 0x00, 0x00, 0x03, 0x17, 0x01, 0x0D, 0xB1, 0x82, 0xFF});
  EXPECT_EQ(channel_.WriteFrame(frame), 0);
  EXPECT_EQ(ReceiveAtDevice(frame.size()), Text(frame));
  SendFromDevice(std::string("\xFE\x01\xFF", 3));
  EXPECT_EQ(Read(), test_support::Bytes({0xFE, 0x01, 0xFF}));
  EXPECT_EQ(log_.Lines(), (std::vector<std::string>{"-> FE 00 00 00 03 17 01 0D B1 82 FF ", "<- FE 01 FF "}));
}

// The profile's words switch flow control on the line, letter case and all.
struct HandshakeRow {
  const char* name;
  std::string handshake;
  bool rts_cts;
  bool xon_xoff;
};

// The fixture already derives from the gtest Test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class SerialHandshakeTest : public SerialChannelTest, public ::testing::WithParamInterface<HandshakeRow> {};

TEST_P(SerialHandshakeTest, OnlyTheExactWordsSwitchFlowControlOn) {
  LineProfile profile;
  profile.Handshake = GetParam().handshake;
  channel_.SetLineProfile(profile);
  ASSERT_EQ(channel_.OpenPort(), 0);
  const termios settings = SlaveSettings();
  EXPECT_EQ((settings.c_cflag & CRTSCTS) != 0, GetParam().rts_cts);
  // Software flow control needs both flags: IXON lets the device pause our output, IXOFF lets our
  // side pause the device. A row with xon_xoff expects the two together.
  EXPECT_EQ((settings.c_iflag & IXON) != 0, GetParam().xon_xoff);
  EXPECT_EQ((settings.c_iflag & IXOFF) != 0, GetParam().xon_xoff);
}

INSTANTIATE_TEST_SUITE_P(Rows, SerialHandshakeTest,
                         ::testing::Values(HandshakeRow{"rts cts", "RTS/CTS", true, false},
                                           HandshakeRow{"xon xoff", "Xon/Xoff", false, true},
                                           HandshakeRow{"rts cts in lower case", "rts/cts", false, false},
                                           HandshakeRow{"xon xoff in capitals", "XON/XOFF", false, false},
                                           HandshakeRow{"none", "none", false, false}),
                         tarvo::test_support::RowName{});

struct ReadRow {
  std::string name;
  std::string from_device;
  std::vector<uint8_t> expected;  // empty: the read fails
};
void PrintTo(const ReadRow& row, std::ostream* out) {
  *out << row.name;
}

class SerialReadTest : public SerialChannelTest, public ::testing::WithParamInterface<ReadRow> {};

TEST_P(SerialReadTest, ReadsOneFrame) {
  ASSERT_EQ(channel_.OpenPort(), 0);
  SendFromDevice(GetParam().from_device);
  EXPECT_EQ(Read(), GetParam().expected);
  // A failed read logs nothing.
  EXPECT_EQ(log_.Lines().size(), GetParam().expected.empty() ? 0u : 1u);
}

std::string Garbage(size_t count) {
  return std::string(count, '\x55');
}

// A stop byte ahead of the first start byte counts as garbage, and up to 764 such bytes are
// skipped before a read gives up. Start bytes repeated at the front shrink to one, but a start
// byte after other content is kept as data. The row with a zero byte passes its length of 6, since
// a plain literal would end at the zero.
INSTANTIATE_TEST_SUITE_P(
    Rows, SerialReadTest,
    ::testing::Values(ReadRow{"garbage before the frame skipped", "\x01\x02\xFF\xFE\x2D\x07\xFF",
                              test_support::Bytes({0xFE, 0x2D, 0x07, 0xFF})},
                      ReadRow{"764 garbage bytes still allowed", Garbage(764) + "\xFE\x33\xFF",
                              test_support::Bytes({0xFE, 0x33, 0xFF})},
                      ReadRow{"765 garbage bytes fail", Garbage(765) + "\xFE\x33\xFF", {}},
                      ReadRow{"repeated start bytes dropped", std::string("\xFE\xFE\xFE\x00\x18\xFF", 6),
                              test_support::Bytes({0xFE, 0x00, 0x18, 0xFF})},
                      ReadRow{"start byte inside the frame kept", "\xFE\x01\xFE\x02\xFF",
                              test_support::Bytes({0xFE, 0x01, 0xFE, 0x02, 0xFF})},
                      ReadRow{"frame cut short by silence fails", "\xFE\x01\x02", {}},
                      ReadRow{"silent line fails", "", {}}),
    tarvo::test_support::RowName{});

TEST_F(SerialChannelTest, FramesArrivingTogetherAreReadOneByOneAndDroppedByAReopen) {
  ASSERT_EQ(channel_.OpenPort(), 0);
  // Twelve bytes hold three frames of 4, 4 and 3 bytes, with one garbage byte after the first. Two
  // reads take the first two frames, so FE 01 FF is still unread when the port is opened again.
  SendFromDevice(std::string("\xFE\x18\x00\xFF\x55\xFE\x2D\x07\xFF\xFE\x01\xFF", 12));
  EXPECT_EQ(Read(), test_support::Bytes({0xFE, 0x18, 0x00, 0xFF}));
  EXPECT_EQ(Read(), test_support::Bytes({0xFE, 0x2D, 0x07, 0xFF}));
  // Opening again empties the receive queue, and with it what was read ahead.
  ASSERT_EQ(channel_.OpenPort(), 0);
  EXPECT_TRUE(Read().empty());
}

TEST_F(SerialChannelTest, FrameWithoutStopByteEndsAtTheCapacity) {
  ASSERT_EQ(channel_.OpenPort(), 0);
  // The device sends 801 bytes and no stop byte. The read succeeds with a full buffer instead of
  // failing, so its last byte is 0x11, and a caller cannot take a stop byte at the end for
  // granted.
  SendFromDevice("\xFE" + std::string(800, '\x11'));
  const auto frame = Read();
  ASSERT_EQ(frame.size(), SerialChannel::kReadCapacity);
  EXPECT_EQ(frame.front(), 0xFE);
  EXPECT_EQ(frame.back(), 0x11);
}

TEST_F(SerialChannelTest, WaitsForTwoAndAHalfSecondsOfSilenceByDefault) {
  // A channel of its own, because the fixture's has its silence limit shortened to 150 ms.
  SerialChannel channel(&log_);
  channel.SetPort("COM5", 9600);
  ASSERT_EQ(channel.OpenPort(), 0);
  std::vector<uint8_t> buffer(SerialChannel::kReadCapacity);
  size_t length = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(channel.ReadFrame(buffer, length), -1);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(2500));
  EXPECT_LT(waited, std::chrono::seconds(6));
}

TEST_F(SerialChannelTest, CancelEndsTheWaitOnASilentLineButQueuedBytesAreStillRead) {
  // Far longer than the one second allowed below, so a read that ends in time was ended by the
  // cancel and not by silence.
  channel_.SetSilenceLimit(std::chrono::seconds(30));
  std::stop_source cancel;
  channel_.SetCancel(cancel.get_token());
  ASSERT_EQ(channel_.OpenPort(), 0);
  using Clock = std::chrono::steady_clock;
  // Written by the user thread and read here only after join, which orders the two accesses
  // without a lock.
  Clock::time_point cancelled_at{};
  // The user cancels once the read has begun to wait: the frame the device
  // sent first has been logged by then.
  std::thread user([&] {
    // Bounded, so that join still returns if the first frame is never logged.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (log_.Lines().empty() && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    cancelled_at = Clock::now();
    cancel.request_stop();
  });
  SendFromDevice(std::string("\xFE\x01\xFF", 3));
  EXPECT_EQ(Read(), test_support::Bytes({0xFE, 0x01, 0xFF}));
  EXPECT_TRUE(Read().empty());
  const auto ended_at = Clock::now();
  user.join();
  EXPECT_LT(ended_at - cancelled_at, std::chrono::seconds(1));

  // Once cancelled, what is already queued is still read; only the wait goes.
  SendFromDevice(std::string("\xFE\x02\xFF", 3));
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  std::vector<uint8_t> frame;
  // A cancelled read no longer waits, so it can come back empty before the bytes have crossed the
  // pseudo-terminal; it is repeated for up to two seconds.
  while (frame.empty() && Clock::now() < deadline) {
    frame = Read();
  }
  EXPECT_EQ(frame, test_support::Bytes({0xFE, 0x02, 0xFF}));
}

TEST_F(SerialChannelTest, OpenFailingAfterTheLineSettingsLeavesNothingHeld) {
  for (const int data_bits : {9, 7}) {  // 9 no port takes, 7 no pseudo-terminal
    LineProfile profile;
    profile.DataBits = data_bits;
    channel_.SetLineProfile(profile);
    EXPECT_EQ(channel_.OpenPort(), -1) << data_bits;
    EXPECT_FALSE(channel_.IsOpen());
    // Opens the same port a second time, apart from the channel, to show that the failed open let
    // go of it.
    comlink::SerialPort again(kPort);
    EXPECT_EQ(again.LastError(), 0) << "the failed open kept the port";
  }
  // The same channel opens once the profile is a good one, so an earlier failure does not stick.
  LineProfile fine;
  channel_.SetLineProfile(fine);
  EXPECT_EQ(channel_.OpenPort(), 0);
}

TEST_F(SerialChannelTest, ClosedChannelRefusesToWriteOrRead) {
  EXPECT_EQ(channel_.WriteFrame(test_support::Bytes({0xFE, 0xFF})), -1);
  EXPECT_TRUE(Read().empty());
  ASSERT_EQ(channel_.OpenPort(), 0);
  EXPECT_EQ(channel_.ClosePort(), 0);
  // Closing a closed port is no error and gives 0 again.
  EXPECT_EQ(channel_.ClosePort(), 0);
  EXPECT_EQ(channel_.WriteFrame(test_support::Bytes({0xFE, 0xFF})), -1);
  // Neither refused write may leave a line, or the log would show frames that were not sent.
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(SerialChannelTest, SpeedZeroDoesNotOpen) {
  channel_.SetPort("COM5", 0);
  EXPECT_EQ(channel_.OpenPort(), -1);
}

}  // namespace
}  // namespace tarvo::link
