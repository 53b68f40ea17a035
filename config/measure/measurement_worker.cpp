/*
 * Polls the device on a background thread that opens its own link, reads two sets of dynamic
 * values per cycle and hands them to the caller's handler. Start refuses while an earlier run is
 * wanted or unfinished; otherwise Run loops until a stop request or a failed exchange. Timings and
 * pause are copied at Start, so later setter calls reach only the next run.
 */
#include "config/measure/measurement_worker.h"

#include <thread>
#include <utility>

#include "config/link/device_link.h"

namespace tarvo::measure {

MeasurementWorker::MeasurementWorker(const link::ConnectionSettings& connection, link::LineProfile profile,
                                     MessageSink& messages, FrameLog* frame_log)
    : connection_(connection), profile_(std::move(profile)), messages_(messages), frame_log_(frame_log) {}

MeasurementWorker::~MeasurementWorker() {
  // Join alone would wait for a loop that nobody had asked to end.
  Stop();
  Join();
}

MeasurementWorker::StartResult MeasurementWorker::Start(Handlers handlers) {
  // The order matters: Busy is true for a wanted run as well, so testing it first would never
  // report kAlreadyRunning.
  if (Running()) {
    return StartResult::kAlreadyRunning;
  }
  if (Busy()) {
    return StartResult::kStillFinishing;
  }
  // The last run has finished (its link is gone); only its thread is left
  // to collect, which BackgroundWork::Start does first.
  run_.Start([this, on_cycle = std::move(handlers.on_cycle), timings = timings_, cycle_pause = cycle_pause_](
                 const std::stop_token& stop) { return Run(stop, on_cycle, timings, cycle_pause); },
             [on_finished = std::move(handlers.on_finished)] {
               if (on_finished) {
                 on_finished();
               }
             });
  return StartResult::kStarted;
}

int MeasurementWorker::Run(const std::stop_token& stop, const CycleHandler& on_cycle,
                           link::LinkTimings timings, std::chrono::milliseconds cycle_pause) {
  link::DeviceLink link(connection_, profile_, timings, messages_, frame_log_);
  if (link.OpenLink() != 0) {
    return -1;
  }
  device::DynamicReadings readings{};
  int result = 0;
  while (!stop.stop_requested()) {
    if (device::ReadDynamicValues(link, device::kDynamicFirstSet, readings) != 0 ||
        device::ReadDynamicValues(link, device::kDynamicSecondSet, readings) != 0) {
      result = -1;
      break;
    }
    if (on_cycle) {
      on_cycle(readings);
    }
    // Part of the encoder's polling rhythm, kept even when a stop came
    // during the cycle.
    std::this_thread::sleep_for(cycle_pause);
  }
  // Reached after a failed exchange too, because the loop breaks instead of returning.
  link.CloseLink();
  return result;
}

}  // namespace tarvo::measure
