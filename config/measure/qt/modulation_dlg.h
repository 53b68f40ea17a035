// CModulationDlg, "Modulationsleistung": live readings of one encoder on a
// two-channel meter (left / right) and a 60-second trend chart. Opened
// modally with exec() by the main window's "Dyn. Daten..." button for the
// selected encoder; it returns nothing to its caller.
//
// What is shown (see config/measure/readings.h):
// - meter channels 0 (left) and 1 (right): readings 1 and 2, the left and
//   right deviation in kHz, at 50 per kHz on the meter's 0 to 5000, so the
//   meter spans 0 to 100 kHz, turns yellow at 60 kHz and red at 80 kHz;
//   updated after every measurement cycle (about eight a second over TCP);
// - chart trace 0: reading 3, the deviation of the whole multiplex signal in
//   kHz on 0 to 100 kHz, one sample per second (the highest of that second)
//   in a history of 60, newest at the right; the history survives a Stop and
//   a new Start.
//
// Buttons: Start is enabled while no run is wanted (idle, or a stopped run
// still finishing its cycle), Stop while a run is wanted. A Start while a
// stopped run still finishes waits for it and then starts a new run, so two
// runs never hold the line; Stop meanwhile takes the waiting Start back. Abbruch, Esc and the close box stop
// the run, wait 500 ms and close, later if the run's last exchange takes longer.
//
// Threading: one worker thread per run (MeasurementWorker) with its own
// DeviceLink; everything else, including the meter's tick timer, is on the
// UI thread. The worker hands each cycle's readings and its end to the UI
// thread as queued calls carrying the run's generation; readings of an
// earlier generation (a run being closed down) are dropped. The UI thread
// never blocks waiting for the worker while the dialog is open: closing waits
// with the event loop running, so a warning the worker raises through
// `messages` (which may block the worker until the user answers it on the
// UI thread) can still be answered. The destructor stops a run that is still
// going and waits for it while processing events. `messages` and
// `frame_log` are called from the worker thread and must be thread-safe and
// outlive the dialog.
#pragma once

#include <QDialog>
#include <QTimer>
#include <chrono>
#include <cstdint>

#include "config/link/connection_settings.h"
#include "config/link/line_profile.h"
#include "config/link/link_timings.h"
#include "config/measure/measurement_worker.h"
#include "config/measure/readings.h"
#include "protocol/reporting.h"

class QEventLoop;
class QGroupBox;
class QPushButton;

namespace tarvo::measure {

class CLevelMeter;
class CTrendChart;

class CModulationDlg : public QDialog {
  Q_OBJECT

 public:
  enum class State {
    kIdle,          // no worker
    kRunning,       // a run is wanted and cycling
    kStopping,      // stopped, the worker finishes its cycle
    kStartPending,  // stopping, and a new run starts when it has finished
    kClosing,       // Abbruch: waiting for the 500 ms and the worker's end
  };

  CModulationDlg(const link::ConnectionSettings& connection, link::LineProfile profile, MessageSink& messages,
                 FrameLog* frame_log, QWidget* parent = nullptr);
  ~CModulationDlg() override;

  // Waits of the worker's link, for runs started afterwards (tools, tests).
  void SetLinkTimings(const link::LinkTimings& timings);
  // The pause closing each measurement cycle (100 ms) and the time one chart
  // sample stands for (1 s), for tools and tests that want a quicker chart.
  void SetPacing(std::chrono::milliseconds cycle_pause, std::chrono::milliseconds chart_spacing);

  // The buttons' actions.
  void Start();
  void Stop();
  // Abbruch, Esc and the close box.
  void reject() override;

  State CurrentState() const { return state_; }
  CLevelMeter& Meter() { return *meter_; }
  CTrendChart& Chart() { return *chart_; }
  const SampleHistory& History() const { return history_; }

 signals:
  void StateChanged(tarvo::measure::CModulationDlg::State state);

 private:
  void LaunchWorker();
  void OnReadings(uint64_t generation, const device::DynamicReadings& readings);
  void OnWorkerFinished();
  void OnCloseWaitOver();
  void FinishClose();
  void SetState(State state);

  MeasurementWorker worker_;
  uint64_t generation_ = 0;
  State state_ = State::kIdle;
  bool close_wait_over_ = false;
  SampleHistory history_;
  SamplePacer pacer_;
  QTimer close_timer_;
  QEventLoop* finish_loop_ = nullptr;  // the destructor's wait for the worker

  CTrendChart* chart_ = nullptr;
  CLevelMeter* meter_ = nullptr;
  QGroupBox* meter_group_ = nullptr;
  QPushButton* start_button_ = nullptr;
  QPushButton* stop_button_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
};

}  // namespace tarvo::measure
