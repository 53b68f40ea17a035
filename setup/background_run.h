// One run at a time on a thread of its own that can be asked to stop: what
// the send and test workers share. The run sees the request as the cancel
// flag the Run functions poll between frames.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace tarvo::setup {

class BackgroundRun {
 public:
  using Body = std::function<void(const std::atomic<bool>& cancel)>;

  BackgroundRun() = default;
  // Asks a run under way to stop and waits for it.
  ~BackgroundRun() = default;
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // Starts `body` on a new thread: true, or false while a run is under way
  // (then nothing happens). A finished run's thread is joined first.
  bool Start(Body body);
  bool Running() const { return running_.load(); }
  // Asks the run to stop soon; Join waits for it.
  void Cancel() { thread_.request_stop(); }
  void Join();

 private:
  std::atomic<bool> running_{false};
  std::jthread thread_;  // last: joined before the flag above goes away
};

}  // namespace tarvo::setup
