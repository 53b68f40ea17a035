/*
 * Shows a running measurement as a trend chart and a two-channel meter, and guides it through
 * start, stop and close. The buttons change state_ and direct the worker; the worker's handlers
 * post calls to the dialog's thread, where OnReadings updates the displays and OnWorkerFinished
 * decides what follows. Closing needs two things in either order, the wait of kCloseWaitMs and the
 * worker's end, before FinishClose ends the dialog. generation_ tells which queued readings still
 * count.
 */
#include "config/measure/qt/modulation_dlg.h"

#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/measure/qt/level_meter.h"
#include "config/measure/qt/trend_chart.h"

namespace tarvo::measure {
namespace {

constexpr int kChartTraces = 5;
constexpr int kMeterChannels = 2;
constexpr int kMeterSegments = 20;
constexpr int kMeterTickMs = 55;
constexpr int kCloseWaitMs = 500;

}  // namespace

CModulationDlg::CModulationDlg(const link::ConnectionSettings& connection, link::LineProfile profile,
                               MessageSink& messages, FrameLog* frame_log, QWidget* parent)
    : QDialog(parent), worker_(connection, std::move(profile), messages, frame_log), history_(kChartSamples) {
  setWindowTitle(tr("Modulationsleistung"));

  chart_ = new CTrendChart(kChartTraces, this);
  chart_->setAccessibleName(tr("Verlauf MPX-Hub"));
  ChartSettings& chart = chart_->Settings();
  chart.vertical_lines = 5;
  chart.horizontal_lines = 8;
  chart.y_decimals = 1;
  chart.sample_count = kChartSamples;
  chart_->SetRange(0.0, 100.0, 0);
  chart_->SetPlotColour({255, 100, 100}, 0);
  chart_->SetYUnits(tr("[ kHz ]"), QString(), QString());
  chart_->SetXUnits(tr("[ Sekunden ]"), QStringLiteral("0"), QStringLiteral("60"));
  chart_->SetBackgroundColour({0, 0, 64});
  chart_->SetGridColour({192, 192, 255});

  meter_group_ = new QGroupBox(tr("Links / Rechts"), this);
  meter_ = new CLevelMeter(meter_group_);
  meter_->setAccessibleName(tr("Hub Links / Rechts"));
  meter_->SetChannelNames({tr("Links"), tr("Rechts")});
  meter_->SetSize(kMeterChannels, kMeterSegments);
  meter_->SetSegmentStyle(kSegmentStyleShaded);
  meter_->SetThresholds(kMeterLowThreshold, kMeterHighThreshold, kMeterFullScale);
  meter_->StartTimer(kMeterTickMs);
  auto* meter_layout = new QHBoxLayout(meter_group_);
  meter_layout->addStretch(1);
  meter_layout->addWidget(meter_, 2);
  meter_layout->addStretch(1);

  start_button_ = new QPushButton(tr("&Start"), this);
  stop_button_ = new QPushButton(tr("S&top"), this);
  cancel_button_ = new QPushButton(tr("Abbruch"), this);
  start_button_->setDefault(true);

  auto* side = new QVBoxLayout;
  side->addWidget(meter_group_, 1);
  side->addStretch(0);
  side->addWidget(start_button_);
  side->addWidget(stop_button_);
  side->addWidget(cancel_button_);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(chart_, 1);
  layout->addLayout(side);

  setTabOrder(start_button_, stop_button_);
  setTabOrder(stop_button_, cancel_button_);
  setTabOrder(cancel_button_, chart_);
  setTabOrder(chart_, meter_);

  connect(start_button_, &QPushButton::clicked, this, &CModulationDlg::Start);
  connect(stop_button_, &QPushButton::clicked, this, &CModulationDlg::Stop);
  connect(cancel_button_, &QPushButton::clicked, this, &CModulationDlg::reject);

  close_timer_.setSingleShot(true);
  close_timer_.setTimerType(Qt::PreciseTimer);  // a coarse timer may end the wait early
  close_timer_.setInterval(kCloseWaitMs);
  connect(&close_timer_, &QTimer::timeout, this, &CModulationDlg::OnCloseWaitOver);

  SetState(State::kIdle);
}

CModulationDlg::~CModulationDlg() {
  close_timer_.stop();
  // Readings already queued, or posted while the loop below runs, carry an older number and are
  // dropped.
  ++generation_;
  worker_.Stop();
  if (worker_.Busy()) {
    // Closed without Abbruch (the owner went away): the worker may be
    // waiting for a warning to be answered on this thread, so wait with the
    // event loop running. Its end notification is still to come, since it is
    // posted only after Busy() turns false.
    QEventLoop loop;
    // OnWorkerFinished sees this pointer and only quits the loop, so it changes no state and
    // starts no new run during destruction.
    finish_loop_ = &loop;
    loop.exec();
    finish_loop_ = nullptr;
  }
  worker_.Join();
}

void CModulationDlg::SetLinkTimings(const link::LinkTimings& timings) {
  worker_.SetTimings(timings);
}

void CModulationDlg::SetPacing(std::chrono::milliseconds cycle_pause,
                               std::chrono::milliseconds chart_spacing) {
  worker_.SetCyclePause(cycle_pause);
  pacer_.SetSpacing(chart_spacing);
}

void CModulationDlg::Start() {
  switch (state_) {
    case State::kIdle:
      LaunchWorker();
      break;
    case State::kStopping:
      // The old run has not been reported finished yet; OnWorkerFinished launches the new one when
      // that report arrives.
      SetState(State::kStartPending);
      break;
    case State::kRunning:
    case State::kStartPending:
    case State::kClosing:
      break;
  }
}

void CModulationDlg::Stop() {
  switch (state_) {
    case State::kRunning:
      worker_.Stop();
      SetState(State::kStopping);
      break;
    case State::kStartPending:
      // The worker has already been told to stop, so only the wish to restart is withdrawn.
      SetState(State::kStopping);
      break;
    case State::kIdle:
    case State::kStopping:
    case State::kClosing:
      break;
  }
}

// QDialog sends Escape and the window's close button here as well, so the dialog stays open on
// those ways too until FinishClose.
void CModulationDlg::reject() {
  if (state_ == State::kClosing) {
    return;
  }
  worker_.Stop();
  // Nothing the run still measures is shown any more.
  ++generation_;
  close_wait_over_ = false;
  SetState(State::kClosing);
  close_timer_.start();
}

void CModulationDlg::LaunchWorker() {
  const uint64_t generation = ++generation_;
  pacer_.Restart();
  MeasurementWorker::Handlers handlers;
  // Called on the worker's thread. The readings are copied into the queued call because the worker
  // overwrites its own struct in the next cycle.
  handlers.on_cycle = [this, generation](const device::DynamicReadings& readings) {
    QMetaObject::invokeMethod(
        this, [this, generation, readings] { OnReadings(generation, readings); }, Qt::QueuedConnection);
  };
  handlers.on_finished = [this] {
    QMetaObject::invokeMethod(
        this, [this] { OnWorkerFinished(); }, Qt::QueuedConnection);
  };
  switch (worker_.Start(std::move(handlers))) {
    case MeasurementWorker::StartResult::kStarted:
    case MeasurementWorker::StartResult::kAlreadyRunning:
      SetState(State::kRunning);
      break;
    case MeasurementWorker::StartResult::kStillFinishing:
      // The end notification of the old run will lead to another attempt.
      SetState(State::kStartPending);
      break;
  }
}

void CModulationDlg::OnReadings(uint64_t generation, const device::DynamicReadings& readings) {
  // Stop leaves generation_ alone, so the last cycle of a stopped run is still shown; after reject
  // or a new launch, older readings are dropped.
  if (generation != generation_ || state_ == State::kClosing) {
    return;
  }
  const auto channels = MeterChannels(readings);
  meter_->SetValues(channels, 0, kMeterChannels);
  // The meter takes every accepted cycle, but the chart is redrawn only when the pacer hands out a
  // sample.
  if (const auto sample = pacer_.Add(ChartValueKhz(readings), SamplePacer::Clock::now())) {
    history_.Add(*sample);
    const auto samples = history_.OldestFirst();
    chart_->ClearPlot();
    chart_->DrawTrace(0, samples);
  }
}

void CModulationDlg::OnWorkerFinished() {
  if (finish_loop_ != nullptr) {
    finish_loop_->quit();
    return;
  }
  switch (state_) {
    case State::kClosing:
      // While the wait still runs nothing happens here; OnCloseWaitOver then finds the worker
      // finished and completes the close.
      if (close_wait_over_) {
        FinishClose();
      }
      break;
    case State::kStartPending:
      LaunchWorker();
      break;
    case State::kRunning:
    case State::kStopping:
      SetState(State::kIdle);
      break;
    // Possible when Busy turned false before this call was delivered and OnCloseWaitOver has
    // already completed the close.
    case State::kIdle:
      break;
  }
}

void CModulationDlg::OnCloseWaitOver() {
  close_wait_over_ = true;
  // If the worker is still busy, OnWorkerFinished completes the close instead.
  if (!worker_.Busy()) {
    FinishClose();
  }
}

void CModulationDlg::FinishClose() {
  // The worker has finished; only its thread is left to collect.
  worker_.Join();
  // Back to kIdle before the dialog ends, so that it can be shown and started again.
  SetState(State::kIdle);
  QDialog::reject();
}

void CModulationDlg::SetState(State state) {
  state_ = state;
  const bool closing = state == State::kClosing;
  // Start is also offered while stopping, to ask for a restart, and Stop while a start is pending,
  // to withdraw it.
  start_button_->setEnabled(state == State::kIdle || state == State::kStopping);
  stop_button_->setEnabled(state == State::kRunning || state == State::kStartPending);
  cancel_button_->setEnabled(!closing);
  // Emitted last, so directly connected slots find state and buttons already in agreement.
  emit StateChanged(state);
}

}  // namespace tarvo::measure
