// A serial line that brings a stray byte now and then, never quite silent
// for long enough to end a read by silence alone: every exchange still ends
// by its own deadline, counted from the command's sending.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "config/link/device_link.h"
#include "config/link/link_messages.h"
#include "protocol/frame.h"
#include "row_name.h"
#include "setup/setup_link.h"
#include "support/pty_fixture.h"
#include "support/recording.h"

namespace tarvo::link {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kSilence{300};
constexpr milliseconds kStrayEvery{100};  // well inside the silence
constexpr int kSpeedIndex38400 = 5;
constexpr const char* kCommand = "17,01,0d";

std::string WireOf(std::string_view command_text) {
  protocol::FrameBuffer frames;
  EXPECT_EQ(frames.BuildFrame(command_text), 0);
  const auto wire = frames.Wire();
  return {wire.begin(), wire.end()};
}

struct NoisyRow {
  std::string name;
  std::string before_noise;  // what the encoder sends once, right after the command
  char stray;                // then this byte, again and again
  bool answer_read;          // the exchange is a request: its answer is read too
};
void PrintTo(const NoisyRow& row, std::ostream* out) {
  *out << row.name;
}

// The library opens COM5; the test plays a noisy encoder on the master side.
class NoisyDevice : public test_support::PtyFixture {
 protected:
  void TearDown() override {
    StopNoise();
    PtyFixture::TearDown();
  }

  // Waits for `command` to arrive, sends `before_noise`, then `stray`
  // every kStrayEvery until told to stop (bounded by a minute).
  void StartNoise(const std::string& command, const std::string& before_noise, char stray) {
    noise_ = std::thread([this, command, before_noise, stray] {
      ReceiveAtDevice(command.size());
      if (!before_noise.empty()) {
        SendFromDevice(before_noise);
      }
      const auto give_up = Clock::now() + std::chrono::minutes(1);
      std::unique_lock lock(mutex_);
      while (!stop_ && Clock::now() < give_up) {
        if (stopped_.wait_for(lock, kStrayEvery, [this] { return stop_; })) {
          break;
        }
        lock.unlock();
        SendFromDevice(std::string(1, stray));
        lock.lock();
      }
    });
  }

  void StopNoise() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    stopped_.notify_all();
    if (noise_.joinable()) {
      noise_.join();
    }
  }

  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
  std::thread noise_;
};

class NoisyLineTest : public NoisyDevice, public ::testing::WithParamInterface<NoisyRow> {};

TEST_P(NoisyLineTest, TheExchangeEndsByItsDeadlineAsATimeOut) {
  const NoisyRow& row = GetParam();
  test_support::RecordingSink messages;
  LinkTimings timings;
  timings.serial_silence = kSilence;
  DeviceLink link(messages);
  link.SetTimings(timings);
  link.Configure("COM5", "", "", kSpeedIndex38400, 1);
  ASSERT_EQ(link.OpenLink(), 0);
  const milliseconds limit = SerialExchangeLimit(timings, link.Speed(), protocol::kFrameCapacity);

  StartNoise(WireOf(kCommand), row.before_noise, row.stray);
  const auto start = Clock::now();
  bool failed = link.SendCommand(kCommand) != 0;
  if (!failed && row.answer_read) {
    failed = link.ReadAnswerByte(0x2D) == -1;
  }
  const auto took = Clock::now() - start;
  StopNoise();

  EXPECT_TRUE(failed);
  EXPECT_EQ(messages.Warnings(), std::vector<std::string>{TimeoutText()});
  EXPECT_FALSE(link.IsOpen());
  // Generous: the point is that it ends at all, not when to the millisecond;
  // the stray bytes alone would have kept it going for over a minute.
  EXPECT_LT(took, limit + std::chrono::seconds(3));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NoisyLineTest,
    ::testing::Values(NoisyRow{"stray bytes instead of the acknowledgement", "", '\x00', false},
                      NoisyRow{"a frame start then bytes that never end it", "\xFE", '\x01', false},
                      NoisyRow{"stray bytes after the acknowledgement instead of the answer", WireOf("18,00"),
                               '\x00', true}),
    test_support::RowName{});

using NoisySetupLineTest = NoisyDevice;

TEST_F(NoisySetupLineTest, TheSetupLinksReadEndsByItsLimit) {
  setup::LinkSettings settings;
  settings.port_name = "COM5";
  settings.ack_timeout_ms = static_cast<int32_t>(kSilence.count());
  setup::LinkTiming timing;
  timing.settle = milliseconds(1);
  timing.byte_pause = milliseconds(1);
  setup::SetupLink link(settings, timing);
  ASSERT_EQ(link.OpenPort(), 0);
  const std::string command = WireOf(kCommand);
  StartNoise(command, "", '\x00');
  ASSERT_EQ(link.WriteFrame(std::span(reinterpret_cast<const uint8_t*>(command.data()), command.size())), 0);
  std::vector<uint8_t> buffer(setup::kReadCapacity);
  size_t length = 0;
  const auto start = Clock::now();
  EXPECT_EQ(link.ReadFrame(buffer, length), -1);
  const auto took = Clock::now() - start;
  StopNoise();
  EXPECT_EQ(length, 0U);
  EXPECT_LT(took, link.ReadLimit() + std::chrono::seconds(3));
}

}  // namespace
}  // namespace tarvo::link
