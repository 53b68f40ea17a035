// Fakes for the outside world of the device link: a message sink and a frame
// log that remember what they were given.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/reporting.h"

namespace tarvo::link::test_support {

class RecordingSink : public MessageSink {
 public:
  void ShowWarning(std::string_view text) override {
    std::lock_guard lock(mutex_);
    warnings_.emplace_back(text);
  }
  std::vector<std::string> Warnings() const {
    std::lock_guard lock(mutex_);
    return warnings_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> warnings_;
};

// Keeps port log lines as the port log window would show them.
class RecordingLog : public FrameLog {
 public:
  void LogFrame(FrameDirection direction, std::span<const uint8_t> bytes) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(FormatPortLogLine(static_cast<int>(direction), bytes));
  }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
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
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) {
    bytes.push_back(static_cast<uint8_t>(v));
  }
  return bytes;
}

}  // namespace tarvo::link::test_support

namespace tarvo::link::test_support {

// Remembers the notice's lines: "show 115", "hide".
class RecordingNotice : public ProgressNotice {
 public:
  void Show(NoticeText text) override { events_.push_back("show " + std::to_string(static_cast<int>(text))); }
  void Hide() override { events_.push_back("hide"); }
  const std::vector<std::string>& Events() const { return events_; }

 private:
  std::vector<std::string> events_;
};

}  // namespace tarvo::link::test_support
