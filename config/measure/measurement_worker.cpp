#include "config/measure/measurement_worker.h"

#include <utility>

#include "config/link/device_link.h"

namespace tarvo::measure {

MeasurementWorker::MeasurementWorker(const link::ConnectionSettings& connection, link::LineProfile profile,
                                     MessageSink& messages, FrameLog* frame_log)
    : connection_(connection), profile_(std::move(profile)), messages_(messages), frame_log_(frame_log) {}

MeasurementWorker::~MeasurementWorker() {
  Stop();
  Join();
}

MeasurementWorker::StartResult MeasurementWorker::Start(Handlers handlers) {
  if (running_) {
    return StartResult::kAlreadyRunning;
  }
  if (Busy()) {
    return StartResult::kStillFinishing;
  }
  // The last run has finished (its link is gone); only its thread is left
  // to collect.
  Join();
  running_ = true;
  finished_ = false;
  thread_ = std::thread(&MeasurementWorker::Run, this, std::move(handlers), timings_, cycle_pause_);
  return StartResult::kStarted;
}

void MeasurementWorker::Join() {
  if (thread_.joinable()) {
    thread_.join();
  }
}

void MeasurementWorker::Run(const Handlers& handlers, link::LinkTimings timings,
                            std::chrono::milliseconds cycle_pause) {
  {
    link::DeviceLink link(connection_, profile_, timings, messages_, frame_log_);
    if (link.OpenLink() == 0) {
      device::DynamicReadings readings{};
      while (running_) {
        if (device::ReadDynamicValues(link, device::kDynamicFirstSet, readings) != 0 ||
            device::ReadDynamicValues(link, device::kDynamicSecondSet, readings) != 0) {
          break;
        }
        if (handlers.on_cycle) {
          handlers.on_cycle(readings);
        }
        // Part of the encoder's polling rhythm, kept even when a stop came
        // during the cycle.
        std::this_thread::sleep_for(cycle_pause);
      }
      link.CloseLink();
    }
  }
  running_ = false;
  finished_ = true;
  if (handlers.on_finished) {
    handlers.on_finished();
  }
}

}  // namespace tarvo::measure
