// The connection test: finds the speed at which the encoder answers on the
// configured port by sending a request at one speed after the other, checks
// once more whether the encoder also acknowledges, reports both in the status
// line and stores the speed found as the program's port speed. RunTest does
// the work on the calling thread (the command-line client); TestWorker runs
// it on a thread of its own for the dialog. The test logs no frames.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "protocol/background_work.h"
#include "setup/settings.h"
#include "setup/setup_link.h"

namespace tarvo::setup {

// What the test reports. Calls come from the thread that runs it; see
// SendObserver for the rule about waiting on a user-interface thread.
class TestObserver {
 public:
  virtual ~TestObserver() = default;
  // The one line of the status field: the current step or the result.
  virtual void ShowStatus(std::string_view text) = 0;
  // "Nochmal" and "Fertig": off when the run starts, on when it ends.
  virtual void SetButtonsEnabled(bool enabled) = 0;
  // The encoder answered at `speed`; reported after it has been stored.
  virtual void SpeedFound(long speed) = 0;
};

// In the order they are tried; a speed found earlier does not change it.
inline constexpr std::array<long, 9> kSpeedsTried{9600, 4800, 38400, 2400, 19200, 57600, 1200, 600, 300};

struct TestTiming {
  std::chrono::milliseconds answer_wait{500};  // after each request, before reading
};

struct TestJob {
  LinkSettings settings;  // the speed in it is replaced by each speed tried
  LinkTiming link_timing;
  TestTiming timing;
};

// The request frame before stuffing: the request element asking for element
// 0x3B with data 0, address 0, and `sequence` as SQC.
std::vector<uint8_t> ConnectionTestFrame(uint8_t sequence);

// Runs the test. `store` (may be null) receives the speed found as "Speed".
// A `cancel` that becomes true ends the run at its next wait; the buttons are
// still reported on.
void RunTest(const TestJob& job, TestObserver& observer, SettingsStore* store,
             const std::atomic<bool>* cancel = nullptr);

class TestWorker {
 public:
  // Both must outlive the worker (store may be null); the destructor cancels
  // and waits for a run.
  TestWorker(TestObserver& observer, SettingsStore* store);
  ~TestWorker();
  TestWorker(const TestWorker&) = delete;
  TestWorker& operator=(const TestWorker&) = delete;

  // Starts a run on a new thread: 0, or -1 while a run is under way.
  int Start(TestJob job);
  bool Running() const { return run_.Running(); }
  void Cancel() { run_.RequestStop(); }
  void Join() { run_.Join(); }

 private:
  TestObserver& observer_;
  SettingsStore* store_;
  BackgroundWork run_;
};

}  // namespace tarvo::setup
