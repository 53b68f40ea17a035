// One run at a time off the owner's thread: refused starts, stops that reach
// the body, what the owner learns afterwards, and that nothing outlives the
// owner.
#include "protocol/background_work.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "row_name.h"

namespace tarvo {
namespace {

using namespace std::chrono_literals;

// Waits for `stop` for ten seconds at most; whether it came.
bool WaitForStop(const std::stop_token& stop) {
  // Guards no data; it is here only because waiting on a condition variable needs a lock.
  std::mutex mutex;
  std::condition_variable_any never;
  std::unique_lock lock(mutex);
  // The predicate is never true and nobody notifies, so only a stop or the ten seconds end the
  // wait; a stop requested earlier ends it at once. The wait's own result would be false either
  // way, which is why the token is asked afterwards.
  never.wait_for(lock, stop, 10s, [] { return false; });
  return stop.stop_requested();
}

// Set once from any thread, waited for (ten seconds at most) on another.
class Signal {
 public:
  // Notifies with the mutex still held, so a waiter cannot return from Wait before the
  // notification has been sent.
  void Set() {
    std::lock_guard lock(mutex_);
    set_ = true;
    changed_.notify_all();
  }
  bool Wait() {
    std::unique_lock lock(mutex_);
    // The flag is checked before sleeping, so a Set that came first is not missed. The result is
    // false if the time ran out.
    return changed_.wait_for(lock, 10s, [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

// What the owner shows, as lines; its own CancelToken is never stopped, so a
// body that sees a stop has it from the run.
class RecordingNotice : public ProgressNotice {
 public:
  // The text is noted as its enum number: kReadingDevice appears as "show 117" in the rows below.
  void Show(NoticeText text) override { Add("show " + std::to_string(static_cast<int>(text))); }
  void Step(int done, int total) override {
    Add("step " + std::to_string(done) + "/" + std::to_string(total));
  }
  void Hide() override { Add("hide"); }

  // Returns a copy made under the lock, because the run's thread may be adding lines at the same
  // time.
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  void Add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }

  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Compares field by field, so a failure says which one differs. Expected values are written in the
// order result, cancelled, completed, total.
void ExpectOutcome(const RunOutcome& actual, const RunOutcome& expected) {
  EXPECT_EQ(actual.result, expected.result);
  EXPECT_EQ(actual.cancelled, expected.cancelled);
  EXPECT_EQ(actual.completed, expected.completed);
  EXPECT_EQ(actual.total, expected.total);
}

TEST(BackgroundWorkTest, SecondStartIsRefusedWhileTheFirstRunsAndTheStopReachesIt) {
  BackgroundWork work;
  Signal started;
  std::atomic<int> second_runs{0};
  ASSERT_TRUE(work.Start([&](std::stop_token stop) {
    started.Set();
    return WaitForStop(stop) ? -1 : 0;
  }));
  // Without this wait the first body might not have begun yet, and the checks below are about a
  // run that is under way.
  ASSERT_TRUE(started.Wait());
  EXPECT_TRUE(work.Running());
  EXPECT_FALSE(work.StopRequested());
  // The refused body would raise second_runs; the count is read only after Join and must still be
  // zero.
  EXPECT_FALSE(work.Start([&](std::stop_token) { return ++second_runs; }));

  work.RequestStop();
  EXPECT_TRUE(work.StopRequested());
  work.Join();
  EXPECT_FALSE(work.Running());
  EXPECT_EQ(second_runs, 0);
  ExpectOutcome(work.Outcome(), {-1, true, 0, 0});
}

TEST(BackgroundWorkTest, NextRunStartsWithoutJoinOnceTheLastHasEndedAndGetsAFreshStop) {
  BackgroundWork work;
  Signal ended;
  ASSERT_TRUE(
      work.Start([](std::stop_token stop) { return WaitForStop(stop) ? -1 : 0; }, [&ended] { ended.Set(); }));
  work.RequestStop();
  // Waits for the end handler and not with Join, because the point is that the next Start is
  // accepted without one.
  ASSERT_TRUE(ended.Wait());
  EXPECT_FALSE(work.Running());

  // Empty until the second body has run, so a body that never ran fails the comparison with false.
  // The plain type is enough because it is read only after Join.
  std::optional<bool> stopped_at_start;
  ASSERT_TRUE(work.Start([&](std::stop_token stop) {
    stopped_at_start = stop.stop_requested();
    return 5;
  }));
  work.Join();
  EXPECT_EQ(stopped_at_start, false);
  EXPECT_FALSE(work.StopRequested());
  ExpectOutcome(work.Outcome(), {5, false, 0, 0});
}

TEST(BackgroundWorkTest, EndHandlerRunsOnceAfterRunningHasTurnedFalse) {
  BackgroundWork work;
  std::atomic<int> ends{0};
  // Starts as true, so a handler that never ran fails the last check.
  std::atomic<bool> running_seen_at_end{true};
  ASSERT_TRUE(work.Start([](std::stop_token) { return 0; },
                         [&] {
                           running_seen_at_end = work.Running();
                           ++ends;
                         }));
  // Join has to cover the end handler too, as its results are read right after it.
  work.Join();
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(running_seen_at_end);
}

TEST(BackgroundWorkTest, DestructorStopsTheRunAndWaitsForItsEnd) {
  // Declared outside the block so that they outlive the work object, whose destructor is still
  // running the body and the end handler.
  std::atomic<bool> saw_stop{false};
  std::atomic<bool> body_done{false};
  std::atomic<bool> ended{false};
  Signal started;
  {
    BackgroundWork work;
    ASSERT_TRUE(work.Start(
        [&](std::stop_token stop) {
          started.Set();
          saw_stop = WaitForStop(stop);
          // A body that takes a moment to wind down is still waited for.
          std::this_thread::sleep_for(20ms);
          body_done = true;
          return -1;
        },
        [&] { ended = true; }));
    // Makes sure the body is running when the block ends and the destructor has to stop it.
    ASSERT_TRUE(started.Wait());
  }
  EXPECT_TRUE(saw_stop);
  // Would still be false if the destructor only requested the stop and did not wait out the 20 ms.
  EXPECT_TRUE(body_done);
  EXPECT_TRUE(ended);
}

// How a run with a notice ends, and what the owner learns and was shown.
enum class OwnerStop { kNone, kRightAfterStart, kAfterTheEnd };

// One run with a notice: what the body does, when the owner asks for a stop, and the outcome and
// lines expected afterwards. The body also receives the work object, so that a row can stop its
// own run from inside.
struct EndRow {
  std::string name;
  std::function<int(BackgroundWork& work, ProgressNotice& notice)> body;
  OwnerStop owner_stop;
  RunOutcome expected;
  std::vector<std::string> shown;
};
// GoogleTest calls this to print a row; without it the row would appear as raw bytes.
void PrintTo(const EndRow& row, std::ostream* out) {
  *out << row.name;
}

// Announces exchanges `first`..`last` of `total`.
void Steps(ProgressNotice& notice, int first, int last, int total) {
  for (int done = first; done <= last; ++done) {
    notice.Step(done, total);
  }
}

class BackgroundWorkEndTest : public ::testing::TestWithParam<EndRow> {};

// Takes each row through one run, with the owner's stop either left out, sent right after Start or
// sent after Join. A step is announced before its exchange is done, so a run that fails at step n
// has completed n - 1, while a successful one has completed them all.
TEST_P(BackgroundWorkEndTest, OutcomeCountsTheStepsAndTheStop) {
  const EndRow& row = GetParam();
  BackgroundWork work;
  RecordingNotice notice;
  // The body gets a notice from the run, not the owner's own: its calls still reach the owner's
  // notice, and its CancelToken carries the run's stop.
  ASSERT_TRUE(work.Start(notice, [&](ProgressNotice& run_notice) { return row.body(work, run_notice); }));
  // May arrive before the body has begun. The row for it announces its steps before looking at the
  // token, so the lines are the same either way.
  if (row.owner_stop == OwnerStop::kRightAfterStart) {
    work.RequestStop();
  }
  work.Join();
  // The run is over by now, yet the request can still change the outcome, which is read after it.
  if (row.owner_stop == OwnerStop::kAfterTheEnd) {
    work.RequestStop();
  }
  ExpectOutcome(work.Outcome(), row.expected);
  EXPECT_EQ(notice.Lines(), row.shown);
}

INSTANTIATE_TEST_SUITE_P(Rows, BackgroundWorkEndTest,
                         ::testing::Values(EndRow{"runs through its table",
                                                  [](BackgroundWork&, ProgressNotice& notice) {
                                                    notice.Show(NoticeText::kReadingDevice);
                                                    // Steps 1 to 4 of 4 and a result of 0: the last
                                                    // exchange counts as well, giving 4 of 4.
                                                    Steps(notice, 1, 4, 4);
                                                    notice.Hide();
                                                    return 0;
                                                  },
                                                  OwnerStop::kNone,
                                                  {0, false, 4, 4},
                                                  {"show 117", "step 1/4", "step 2/4", "step 3/4", "step 4/4",
                                                   "hide"}},
                                           EndRow{"owner stops it inside its table",
                                                  [](BackgroundWork&, ProgressNotice& notice) {
                                                    // Step 2 is announced when the stop ends the run, so
                                                    // only exchange 1 counts as completed: 1 of 5.
                                                    Steps(notice, 1, 2, 5);
                                                    return WaitForStop(notice.CancelToken()) ? -1 : 0;
                                                  },
                                                  OwnerStop::kRightAfterStart,
                                                  {-1, true, 1, 5},
                                                  {"step 1/5", "step 2/5"}},
                                           EndRow{"stops itself from its own thread",
                                                  [](BackgroundWork& work, ProgressNotice& notice) {
                                                    notice.Step(1, 3);
                                                    // Called on the run's own thread, so it must not
                                                    // wait for the run to end; the token shows the stop
                                                    // as soon as the call returns.
                                                    work.RequestStop();
                                                    return notice.CancelToken().stop_requested() ? -1 : 0;
                                                  },
                                                  OwnerStop::kNone,
                                                  {-1, true, 0, 3},
                                                  {"step 1/3"}},
                                           EndRow{"fails without a stop",
                                                  [](BackgroundWork&, ProgressNotice& notice) {
                                                    // Fails with step 3 announced, which gives 2 of 6.
                                                    // Without a stop the outcome is not marked
                                                    // cancelled, whatever the error.
                                                    Steps(notice, 1, 3, 6);
                                                    return -3;
                                                  },
                                                  OwnerStop::kNone,
                                                  {-3, false, 2, 6},
                                                  {"step 1/6", "step 2/6", "step 3/6"}},
                                           // The user's cancel may arrive while the owner is still collecting
                                           // a run that failed by itself.
                                           EndRow{"fails and the stop comes after its end",
                                                  [](BackgroundWork&, ProgressNotice& notice) {
                                                    // The late stop marks this failed run as cancelled;
                                                    // the next row has the same late stop but a result
                                                    // of 0 and stays uncancelled, with its 1 of 1
                                                    // intact.
                                                    notice.Step(1, 2);
                                                    return -1;
                                                  },
                                                  OwnerStop::kAfterTheEnd,
                                                  {-1, true, 0, 2},
                                                  {"step 1/2"}},
                                           EndRow{"succeeds and the stop comes after its end",
                                                  [](BackgroundWork&, ProgressNotice& notice) {
                                                    notice.Step(1, 1);
                                                    return 0;
                                                  },
                                                  OwnerStop::kAfterTheEnd,
                                                  {0, false, 1, 1},
                                                  {"step 1/1"}}),
                         test_support::RowName{});

TEST(BackgroundWorkTest, ARunWithoutANoticeLeavesNoStepsFromTheRunBefore) {
  BackgroundWork work;
  RecordingNotice notice;
  // By the counting in the rows above this run stands at 2 of 8; the next one has no notice and
  // must report 0 of 0, not these numbers.
  ASSERT_TRUE(work.Start(notice, [](ProgressNotice& run_notice) {
    Steps(run_notice, 1, 3, 8);
    return -1;
  }));
  work.Join();
  ASSERT_TRUE(work.Start([](std::stop_token) { return -2; }));
  work.Join();
  ExpectOutcome(work.Outcome(), {-2, false, 0, 0});
}

TEST(StopFlagTest, RaisedByTheStopWhetherItCameBeforeOrAfter) {
  struct Row {
    const char* name;
    bool stop_before;
    bool stop_after;
    bool raised;
  };
  for (const Row& row : {Row{"never stopped", false, false, false}, Row{"stopped before", true, false, true},
                         Row{"stopped after", false, true, true}}) {
    SCOPED_TRACE(row.name);
    // Each row needs a new source, as a requested stop cannot be taken back.
    std::stop_source source;
    if (row.stop_before) {
      source.request_stop();
    }
    // Built between the two possible stops: it has to take over one that has already come and
    // still follow one that comes later.
    const StopFlag flag(source.get_token());
    if (row.stop_after) {
      source.request_stop();
    }
    // Read without waiting, so the flag must be up by the time request_stop has returned.
    EXPECT_EQ(flag.Flag().load(), row.raised);
  }
  // A token without a source can never be stopped.
  EXPECT_FALSE(StopFlag(std::stop_token{}).Flag().load());
}

}  // namespace
}  // namespace tarvo
