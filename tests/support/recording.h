#pragma once

// Fakes of the reporting interfaces (protocol/reporting.h) that remember
// what they were given. The sink and the log may be called from a worker
// thread while the test reads them.

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/reporting.h"

namespace tarvo::test_support {

// The warnings the programs would show in message boxes, in order.
class RecordingSink : public MessageSink {
 public:
  void ShowWarning(std::string_view text) override {
    const std::lock_guard lock(mutex_);
    warnings_.emplace_back(text);
  }
  std::vector<std::string> Warnings() const {
    const std::lock_guard lock(mutex_);
    return warnings_;
  }
  void Clear() {
    const std::lock_guard lock(mutex_);
    warnings_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> warnings_;
};

// Port log lines as the port log window would show them.
class RecordingLog : public FrameLog {
 public:
  void LogFrame(FrameDirection direction, std::span<const uint8_t> bytes) override {
    const std::lock_guard lock(mutex_);
    lines_.push_back(FormatPortLogLine(static_cast<int>(direction), bytes));
  }
  std::vector<std::string> Lines() const {
    const std::lock_guard lock(mutex_);
    return lines_;
  }
  // Only the direction marks, in order: "-> ", "<- ", ...
  std::vector<std::string> Marks() const {
    std::vector<std::string> marks;
    for (const auto& line : Lines()) {
      marks.push_back(line.substr(0, 3));
    }
    return marks;
  }
  void Clear() {
    const std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The notice's lines: "show 115", "hide".
class RecordingNotice : public ProgressNotice {
 public:
  void Show(NoticeText text) override { events_.push_back("show " + std::to_string(static_cast<int>(text))); }
  void Hide() override { events_.push_back("hide"); }
  const std::vector<std::string>& Events() const { return events_; }

 private:
  std::vector<std::string> events_;
};

}  // namespace tarvo::test_support
