#include "setup/setup_link.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <termios.h>

#include <gtest/gtest.h>

#include "row_name.h"
#include "support/pty_fixture.h"

namespace tarvo::setup {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

std::string Text(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

// The test plays the encoder on the master side of a pseudo-terminal that
// the link opens as COM5.
class SetupLinkTest : public test_support::PtyFixture {
 protected:
  static LinkSettings Settings(int ack_timeout_ms = 100) {
    LinkSettings settings;
    settings.port_name = "COM5";
    settings.ack_timeout_ms = ack_timeout_ms;
    return settings;
  }
  // Waits that keep the tests short where the wait itself is not under test.
  static LinkTiming Quick() {
    LinkTiming timing;
    timing.settle = std::chrono::milliseconds(1);
    timing.byte_pause = std::chrono::milliseconds(1);
    return timing;
  }

  // Reads one frame after the device has sent `bytes`.
  int ReadAfter(const Bytes& bytes, Bytes& frame, int ack_timeout_ms = 100) {
    SetupLink link(Settings(ack_timeout_ms), Quick());
    if (link.OpenPort() != 0) {
      ADD_FAILURE() << "open failed";
      return -2;
    }
    SendFromDevice(Text(bytes));
    std::vector<uint8_t> buffer(kReadCapacity);
    size_t length = 0;
    const int result = link.ReadFrame(buffer, length);
    frame.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
    link.ClosePort();
    return result;
  }
};

TEST_F(SetupLinkTest, OpensWithTheStoredLineSettingsAndRestoresThemOnClose) {
  // A pseudo-terminal keeps 8 data bits without parity whatever it is told,
  // so only speed and handshake can be seen here.
  const termios before = SlaveSettings();
  LinkSettings settings = Settings();
  settings.speed = 19200;
  settings.handshake = "RTS/CTS";
  SetupLink link(settings, Quick());
  ASSERT_EQ(link.OpenPort(), 0);
  EXPECT_TRUE(link.IsOpen());
  const termios open = SlaveSettings();
  EXPECT_EQ(cfgetospeed(&open), static_cast<speed_t>(B19200));
  EXPECT_NE(open.c_cflag & CRTSCTS, 0u);
  link.ClosePort();
  EXPECT_FALSE(link.IsOpen());
  const termios after = SlaveSettings();
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  EXPECT_EQ(after.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS),
            before.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS));
}

struct OpenFailureRow {
  const char* name;
  const char* port;
  int32_t speed;
  int32_t data_bits;
};

class SetupLinkOpenFailureTest : public SetupLinkTest,
                                 public ::testing::WithParamInterface<OpenFailureRow> {};

TEST_P(SetupLinkOpenFailureTest, FailsAndLeavesThePortFree) {
  const OpenFailureRow& row = GetParam();
  LinkSettings settings = Settings();
  settings.port_name = row.port;
  settings.speed = row.speed;
  settings.data_bits = row.data_bits;
  SetupLink failing(settings, Quick());
  EXPECT_EQ(failing.OpenPort(), -1);
  EXPECT_FALSE(failing.IsOpen());
  // Nothing of the failed attempt holds the port: another link opens it
  // while the failed one still exists.
  SetupLink next(Settings(), Quick());
  EXPECT_EQ(next.OpenPort(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, SetupLinkOpenFailureTest,
                         ::testing::Values(OpenFailureRow{"name beyond com66", "COM67", 9600, 8},
                                           OpenFailureRow{"not a com name", "LPT1", 9600, 8},
                                           OpenFailureRow{"text after the number", "COM9x", 9600, 8},
                                           OpenFailureRow{"speed 0 from an empty entry", "COM5", 0, 8},
                                           OpenFailureRow{"speed the line refuses", "COM5", 12345, 8},
                                           OpenFailureRow{"data bits the line refuses", "COM5", 9600, 9}),
                         test_support::RowName());

TEST_F(SetupLinkTest, MappedPortWithoutDeviceFails) {
  MapPort(6, dir_ + "/nothing-here");  // COM7
  LinkSettings settings = Settings();
  settings.port_name = "COM7";
  SetupLink link(settings, Quick());
  EXPECT_EQ(link.OpenPort(), -1);
}

TEST_F(SetupLinkTest, OpeningSettlesForHalfASecond) {
  SetupLink link(Settings());
  const auto start = Clock::now();
  ASSERT_EQ(link.OpenPort(), 0);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(450));
}

TEST_F(SetupLinkTest, OpeningDiscardsWhatWaitedOnTheLine) {
  SendFromDevice("\xFE\x01\xFF");
  Bytes frame;
  EXPECT_EQ(ReadAfter({}, frame), -1);
}

TEST_F(SetupLinkTest, WritesEveryByteWithTenMillisecondsBetween) {
  const Bytes frame = {0xFE, 0x00, 0x00, 0x05, 0x04, 0x17, 0x02, 0x3B, 0x00, 0x12, 0x34, 0xFF};
  LinkTiming timing;
  timing.settle = std::chrono::milliseconds(1);  // only the byte pacing is under test
  SetupLink link(Settings(), timing);
  ASSERT_EQ(link.OpenPort(), 0);
  const auto start = Clock::now();
  ASSERT_EQ(link.WriteFrame(frame), 0);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(110));
  EXPECT_EQ(ReceiveAtDevice(frame.size()), Text(frame));
}

TEST_F(SetupLinkTest, WriteGivesUpWhenTheLineTakesNoMore) {
  // The device side reads nothing, so the queues fill up and every further
  // byte is refused; without the refusal limit this would never end.
  LinkTiming timing = Quick();
  timing.byte_pause = std::chrono::milliseconds(0);
  SetupLink link(Settings(), timing);
  ASSERT_EQ(link.OpenPort(), 0);
  const Bytes endless(200000, 0x55);
  EXPECT_EQ(link.WriteFrame(endless), -1);
  EXPECT_LT(DrainDevice().size(), endless.size());
}

TEST_F(SetupLinkTest, ClosedLinkNeitherWritesNorReads) {
  SetupLink link(Settings(), Quick());
  std::vector<uint8_t> buffer(kReadCapacity);
  size_t length = 7;
  EXPECT_EQ(link.WriteFrame(Bytes{0xFE, 0xFF}), -1);
  EXPECT_EQ(link.ReadFrame(buffer, length), -1);
  EXPECT_EQ(length, 0u);
}

TEST_F(SetupLinkTest, ReadNeedsRoomForTheLongestFrame) {
  SetupLink link(Settings(), Quick());
  ASSERT_EQ(link.OpenPort(), 0);
  std::vector<uint8_t> small(kReadCapacity - 1);
  size_t length = 0;
  EXPECT_EQ(link.ReadFrame(small, length), -1);
}

struct ReadRow {
  const char* name;
  Bytes sent;
  int result;
  Bytes frame;
};

class SetupLinkReadTest : public SetupLinkTest, public ::testing::WithParamInterface<ReadRow> {};

TEST_P(SetupLinkReadTest, TakesOneFrame) {
  Bytes frame;
  EXPECT_EQ(ReadAfter(GetParam().sent, frame), GetParam().result);
  EXPECT_EQ(frame, GetParam().frame);
}

Bytes Repeated(uint8_t byte, size_t count, Bytes tail = {}) {
  Bytes bytes(count, byte);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SetupLinkReadTest,
    ::testing::Values(
        ReadRow{"plain frame",
                {0xFE, 0x00, 0x00, 0x01, 0x02, 0x18, 0x00, 0xAA, 0xBB, 0xFF},
                0,
                {0xFE, 0x00, 0x00, 0x01, 0x02, 0x18, 0x00, 0xAA, 0xBB, 0xFF}},
        ReadRow{"repeated start bytes dropped",
                {0xFE, 0xFE, 0xFE, 0x05, 0x06, 0xFF},
                0,
                {0xFE, 0x05, 0x06, 0xFF}},
        ReadRow{"later start byte kept", {0xFE, 0x05, 0xFE, 0x06, 0xFF}, 0, {0xFE, 0x05, 0xFE, 0x06, 0xFF}},
        ReadRow{"noise before the start byte skipped",
                {0x11, 0x22, 0xFF, 0xFE, 0x05, 0xFF},
                0,
                {0xFE, 0x05, 0xFF}},
        ReadRow{"only the first of two frames", {0xFE, 0x05, 0xFF, 0xFE, 0x06, 0xFF}, 0, {0xFE, 0x05, 0xFF}},
        ReadRow{"764 bytes of noise are still skipped",
                Repeated(0x11, 764, {0xFE, 0x05, 0xFF}),
                0,
                {0xFE, 0x05, 0xFF}},
        ReadRow{"765 bytes of noise fail", Repeated(0x11, 765, {0xFE, 0x05, 0xFF}), -1, {}},
        ReadRow{"no stop byte ends at 765 bytes", Repeated(0xFE, 1, Repeated(0x22, 800)), 0,
                Repeated(0xFE, 1, Repeated(0x22, 764))},
        ReadRow{"frame cut off by silence", {0xFE, 0x05, 0x06}, -1, {}}, ReadRow{"silence", {}, -1, {}}),
    test_support::RowName());

TEST_F(SetupLinkTest, SilenceFailsAfterTheAckTimeout) {
  Bytes frame;
  const auto start = Clock::now();
  EXPECT_EQ(ReadAfter({}, frame, 300), -1);
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(280));
  EXPECT_LT(elapsed, std::chrono::milliseconds(3000));
}

TEST_F(SetupLinkTest, CancelCutsTheWaitsShort) {
  std::atomic<bool> cancel{true};
  SetupLink link(Settings(60000), LinkTiming{}, &cancel);
  const auto start = Clock::now();
  EXPECT_EQ(link.OpenPort(), -1);
  EXPECT_FALSE(link.IsOpen());
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(400));
  // Nothing is held after the cancelled open.
  SetupLink next(Settings(), Quick());
  EXPECT_EQ(next.OpenPort(), 0);
}

}  // namespace
}  // namespace tarvo::setup
