// The measurement run of the modulation dialog without any window: a thread
// with its own DeviceLink that polls both sets of dynamic values until it is
// told to stop, a failure ends the run, or the link cannot be opened.
//
// Threading: Start, Running, Busy and Join belong to one owner thread (the
// dialog's UI thread); Stop may also come from the run's thread (a handler or
// the frame log). The run is a BackgroundWork: Stop is its stop request, and
// its thread calls the handlers: on_cycle after every complete cycle,
// on_finished once as its very last action, after the link is closed and
// destroyed and Busy has turned false. Handlers must not block on the owner
// thread; the dialog's handlers only post a queued call. The message sink and
// frame log are used from the run's thread and must be thread-safe; they and
// the handlers' targets must outlive the run.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

#include "config/device/operations.h"
#include "config/link/connection_settings.h"
#include "config/link/line_profile.h"
#include "config/link/link_timings.h"
#include "protocol/background_work.h"
#include "protocol/reporting.h"

namespace tarvo::measure {

class MeasurementWorker {
 public:
  using CycleHandler = std::function<void(const device::DynamicReadings&)>;
  struct Handlers {
    CycleHandler on_cycle;
    std::function<void()> on_finished;
  };

  enum class StartResult {
    kStarted,
    kAlreadyRunning,  // a run is wanted already; nothing changed
    kStillFinishing,  // a stopped run has not ended yet; try again after its on_finished
  };

  // The pause at the end of every cycle.
  static constexpr std::chrono::milliseconds kCyclePause{100};

  MeasurementWorker(const link::ConnectionSettings& connection, link::LineProfile profile,
                    MessageSink& messages, FrameLog* frame_log);
  // Stops a run and waits for its thread to end.
  ~MeasurementWorker();
  MeasurementWorker(const MeasurementWorker&) = delete;
  MeasurementWorker& operator=(const MeasurementWorker&) = delete;

  // For the runs started afterwards (each run takes its own copy).
  void SetTimings(const link::LinkTimings& timings) { timings_ = timings; }
  void SetCyclePause(std::chrono::milliseconds pause) { cycle_pause_ = pause; }

  // Starts a run with its own link unless one is wanted or still finishing,
  // so two runs never hold the encoder's line at once.
  StartResult Start(Handlers handlers);
  // Asks the run to end; a cycle that has begun completes (both exchanges,
  // on_cycle and the pause) before the link is closed. Does not wait.
  void Stop() { run_.RequestStop(); }
  // A run is wanted (cleared by Stop and by the run's end).
  bool Running() const { return run_.Running() && !run_.StopRequested(); }
  // A run has started that has not finished yet (a stopped run counts until
  // its on_finished).
  bool Busy() const { return run_.Running(); }
  // Waits for the thread of the last run to end. Blocks: never call it while
  // the run may be waiting for the calling thread.
  void Join() { run_.Join(); }

 private:
  // 0 when it ended on request, else -1 (the link would not open or an
  // exchange failed).
  int Run(const std::stop_token& stop, const CycleHandler& on_cycle, link::LinkTimings timings,
          std::chrono::milliseconds cycle_pause);

  const link::ConnectionSettings connection_;
  const link::LineProfile profile_;
  MessageSink& messages_;
  FrameLog* const frame_log_;
  link::LinkTimings timings_;
  std::chrono::milliseconds cycle_pause_ = kCyclePause;

  BackgroundWork run_;  // last: stopped and joined before what the run uses goes away
};

}  // namespace tarvo::measure
