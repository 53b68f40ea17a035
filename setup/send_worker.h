// Sending the assignment table to the encoder: one manufacturer-specific
// message per slot of the chosen groups, each listed as one line with its
// outcome. RunSend does the work on the calling thread (the command-line
// client); SendWorker runs it on a thread of its own for the dialog.
#pragma once

#include <atomic>
#include <optional>
#include <string_view>

#include "protocol/background_work.h"
#include "protocol/reporting.h"
#include "setup/assignment_table.h"
#include "setup/setup_link.h"

namespace tarvo::setup {

// The state images of the dialog's list.
enum class LineImage : int {
  kUnderWay = 1,  // empty box: message under way or sent
  kAckOk = 3,     // tick on green: acknowledgement 0 received
  kFailure = 4,   // tick on red: time-out, other acknowledgement, port not opened, invalid function
};

// What the send run reports. Calls come from the thread that runs it; an
// implementation that hands them to a user-interface thread must not wait for
// that thread while it may itself be waiting in SendWorker::Join.
class SendObserver {
 public:
  virtual ~SendObserver() = default;
  // A new line at the end of the list.
  virtual void AddLine(std::string_view text, LineImage image) = 0;
  // Text appended to the last line, and its image changed when given.
  virtual void AppendToLastLine(std::string_view text, std::optional<LineImage> image) = 0;
  // "Senden" and "Schliessen": off when the run starts, on when it ends.
  virtual void SetButtonsEnabled(bool enabled) = 0;
};

// The groups to send, as the dialog's bits.
inline constexpr unsigned kSendLeds = 4;
inline constexpr unsigned kSendRelays = 2;
inline constexpr unsigned kSendInputs = 1;
inline constexpr unsigned kSendAll = kSendLeds | kSendRelays | kSendInputs;

struct SendJob {
  AssignmentTable table;  // a copy: the run never sees later edits
  unsigned groups = 0;
  bool read_ack = false;  // "ACK Frame lesen"
  LinkSettings settings;
  LinkTiming timing;
};

// Opens the link and sends LED slots #1-#8, relay slots #1-#10 and input
// slots #1-#12 of the chosen groups, in that order. Per slot: a line
// "Sende LED #n..." (Relais, Input), then "OK" or "  ---  Timeout!" for the
// write and, when acknowledgements are read (also after a failed write),
// " ---  ACK OK", " ---  ACK = r" or "  ---  Timeout!". A slot whose function
// index is not in its group's list is not sent: its line ends in
// "  ---  ungültige Funktion" with the failure image. When the port cannot be
// opened the only line is "COM Port kann nicht geöffnet werden." (with the
// reason before the full stop when the device refuses the user or another
// program holds it, see comlink/port_access.h). Every frame
// written or read goes to `log` (may be null). A `cancel` that becomes true
// stops the run after the frame under way. Buttons are reported off at the
// start and on at the end. Answers -1 without doing or reporting anything
// when no group is chosen, else 0 (the outcome is in the lines).
int RunSend(const SendJob& job, SendObserver& observer, FrameLog* log,
            const std::atomic<bool>* cancel = nullptr);

class SendWorker {
 public:
  // Both must outlive the worker; the destructor cancels and waits for a run.
  SendWorker(SendObserver& observer, FrameLog* log);
  ~SendWorker();
  SendWorker(const SendWorker&) = delete;
  SendWorker& operator=(const SendWorker&) = delete;

  // Starts a run on a new thread: 0, or -1 without a group (nothing happens,
  // the dialog stays as it is) or while a run is under way.
  int Start(SendJob job);
  bool Running() const { return run_.Running(); }
  // Asks the run to stop soon; Join waits for it.
  void Cancel() { run_.RequestStop(); }
  void Join() { run_.Join(); }

 private:
  SendObserver& observer_;
  FrameLog* log_;
  BackgroundWork run_;
};

}  // namespace tarvo::setup
