// Long-running work off the owner's thread, one run at a time: the setup
// program's send and connection test, the measurement loop and the encoder
// operations behind the status notice all run this way. A run is a body on a
// thread of its own; the owner may ask it to stop, which the body sees as its
// std::stop_token (or as its notice's CancelToken), and learns how it ended
// once it has.
//
// Threading: Start, Join, Running, StopRequested and Outcome belong to one
// owner thread. RequestStop may come from the owner or from the run's own
// thread (a handler the body calls). The body and the end handler run on the
// run's thread; what they use must outlive the run, which the destructor
// guarantees for the members of an owner that declares its BackgroundWork
// after them.
#pragma once

#include <atomic>
#include <functional>
#include <stop_token>
#include <thread>
#include <utility>

#include "protocol/reporting.h"

namespace tarvo {

class BackgroundWork {
 public:
  // Answers the run's result: 0 for success, as the operations do.
  using Body = std::function<int(std::stop_token stop)>;
  using NoticeBody = std::function<int(ProgressNotice& notice)>;
  // The run's last action, after Running() has turned false: an owner told
  // here may start the next run at once.
  using EndHandler = std::function<void()>;

  BackgroundWork() = default;
  // Asks a run under way to stop and waits for it.
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // Starts `body` on a new thread: true, or false while a run is under way
  // (then nothing happens). A finished run's thread is joined first; every
  // run gets a stop of its own, so a stop asked of one never reaches the next.
  bool Start(Body body, EndHandler on_end = {});
  // The same for a body that reports progress: it gets a notice that passes
  // its calls on to `notice` (from the run's thread) and whose CancelToken is
  // the run's stop. Its steps go into Outcome. `notice` must outlive the run.
  bool Start(ProgressNotice& notice, NoticeBody body, EndHandler on_end = {});

  // Asks the run to stop soon; Join waits for it. After the run's end it only
  // reaches Outcome.
  void RequestStop() { stop_.request_stop(); }
  // The stop of the current or last run was asked for.
  bool StopRequested() const { return stop_.stop_requested(); }
  // A body has been started that has not returned yet.
  bool Running() const { return running_.load(); }
  // Waits for the thread of the last run (its end handler included). Blocks:
  // never call it while the run may be waiting for the calling thread.
  void Join();

  // How the last run ended; valid once Running() answers false. A stop asked
  // for after that still counts, as MakeRunOutcome weighs it.
  RunOutcome Outcome() const;

 private:
  std::atomic<bool> running_{false};
  // Made before the run's thread, not taken from it: a body that stops
  // itself at once may be ahead of the owner storing the thread.
  std::stop_source stop_{std::nostopstate};
  // Written by the run before it clears running_, read by the owner after.
  int result_ = -1;
  int last_step_ = 0;
  int total_ = 0;
  std::jthread thread_;  // last: joined before the above go away
};

// For code that polls a flag rather than a token (the setup link): the flag
// turns true once `stop` is requested, also when that happened before.
class StopFlag {
 public:
  explicit StopFlag(std::stop_token stop) : raise_(std::move(stop), Raise{&flag_}) {}

  const std::atomic<bool>& Flag() const { return flag_; }

 private:
  struct Raise {
    std::atomic<bool>* flag;
    void operator()() const noexcept { flag->store(true); }
  };

  std::atomic<bool> flag_{false};
  std::stop_callback<Raise> raise_;  // after the flag it raises
};

}  // namespace tarvo
