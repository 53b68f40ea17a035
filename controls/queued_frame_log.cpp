#include "controls/queued_frame_log.h"

#include <utility>

namespace tarvo::controls {

QueuedFrameLog::QueuedFrameLog(std::function<void()> wake) : wake_(std::move(wake)) {}

void QueuedFrameLog::SetLogging(bool on) {
  logging_.store(on);
}

bool QueuedFrameLog::IsLogging() const {
  return logging_.load();
}

void QueuedFrameLog::LogFrame(FrameDirection direction, std::span<const uint8_t> bytes) {
  if (!logging_.load()) {
    return;
  }
  std::string line = FormatPortLogLine(static_cast<int>(direction), bytes);
  bool was_empty = false;
  {
    const std::lock_guard lock(mutex_);
    was_empty = pending_.empty();
    pending_.push_back(std::move(line));
  }
  if (was_empty && wake_) {
    wake_();
  }
}

std::vector<std::string> QueuedFrameLog::TakeLines() {
  std::vector<std::string> lines;
  const std::lock_guard lock(mutex_);
  lines.swap(pending_);
  return lines;
}

}  // namespace tarvo::controls
