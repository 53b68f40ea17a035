// How the core libraries tell the user what happens. The Qt programs, the
// command-line client and the tests each implement these small interfaces;
// the core never shows anything itself.
#pragma once

#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

namespace tarvo {

// Direction codes of a port log line.
enum class FrameDirection : int { kSent = 1, kReceived = 2 };

// One port log line: "-> " or "<- " (nothing for any other code), then every
// byte as "%02X ", so a line with bytes ends in a blank. Frames of any length.
std::string FormatPortLogLine(int direction_code, std::span<const uint8_t> bytes);

// Receives every frame a link sends or receives (also a receive that produced
// no bytes). Whether it keeps them is the implementer's business: the port
// log window only lists frames while it is shown.
class FrameLog {
 public:
  virtual ~FrameLog() = default;
  virtual void LogFrame(FrameDirection direction, std::span<const uint8_t> bytes) = 0;
};

// One modal warning per failure, in the system's own (German) words.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void ShowWarning(std::string_view text) = 0;
};

// Swallows what it is told: for an exchange whose failure fails nothing, or
// a caller that reads the outcome instead (protocol/outcome.h).
class SilentSink final : public MessageSink {
 public:
  void ShowWarning(std::string_view /*text*/) override {}
};

// The lines of the status notice; the numbers are the string-table ids.
enum class NoticeText : int {
  kReadingClock = 113,
  kWritingClock = 114,
  kReadingPreset = 115,
  kWritingPreset = 116,
  kReadingDevice = 117,
  kWritingDevice = 118,
};

// The small notice shown while an encoder operation runs.
class ProgressNotice {
 public:
  virtual ~ProgressNotice() = default;
  virtual void Show(NoticeText text) = 0;
  // Exchange `done` of `total` has begun (1-based), so a long read can show
  // how far it got. Notices that show only the line ignore it.
  virtual void Step(int /*done*/, int /*total*/) {}
  virtual void Hide() = 0;
  // Another program (`program`, PID `pid`) is using the encoder's connection
  // and the operation waits its turn; the cancel stays offered. Notices that
  // show only the line may ignore it.
  virtual void ShowWaiting(std::string_view /*program*/, int /*pid*/) {}
  // The user's request to stop the operation, made from another thread and
  // looked at by the worker without a lock. The operations hand it to their
  // link: no exchange starts once it is made, and a wait for the encoder
  // ends within tens of milliseconds. A notice without a cancel answers a
  // token that is never stopped.
  virtual std::stop_token CancelToken() const { return {}; }
};

// What the caller of an operation learns once it has run.
struct RunOutcome {
  int result = -1;         // what the operation answered
  bool cancelled = false;  // it ended early because the user asked it to
  int completed = 0;       // exchanges of its table done before it ended
  int total = 0;           // exchanges in its table; 0 for one without a table
};

// The outcome of a run that answered `result` after its notice last
// announced exchange `last_step` of `total` (0 when it announced none). An
// announced exchange counts as completed only when a later one was announced
// or the run succeeded: the one under way when it stopped may have reached
// the encoder without its acknowledgement coming back. A run counts as
// cancelled when the cancel was asked for and it did not succeed; a cancel
// that came after the last exchange changes nothing.
RunOutcome MakeRunOutcome(int result, bool cancel_requested, int last_step, int total);

}  // namespace tarvo
