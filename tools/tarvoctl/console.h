// Where tarvoctl's reports go: warnings on stderr, frames on stderr in the
// port log format, the setup dialogs' lines and status texts on stdout.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/reporting.h"
#include "setup/send_worker.h"
#include "setup/test_worker.h"

namespace tarvo::ctl {

// Text on stdout as it stands, flushed at once.
void PrintOut(const std::string& text);
// One line on stderr.
void PrintError(const std::string& text);
// "tarvoctl: TEXT (see tarvoctl --help)" on stderr; answers kExitUsage.
int UsageError(std::string_view text);

// While it lives, keeps the first reason given on stderr by PrintError (or
// the TEXT of UsageError), so a command whose first stdout line must say why
// it stopped (check's "TARVO UNKNOWN - ...") can repeat it there. One at a
// time, on the main thread, before any worker threads start.
class FirstErrorKept {
 public:
  FirstErrorKept();
  ~FirstErrorKept();
  FirstErrorKept(const FirstErrorKept&) = delete;
  FirstErrorKept& operator=(const FirstErrorKept&) = delete;
  // Empty when nothing was said.
  const std::string& Text() const { return text_; }
  void Keep(std::string_view text);

 private:
  std::string text_;
};

// One failure, one message: only the first warning of an operation counts;
// later ones are consequences of it (a refused TCP connection is followed by
// the time-out of the first exchange) and are only counted.
class CountingSink : public MessageSink {
 public:
  void ShowWarning(std::string_view text) final {
    if (count_++ == 0) {
      First(text);
    }
  }
  int Count() const { return count_; }
  // A line that helps with the failure just shown (where to link a port),
  // printed where the message went at once; a fleet run's kept message, one
  // line per encoder, has no room for it.
  virtual void Hint(std::string_view /*text*/) {}

 protected:
  virtual void First(std::string_view text) = 0;

 private:
  int count_ = 0;
};

// The first warning goes to stderr at once, after `prefix`.
class StderrMessages : public CountingSink {
 public:
  explicit StderrMessages(std::string prefix = {}) : prefix_(std::move(prefix)) {}
  void Hint(std::string_view text) override;

 protected:
  void First(std::string_view text) override;

 private:
  std::string prefix_;
};

// Every frame as one port log line on stderr.
// With a prefix (the encoder's name in a fleet run) before every line; one
// write per line, so lines of encoders handled at once do not mix.
class StderrFrameLog : public FrameLog {
 public:
  explicit StderrFrameLog(std::string prefix = {}) : prefix_(std::move(prefix)) {}
  void LogFrame(FrameDirection direction, std::span<const uint8_t> bytes) override;

 private:
  std::string prefix_;
};

// The sending dialog's list, a line at a time on stdout once it is complete.
class SendLines : public setup::SendObserver {
 public:
  ~SendLines() override;
  void AddLine(std::string_view text, setup::LineImage image) override;
  void AppendToLastLine(std::string_view text, std::optional<setup::LineImage> image) override;
  void SetButtonsEnabled(bool enabled) override;

  // The text of the first line that ended with the failure image.
  const std::optional<std::string>& FirstFailure() const { return first_failure_; }
  int Lines() const { return lines_; }

 private:
  void FlushLine();

  std::optional<std::string> line_;
  setup::LineImage image_ = setup::LineImage::kUnderWay;
  std::optional<std::string> first_failure_;
  int lines_ = 0;
};

// The connection test's status field, every text on a line of its own.
class TestStatusLines : public setup::TestObserver {
 public:
  void ShowStatus(std::string_view text) override;
  void SetButtonsEnabled(bool) override {}
  void SpeedFound(long speed) override { speed_ = speed; }

  const std::optional<long>& Speed() const { return speed_; }
  const std::string& LastStatus() const { return last_; }

 private:
  std::optional<long> speed_;
  std::string last_;
};

}  // namespace tarvo::ctl
