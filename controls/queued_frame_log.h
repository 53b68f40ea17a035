// The port log's intake: a FrameLog that any thread may call at any time.
//
// The window that shows the lines lives on the user-interface thread, which
// may itself be waiting for the thread that logs (a worker's warning box
// waits for the user, an operation on the UI thread waits for an answer).
// So logging never waits for the window: while the logging switch is on,
// each frame becomes one port log line on the caller's thread and joins a
// queue guarded by a mutex, and the window takes the queued lines on its own
// thread. Lines keep the order in which their LogFrame calls took the lock,
// so each thread's lines stay in its own order and none is lost.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "protocol/reporting.h"

namespace tarvo::controls {

class QueuedFrameLog final : public FrameLog {
 public:
  // `wake` runs on the logging thread, outside the lock, each time a line
  // finds the queue empty: one request to take the lines covers every line
  // queued until it is served. It must be callable from any thread.
  explicit QueuedFrameLog(std::function<void()> wake);

  // The logging switch, off at first. Lines already queued stay queued when
  // it is switched off.
  void SetLogging(bool on);
  bool IsLogging() const;

  // While the switch is on: one line as FormatPortLogLine gives it (frames
  // of any length), queued. Otherwise nothing.
  void LogFrame(FrameDirection direction, std::span<const uint8_t> bytes) override;

  // Every queued line in queue order; the queue is empty afterwards.
  std::vector<std::string> TakeLines();

 private:
  const std::function<void()> wake_;
  std::atomic<bool> logging_{false};
  std::mutex mutex_;
  std::vector<std::string> pending_;  // guarded by mutex_
};

}  // namespace tarvo::controls
