#pragma once

#include "comlink/line_types.h"

namespace tarvo::comlink {

class CommLink;
class CommPort;

// Changes the flow control of an open port, drives DTR, RTS and break, and keeps a
// snapshot of the line states. Restoring or destroying it applies the flow pair the port
// had when the object was created. Does not own the port.
class LineControl {
 public:
  explicit LineControl(CommLink* link);
  explicit LineControl(CommPort* port);
  ~LineControl();
  LineControl(const LineControl&) = delete;
  LineControl& operator=(const LineControl&) = delete;

  // Answers the port's SetFlowControl; the current pair is the given one either way.
  int SetFlow(int input, int output);
  // The port's pair into the current pair and the outputs.
  int GetFlow(int& input, int& output);
  int Restore();
  // The port's GetLineStatus into the snapshot (this clears the port's error conditions).
  int Refresh();
  // Each answers the line's new state (0, 1, 2) or a negative code.
  int SetDtr(int value);
  int SetRts(int value);
  int SetBreak(int value);
  // Break on for the given time, then off. A negative Idle answer is answered at once
  // and leaves the break on.
  int SendBreak(int milliseconds);

  // The line states of the last Refresh, each 0 off, 1 on, 2 cannot be reported.
  const LineStatus& Snapshot() const { return snapshot_; }

  // Three lines: old and current flow names, then a fresh line status.
  void Dump(const TextCallback& callback);

 private:
  int old_input_ = 0;
  int old_output_ = 0;
  int input_ = 0;
  int output_ = 0;
  LineStatus snapshot_;
  CommPort* port_ = nullptr;
};

}  // namespace tarvo::comlink
