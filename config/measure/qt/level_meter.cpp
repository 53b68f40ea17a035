/*
 * Paints the level meter and drives its fall: SetValues puts new values into the model, the timer
 * lets bars and peaks sink, and paintEvent draws the shapes computed from the model.
 * timer_recorded_ means that ticking is wanted, while timer_ itself rests once the model is idle;
 * new values start it again with the recorded period. Changes to values, names or scale also
 * rewrite the accessible description.
 */
#include "config/measure/qt/level_meter.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>

#include "config/measure/qt/focus_frame.h"

namespace tarvo::measure {
namespace {

QColor ToQColor(Rgb colour) {
  return QColor(colour.red, colour.green, colour.blue);
}

Rgb FromQColor(const QColor& colour) {
  return {static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
          static_cast<uint8_t>(colour.blue())};
}

}  // namespace

CLevelMeter::CLevelMeter(QWidget* parent) : QWidget(parent) {
  model_.background = FromQColor(palette().color(QPalette::Button));
  model_.ResetChannels();
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &CLevelMeter::Tick);
  // Qt no longer clears the widget before painting, so paintEvent has to cover the whole area; the
  // first shape, the background fill, does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::TabFocus);
  UpdateDescription();
}

bool CLevelMeter::SetSize(int channels, int segments) {
  if (!model_.SetSize(channels, segments)) {
    return false;
  }
  UpdateDescription();
  update();
  return true;
}

void CLevelMeter::SetSegmentStyle(uint8_t style) {
  if (model_.segment_style != style) {
    model_.segment_style = style;
    update();
  }
}

void CLevelMeter::SetThresholds(int low, int high, int full_scale) {
  model_.SetThresholds(low, high, full_scale);
  UpdateDescription();
}

void CLevelMeter::SetHorizontal(bool horizontal) {
  horizontal_ = horizontal;
  updateGeometry();
  update();
}

void CLevelMeter::SetChannelNames(const QStringList& names) {
  channel_names_ = names;
  UpdateDescription();
}

bool CLevelMeter::StartTimer(int period_ms) {
  // While a timer is recorded a new period is ignored; StopTimer has to come first.
  if (!timer_recorded_) {
    period_ms_ = period_ms;
    timer_.start(period_ms_);
    timer_recorded_ = true;
  }
  return timer_recorded_;
}

bool CLevelMeter::StopTimer() {
  const bool was_recorded = timer_recorded_;
  timer_.stop();
  timer_recorded_ = false;
  return was_recorded;
}

bool CLevelMeter::SetValues(std::span<const int> values, int first, int count) {
  // Checked before the timer is touched, so a rejected call leaves the ticking as it was.
  if (first < 0 || values.data() == nullptr) {
    return false;
  }
  // Taken from the record and not from isActive, because the timer may have stopped itself when
  // the meter became idle.
  const bool restart = timer_recorded_;
  timer_.stop();
  model_.SetValues(values, first, count);
  UpdateDescription();
  if (restart) {
    timer_.start(period_ms_);
    return timer_.isActive();
  }
  update();
  return true;
}

void CLevelMeter::Tick() {
  // update only schedules a paint, so the painting shows the model after this tick's fall.
  update();
  if (model_.Tick()) {
    // Idle: nothing moves until new values come, which restart the timer.
    timer_.stop();
  }
}

// Tick does not call this, so the text is not rewritten while the bars fall. An unnamed first
// channel at 50 reads "Kanal 1: 50 von 100".
void CLevelMeter::UpdateDescription() {
  QStringList parts;
  const auto& channels = model_.Channels();
  for (int i = 0; i < static_cast<int>(channels.size()); ++i) {
    const QString name = i < channel_names_.size() ? channel_names_[i] : tr("Kanal %1").arg(i + 1);
    parts
        << tr("%1: %2 von %3").arg(name).arg(channels[static_cast<size_t>(i)].value).arg(model_.FullScale());
  }
  setAccessibleDescription(parts.join(QStringLiteral(", ")));
}

QSize CLevelMeter::sizeHint() const {
  const int channels = model_.ChannelCount();
  return horizontal_ ? QSize(200, 12 * channels) : QSize(24 * channels, 200);
}

QSize CLevelMeter::minimumSizeHint() const {
  const int channels = model_.ChannelCount();
  return horizontal_ ? QSize(80, 6 * channels) : QSize(12 * channels, 80);
}

void CLevelMeter::paintEvent(QPaintEvent* /*event*/) {
  const qreal ratio = devicePixelRatioF();
  // Allocated in device pixels but painted in logical ones: a 48 x 200 widget at ratio 2 gets a
  // pixmap of 96 x 400.
  QPixmap buffer(size() * ratio);
  buffer.setDevicePixelRatio(ratio);
  {
    QPainter painter(&buffer);
    for (const MeterShape& shape : MeterDrawing(model_, width(), height(), horizontal_)) {
      if (shape.kind == MeterShape::Kind::kFill) {
        painter.fillRect(QRect(shape.rect.left, shape.rect.top, shape.rect.Width(), shape.rect.Height()),
                         ToQColor(shape.colour));
      } else {
        // The end point is not part of the line, as the shapes describe it.
        painter.setPen(QPen(ToQColor(shape.colour), 1));
        const QPoint from(shape.from.x, shape.from.y);
        QPoint to(shape.to.x, shape.to.y);
        // drawLine paints both ends, so the end moves back one pixel along the line: from x 10 to
        // 20 becomes 10 to 19.
        if (to.x() != from.x()) {
          to.rx() += to.x() > from.x() ? -1 : 1;
        } else if (to.y() != from.y()) {
          to.ry() += to.y() > from.y() ? -1 : 1;
        }
        painter.drawLine(from, to);
      }
    }
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, buffer);
  // Drawn after the pixmap, which would otherwise cover it.
  DrawFocusFrame(painter, *this);
}

void CLevelMeter::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) {
    model_.background = FromQColor(palette().color(QPalette::Button));
    update();
  }
  QWidget::changeEvent(event);
}

}  // namespace tarvo::measure
