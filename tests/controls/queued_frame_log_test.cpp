#include "controls/queued_frame_log.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tarvo::controls {
namespace {

TEST(QueuedFrameLogTest, QueuesLinesOnlyWhileSwitchedOn) {
  int wakes = 0;
  QueuedFrameLog log([&wakes] { ++wakes; });
  const std::array<uint8_t, 3> frame{0xFE, 0x0A, 0xFF};

  log.LogFrame(FrameDirection::kSent, frame);
  EXPECT_FALSE(log.IsLogging());
  EXPECT_TRUE(log.TakeLines().empty());
  EXPECT_EQ(wakes, 0);

  log.SetLogging(true);
  log.LogFrame(FrameDirection::kSent, frame);
  log.LogFrame(FrameDirection::kReceived, {});
  log.LogFrame(static_cast<FrameDirection>(0), frame);
  // One request covers every line queued until it is served.
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(log.TakeLines(), (std::vector<std::string>{"-> FE 0A FF ", "<- ", "FE 0A FF "}));
  EXPECT_TRUE(log.TakeLines().empty());

  log.LogFrame(FrameDirection::kReceived, frame);
  EXPECT_EQ(wakes, 2);
  log.SetLogging(false);
  log.LogFrame(FrameDirection::kSent, frame);
  // Switching off keeps what was queued before.
  EXPECT_EQ(log.TakeLines(), std::vector<std::string>{"<- FE 0A FF "});
}

TEST(QueuedFrameLogTest, FrameLongerThanTheOldLineBuffer) {
  QueuedFrameLog log([] {});
  log.SetLogging(true);
  const std::vector<uint8_t> frame(1000, 0xAB);
  log.LogFrame(FrameDirection::kSent, frame);
  const std::vector<std::string> lines = log.TakeLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 3u + 3u * frame.size());
  EXPECT_EQ(lines[0].substr(lines[0].size() - 6), "AB AB ");
}

// Several logging threads and one taker standing in for the window: every
// line arrives once, each thread's lines in its own order, and whenever lines
// are waiting a wake-up has been requested after they were queued, so the
// window is never left with lines it was not asked to take.
TEST(QueuedFrameLogTest, LinesFromSeveralThreadsArriveInOrder) {
  constexpr int kThreads = 4;
  constexpr int kLinesPerThread = 2000;
  std::mutex wake_mutex;
  std::condition_variable woken;
  int wakes = 0;  // guarded by wake_mutex
  QueuedFrameLog log([&] {
    {
      const std::lock_guard lock(wake_mutex);
      ++wakes;
    }
    woken.notify_one();
  });
  log.SetLogging(true);

  std::vector<std::thread> loggers;
  for (int thread = 0; thread < kThreads; ++thread) {
    loggers.emplace_back([&log, thread] {
      for (int n = 0; n < kLinesPerThread; ++n) {
        const std::array<uint8_t, 3> frame{static_cast<uint8_t>(thread), static_cast<uint8_t>(n >> 8),
                                           static_cast<uint8_t>(n & 0xFF)};
        log.LogFrame(FrameDirection::kSent, frame);
      }
    });
  }

  std::array<int, kThreads> next{};
  int received = 0;
  int served_wakes = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (received < kThreads * kLinesPerThread && std::chrono::steady_clock::now() < deadline) {
    // The window only takes lines when it was woken.
    {
      std::unique_lock lock(wake_mutex);
      if (!woken.wait_until(lock, deadline, [&] { return wakes != served_wakes; })) {
        break;
      }
      served_wakes = wakes;
    }
    for (const std::string& line : log.TakeLines()) {
      unsigned thread = 0;
      unsigned high = 0;
      unsigned low = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "-> %2X %2X %2X ", &thread, &high, &low), 3) << line;
      ASSERT_LT(thread, unsigned{kThreads});
      EXPECT_EQ(static_cast<int>(high << 8 | low), next[thread]) << "thread " << thread;
      next[thread] = static_cast<int>(high << 8 | low) + 1;
      ++received;
    }
  }
  for (std::thread& logger : loggers) {
    logger.join();
  }
  EXPECT_EQ(received, kThreads * kLinesPerThread);
  EXPECT_TRUE(log.TakeLines().empty());
}

}  // namespace
}  // namespace tarvo::controls
