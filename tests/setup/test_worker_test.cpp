#include "setup/test_worker.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/frame.h"
#include "sim_fixture.h"

namespace tarvo::setup {
namespace {

// The status field, the buttons and the speed, written from the worker thread.
class StatusRecorder : public TestObserver {
 public:
  void ShowStatus(std::string_view text) override {
    const std::lock_guard lock(mutex_);
    statuses_.emplace_back(text);
  }
  void SetButtonsEnabled(bool enabled) override {
    const std::lock_guard lock(mutex_);
    buttons_.push_back(enabled);
  }
  void SpeedFound(long speed) override {
    const std::lock_guard lock(mutex_);
    speeds_.push_back(speed);
  }
  std::vector<std::string> Statuses() const {
    const std::lock_guard lock(mutex_);
    return statuses_;
  }
  std::vector<bool> Buttons() const {
    const std::lock_guard lock(mutex_);
    return buttons_;
  }
  std::vector<long> Speeds() const {
    const std::lock_guard lock(mutex_);
    return speeds_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> statuses_;
  std::vector<bool> buttons_;
  std::vector<long> speeds_;
};

class MemoryStore : public SettingsStore {
 public:
  // `observer` (may be null): the buttons it saw are noted at every write.
  explicit MemoryStore(const StatusRecorder* observer = nullptr) : observer_(observer) {}
  // The button changes seen before each write, in order of the writes.
  std::vector<std::vector<bool>> ButtonsAtWrites() const {
    const std::lock_guard lock(mutex_);
    return buttons_at_writes_;
  }
  std::optional<std::string> ReadText(std::string_view name) override {
    const std::lock_guard lock(mutex_);
    const auto found = texts_.find(std::string(name));
    return found == texts_.end() ? std::nullopt : std::optional(found->second);
  }
  std::optional<int32_t> ReadNumber(std::string_view) override { return std::nullopt; }
  int WriteText(std::string_view name, std::string_view value) override {
    const std::lock_guard lock(mutex_);
    if (observer_ != nullptr) {
      buttons_at_writes_.push_back(observer_->Buttons());
    }
    texts_[std::string(name)] = value;
    return 0;
  }
  int WriteNumber(std::string_view, int32_t) override { return 0; }

 private:
  const StatusRecorder* observer_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> texts_;
  std::vector<std::vector<bool>> buttons_at_writes_;
};

// The statuses of the speeds that stay unanswered, in the order tried.
std::vector<std::string> Unanswered(std::initializer_list<long> speeds) {
  std::vector<std::string> statuses;
  for (const long speed : speeds) {
    statuses.push_back("Teste " + std::to_string(speed) + " baud...");
    statuses.push_back("Lese Data mit " + std::to_string(speed) + " Baud...");
  }
  return statuses;
}

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

class TestWorkerTest : public test_support::SimulatorFixture {
 protected:
  TestJob Job() {
    TestJob job;
    job.settings = Settings();
    job.link_timing = Quick();
    job.timing.answer_wait = std::chrono::milliseconds(20);
    return job;
  }

  void RunToEnd(const TestJob& job) {
    TestWorker worker(status_, &store_);
    ASSERT_EQ(worker.Start(job), 0);
    worker.Join();
  }

  StatusRecorder status_;
  MemoryStore store_{&status_};
};

TEST_F(TestWorkerTest, FindsAnEncoderAt19200ThatAcknowledges) {
  StartEncoder(19200);
  store_.WriteText("Speed", "9600");
  RunToEnd(Job());
  const auto expected =
      Joined(Joined({"Öffne COM Port..."}, Unanswered({9600, 4800, 38400, 2400, 19200})),
             {"Lese Antwort mit 19200 Baud.", "Öffne COM Port...", "Sende Data...", "Lese Daten...",
              "Coder sendet ACK Frame. Port Geschwindogkeit ist '19200' Baud. "});
  EXPECT_EQ(status_.Statuses(), expected);
  EXPECT_EQ(store_.ReadText("Speed"), "19200");
  EXPECT_EQ(status_.Speeds(), std::vector<long>{19200});
  EXPECT_EQ(status_.Buttons(), (std::vector<bool>{false, true}));
  // The buttons come back before the speed is stored (the test's own write
  // of 9600 above saw none).
  EXPECT_EQ(store_.ButtonsAtWrites(), (std::vector<std::vector<bool>>{{}, {false, true}}));
  // Requests at the four wrong speeds never reached the encoder.
  EXPECT_EQ(encoder_->CommandCount(), 2);
}

TEST_F(TestWorkerTest, EncoderWithoutAcknowledgements) {
  sim::EncoderOptions options;
  options.acknowledge = false;
  StartEncoder(19200, options);
  RunToEnd(Job());
  const auto statuses = status_.Statuses();
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back(), "Coder sendet keinen ACK Frame. Port Geschwindogkeit ist '19200' Baud. ");
  EXPECT_EQ(store_.ReadText("Speed"), "19200");
}

TEST_F(TestWorkerTest, DamagedFirstReplyCountsAsAcknowledgement) {
  // The second request's first reply has a bad CRC: it is taken as the
  // acknowledgement, as the program always did.
  sim::EncoderOptions options;
  options.acknowledge = false;
  options.faults = sim::FaultPlan({sim::FaultRule{sim::FaultKind::kBadCrc, 0, 2, 2}});
  StartEncoder(9600, options);
  RunToEnd(Job());
  EXPECT_EQ(status_.Statuses().back(), "Coder sendet ACK Frame. Port Geschwindogkeit ist '9600' Baud. ");
}

TEST_F(TestWorkerTest, NoSecondAnswerEndsTheTest) {
  // Commands 1 answers, command 2 gets nothing at all.
  sim::EncoderOptions options;
  options.faults = sim::FaultPlan(
      {sim::FaultRule{sim::FaultKind::kNoAck, 0, 2, 2}, sim::FaultRule{sim::FaultKind::kNoAnswer, 0, 2, 2}});
  StartEncoder(9600, options);
  RunToEnd(Job());
  EXPECT_EQ(status_.Statuses().back(), "Keine Antwort vom Coder!");
  EXPECT_FALSE(store_.ReadText("Speed").has_value());
  EXPECT_TRUE(status_.Speeds().empty());
  EXPECT_EQ(status_.Buttons(), (std::vector<bool>{false, true}));
}

TEST_F(TestWorkerTest, PortThatDoesNotExistEndsAtOnce) {
  MapToNothing("COM7");
  for (const char* port : {"COM7", "COM67"}) {
    StatusRecorder status;
    TestJob job = Job();
    job.settings.port_name = port;
    TestWorker worker(status, &store_);
    ASSERT_EQ(worker.Start(job), 0);
    worker.Join();
    EXPECT_EQ(status.Statuses(),
              (std::vector<std::string>{"Öffne COM Port...", "COM Port kann nicht geöffnet werden!"}))
        << port;
    EXPECT_EQ(status.Buttons(), (std::vector<bool>{false, true}));
  }
  EXPECT_FALSE(store_.ReadText("Speed").has_value());
}

TEST_F(TestWorkerTest, SilentLineTriesAllNineSpeeds) {
  StartEncoder(115200);  // answers at no speed the test tries
  const auto start = std::chrono::steady_clock::now();
  RunToEnd(Job());
  const auto expected = Joined(
      Joined({"Öffne COM Port..."}, Unanswered({9600, 4800, 38400, 2400, 19200, 57600, 1200, 600, 300})),
      {"Geschwindogkeit kann nicht ermittelt werden."});
  EXPECT_EQ(status_.Statuses(), expected);
  EXPECT_FALSE(store_.ReadText("Speed").has_value());
  EXPECT_EQ(status_.Buttons(), (std::vector<bool>{false, true}));
  // Nine rounds of settle, wait and 150 ms read time-out.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(9 * 150));
}

TEST_F(TestWorkerTest, RequestsShareTheFrameCounterAndSkipZero) {
  StartEncoder(9600);
  protocol::ResetSequenceCounter(254);
  RunToEnd(Job());
  const auto requests = encoder_side_.Received();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0][protocol::kSequencePosition], 254);
  EXPECT_EQ(requests[1][protocol::kSequencePosition], 255);
  EXPECT_EQ(std::vector<uint8_t>(requests[0].begin() + 5, requests[0].end() - 3),
            (std::vector<uint8_t>{0x17, 0x02, 0x3B, 0x00}));
  // After 255 the shared counter goes on at 1, also for the assignment frames.
  EXPECT_EQ(protocol::TakeSequenceNumber(), 1);
}

TEST_F(TestWorkerTest, RequestFrameLayout) {
  const auto frame = ConnectionTestFrame(0x42);
  ASSERT_EQ(frame.size(), 12u);
  EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 9),
            (std::vector<uint8_t>{0xFE, 0x00, 0x00, 0x42, 0x04, 0x17, 0x02, 0x3B, 0x00}));
  EXPECT_EQ(frame.back(), 0xFF);
  EXPECT_EQ(protocol::CheckFrameCrc(frame), 0);
}

TEST_F(TestWorkerTest, ClosingTheDialogStopsTheRunAndWaitsForIt) {
  StartEncoder(115200);
  TestJob job = Job();
  job.link_timing = LinkTiming{};
  job.timing = TestTiming{};
  job.settings.ack_timeout_ms = 60000;
  const auto start = std::chrono::steady_clock::now();
  {
    TestWorker worker(status_, &store_);
    ASSERT_EQ(worker.Start(job), 0);
    EXPECT_EQ(worker.Start(job), -1);
    const auto deadline = start + std::chrono::seconds(5);
    while (status_.Statuses().size() < 3 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(status_.Statuses(), (std::vector<std::string>{"Öffne COM Port...", "Teste 9600 baud...",
                                                          "Lese Data mit 9600 Baud..."}));
  EXPECT_EQ(status_.Buttons(), (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace tarvo::setup
