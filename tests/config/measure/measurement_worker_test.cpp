// The measurement run against the in-process encoder simulator: what it
// sends, when it stops, and that it never outlives its owner.
#include "config/measure/measurement_worker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/link/link_messages.h"
#include "measure_test_support.h"

namespace tarvo::measure {
namespace {

using link::TimeoutText;
using ::tarvo::test_support::RecordingSink;
using test_support::HookedLog;
using test_support::SentRequests;
using test_support::SimulatedEncoder;
using test_support::WaitFor;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// What a run handed back, for the test thread to wait on.
class RunRecord {
 public:
  // Both handlers capture this record, so it has to outlive the run. In the tests the worker is a
  // local variable and is gone before the fixture's members are.
  MeasurementWorker::Handlers Handlers() {
    return {[this](const device::DynamicReadings& readings) {
              std::unique_lock lock(mutex_);
              cycles_.push_back(readings);
              // Wakes WaitCycles before the gate is tested, so the test thread learns of the cycle
              // while the run is still held in it. The wait below gives up the mutex meanwhile and
              // ends after ten seconds even if the gate stays closed.
              changed_.notify_all();
              // A closed gate holds the run inside its cycle.
              changed_.wait_for(lock, 10s, [this] { return gate_open_; });
            },
            [this] {
              std::lock_guard lock(mutex_);
              ++finished_;
              changed_.notify_all();
            }};
  }

  // The count is the total since the record was made, not since the last call or the last start.
  // The wait returns at once if the total has already been reached.
  bool WaitCycles(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return cycles_.size() >= count; });
  }
  bool WaitFinished(int count = 1) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return finished_ >= count; });
  }
  void SetGate(bool open) {
    std::lock_guard lock(mutex_);
    gate_open_ = open;
    changed_.notify_all();
  }
  // Hands out a copy made under the lock, so the caller can go through it while a run adds more.
  std::vector<device::DynamicReadings> Cycles() const {
    std::lock_guard lock(mutex_);
    return cycles_;
  }
  int Finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<device::DynamicReadings> cycles_;
  int finished_ = 0;
  // Open from the start, so a run passes straight through unless a test closes the gate.
  bool gate_open_ = true;
};

class MeasurementWorkerTest : public ::testing::Test {
 protected:
  std::unique_ptr<MeasurementWorker> MakeWorker(const link::ConnectionSettings& connection) {
    auto worker = std::make_unique<MeasurementWorker>(connection, link::LineProfile{}, sink_, &log_);
    worker->SetTimings(test_support::ShortTimings());
    // A short pause between cycles lets several of them pass quickly.
    worker->SetCyclePause(10ms);
    return worker;
  }

  SimulatedEncoder sim_;
  RecordingSink sink_;
  HookedLog log_;
  RunRecord record_;
};

TEST_F(MeasurementWorkerTest, PollsBothSetsInTurnWithMovingReadingsUntilStopped) {
  auto worker = MakeWorker(sim_.Connection());
  ASSERT_EQ(worker->Start(record_.Handlers()), MeasurementWorker::StartResult::kStarted);
  ASSERT_TRUE(record_.WaitCycles(3));
  worker->Stop();
  // Stop only asks the run to end; the finished handler tells when it has. Only then are the
  // cycles and the log complete enough to be compared.
  ASSERT_TRUE(record_.WaitFinished());
  EXPECT_FALSE(worker->Running());
  EXPECT_FALSE(worker->Busy());

  const auto cycles = record_.Cycles();
  const auto requests = SentRequests(log_.Lines());
  // A stop never splits a cycle, so each recorded cycle stands for exactly two requests, 0x20
  // first and 0x21 second.
  ASSERT_EQ(requests.size(), 2 * cycles.size());
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i], i % 2 == 0 ? 0x20 : 0x21) << i;
  }
  // Simulated time moves on between cycles, and with it every reading the
  // displays use.
  for (size_t i = 1; i < cycles.size(); ++i) {
    EXPECT_NE(cycles[i][0], cycles[i - 1][0]);
    EXPECT_NE(cycles[i][1], cycles[i - 1][1]);
    EXPECT_NE(cycles[i][2], cycles[i - 1][2]);
  }
  EXPECT_TRUE(sink_.Warnings().empty());
  EXPECT_EQ(sim_.Server().ConnectionsAccepted(), 1);
  // The server notices the closed connection in its own time, so the count is polled.
  EXPECT_TRUE(WaitFor([&] { return sim_.Server().ConnectionsClosed() == 1; }));
}

TEST_F(MeasurementWorkerTest, StopDuringAnExchangeLetsTheCycleFinishThenClosesTheLink) {
  auto worker = MakeWorker(sim_.Connection());
  MeasurementWorker* running = worker.get();
  // The hook runs on the sending thread, so Stop is called from inside the run with the first
  // frame that goes out. It must not wait for the run to end, or the run would wait for itself.
  log_.OnSent([running] { running->Stop(); });
  ASSERT_EQ(worker->Start(record_.Handlers()), MeasurementWorker::StartResult::kStarted);
  ASSERT_TRUE(record_.WaitFinished());
  EXPECT_EQ(record_.Cycles().size(), 1u);
  EXPECT_EQ(SentRequests(log_.Lines()), (std::vector<int>{0x20, 0x21}));
  EXPECT_TRUE(WaitFor([&] { return sim_.Server().ConnectionsClosed() == 1; }));
  EXPECT_FALSE(worker->Running());
}

TEST_F(MeasurementWorkerTest, OneRunAtATimeAndAStoppedRunMustFinishFirst) {
  auto worker = MakeWorker(sim_.Connection());
  // Closed before the start, so that the very first cycle is held and the states in between can be
  // looked at.
  record_.SetGate(false);
  ASSERT_EQ(worker->Start(record_.Handlers()), MeasurementWorker::StartResult::kStarted);
  EXPECT_EQ(worker->Start(record_.Handlers()), MeasurementWorker::StartResult::kAlreadyRunning);
  ASSERT_TRUE(record_.WaitCycles(1));  // the run is held inside its first cycle
  worker->Stop();
  // Between the stop and the end of the run the worker is no longer running but still busy, and a
  // new start is refused.
  EXPECT_FALSE(worker->Running());
  EXPECT_TRUE(worker->Busy());
  EXPECT_EQ(worker->Start(record_.Handlers()), MeasurementWorker::StartResult::kStillFinishing);
  record_.SetGate(true);
  ASSERT_TRUE(record_.WaitFinished());
  EXPECT_EQ(sim_.Server().ConnectionsAccepted(), 1);

  ASSERT_EQ(worker->Start(record_.Handlers()), MeasurementWorker::StartResult::kStarted);
  // The held first run left one cycle in the record, so a total of two means that the second run
  // has delivered one.
  ASSERT_TRUE(record_.WaitCycles(2));
  worker->Stop();
  ASSERT_TRUE(record_.WaitFinished(2));
  EXPECT_EQ(sim_.Server().ConnectionsAccepted(), 2);
}

TEST_F(MeasurementWorkerTest, SerialPortThatCannotOpenEndsAtOnceSilentlyAndStartWorksAgain) {
  const std::filesystem::path ports = std::filesystem::temp_directory_path() / "measure-no-ports";
  std::filesystem::create_directories(ports);
  // Set before the worker is made and pointing to a folder of the test's own, so that a port of
  // the machine is not found there.
  ASSERT_EQ(::setenv("TARVO_PORTS_DIR", ports.c_str(), 1), 0);
  link::ConnectionSettings connection;
  connection.PortName = "COM67";  // neither in the ports folder nor a /dev/ttyS66
  auto worker = MakeWorker(connection);
  for (int run = 1; run <= 2; ++run) {
    // The start itself succeeds; that the port cannot be opened shows only in a run that finishes
    // without a cycle. The run number doubles as the total of finished runs to wait for.
    ASSERT_EQ(worker->Start(record_.Handlers()), MeasurementWorker::StartResult::kStarted);
    ASSERT_TRUE(record_.WaitFinished(run));
    EXPECT_FALSE(worker->Running());
  }
  EXPECT_TRUE(record_.Cycles().empty());
  EXPECT_TRUE(log_.Lines().empty());
  EXPECT_TRUE(sink_.Warnings().empty());
  ::unsetenv("TARVO_PORTS_DIR");
  std::filesystem::remove_all(ports);
}

TEST_F(MeasurementWorkerTest, MissingAcknowledgementEndsTheRunWithOneWarning) {
  sim_.Fault(sim::FaultKind::kNoAck, 3);  // the first request of the second cycle
  auto worker = MakeWorker(sim_.Connection());
  ASSERT_EQ(worker->Start(record_.Handlers()), MeasurementWorker::StartResult::kStarted);
  ASSERT_TRUE(record_.WaitFinished());
  EXPECT_EQ(record_.Cycles().size(), 1u);
  // The first cycle used up commands 1 and 2. The third goes unacknowledged and is not sent again,
  // as that would add another 0x20.
  EXPECT_EQ(SentRequests(log_.Lines()), (std::vector<int>{0x20, 0x21, 0x20}));
  EXPECT_EQ(sink_.Warnings(), Strings{TimeoutText()});
  EXPECT_FALSE(worker->Running());
}

TEST_F(MeasurementWorkerTest, DestroyedDuringALongExchangeWaitsAndIsNotCalledBackAfterwards) {
  // The first request stays unanswered, which keeps the run waiting for as long as the short link
  // timings allow.
  sim_.Fault(sim::FaultKind::kNoAnswer, 1);
  std::atomic<bool> sent{false};
  log_.OnSent([&sent] { sent = true; });
  // These are atomic because the handlers run on the worker's thread while the test thread sets
  // the flag.
  std::atomic<bool> destroyed{false};
  std::atomic<int> late_calls{0};
  MeasurementWorker::Handlers handlers{
      [&](const device::DynamicReadings&) { late_calls += destroyed ? 1 : 0; },
      [&] { late_calls += destroyed ? 1 : 0; }};
  auto worker = MakeWorker(sim_.Connection());
  ASSERT_EQ(worker->Start(handlers), MeasurementWorker::StartResult::kStarted);
  ASSERT_TRUE(WaitFor([&] { return sent.load(); }));
  worker.reset();  // inside the wait for the missing answer
  // Set only once the destructor has returned, so a handler called while it still waits does not
  // count as late.
  destroyed = true;
  EXPECT_EQ(late_calls, 0);
  // The warning is there because the destructor let the exchange run into its timeout instead of
  // cutting it off.
  EXPECT_EQ(sink_.Warnings(), Strings{TimeoutText()});
}

}  // namespace
}  // namespace tarvo::measure
