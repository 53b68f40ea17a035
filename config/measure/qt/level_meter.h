// CLevelMeter: channels as segmented bars in three colour zones with a peak
// mark, like an LED bar graph. All arithmetic is MeterModel's; the widget
// owns the tick timer and paints MeterDrawing's shapes into one off-screen
// pixmap that goes onto the window in one step.
//
// UI thread only. Values measured elsewhere reach it as queued calls of
// SetValues (the measurement dialog does so), so the model is never shared.
// The tick is a precise QTimer; it stops itself once every bar and peak is
// down and every hold has run out, but stays recorded as running, so the
// next SetValues starts it again.
#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <span>

#include "config/measure/meter_model.h"

namespace tarvo::measure {

class CLevelMeter : public QWidget {
  Q_OBJECT

 public:
  // Eight channels of eight segments, reset (every bar at the top); the
  // background is the palette's button colour.
  explicit CLevelMeter(QWidget* parent = nullptr);

  // Ignored (false) when either count is 0 or less; resets the channels.
  bool SetSize(int channels, int segments);
  // Repaints when the style changed.
  void SetSegmentStyle(uint8_t style);
  // No repaint.
  void SetThresholds(int low, int high, int full_scale);
  // Vertical bars (the default) or horizontal rows.
  void SetHorizontal(bool horizontal);
  // Names of the channels for the accessible description ("Links", ...);
  // channels without a name are numbered.
  void SetChannelNames(const QStringList& names);

  // Starts the tick with `period_ms` unless a timer is recorded; answers
  // whether one is recorded.
  bool StartTimer(int period_ms);
  // Forgets the timer; answers whether one was recorded.
  bool StopTimer();
  // The tick timer is actually running now (not just recorded).
  bool TimerTicking() const { return timer_.isActive(); }

  // values[i] to channel i for i from first to first + count - 1. With a
  // recorded timer the timer is restarted and its next tick repaints;
  // without one the meter repaints at once. False when first is negative or
  // values has no data.
  bool SetValues(std::span<const int> values, int first, int count);

  const MeterModel& Model() const { return model_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Tick();
  void UpdateDescription();

  MeterModel model_;
  QTimer timer_;
  bool timer_recorded_ = false;
  int period_ms_ = 10;
  bool horizontal_ = false;
  QStringList channel_names_;
};

}  // namespace tarvo::measure
