/*
 * Every change of a redrawing setting goes through RedrawGrid, which recomputes layout_, paints
 * the grid image afresh and empties the plot image. Traces therefore have to be drawn after the
 * last such setter, and again after a real change of size. DrawTrace places its samples with the
 * layout_ the last RedrawGrid left, so line and grid share one coordinate system. Painting changes
 * neither image, it only combines them. The accessible description follows the plot image: it is
 * reset when that is emptied and set again by trace 0.
 */
#include "config/measure/qt/trend_chart.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPolygon>
#include <QResizeEvent>
#include <algorithm>

#include "config/measure/qt/focus_frame.h"

namespace tarvo::measure {
namespace {

QColor ToQColor(Rgb colour) {
  return QColor(colour.red, colour.green, colour.blue);
}

// The size is given in pixels rather than points, so the labels keep their height whatever the
// screen's logical resolution.
QFont LabelFont() {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(14);
  font.setWeight(QFont::Light);
  return font;
}

// Draws a label in opaque cells of the background colour at its anchor.
void DrawLabel(QPainter& painter, const ChartLabel& label, const QColor& background) {
  const QString text = QString::fromStdString(label.text);
  if (text.isEmpty()) {
    return;
  }
  const QFontMetrics metrics(painter.font());
  const int width = metrics.horizontalAdvance(text);
  // The offset is relative to the anchor: a text 41 pixels wide starts at 0, -20 or -41 for left,
  // centre and right.
  int x = 0;
  switch (label.horizontal) {
    case ChartLabel::Horizontal::kLeft:
      x = 0;
      break;
    case ChartLabel::Horizontal::kCentre:
      x = -width / 2;
      break;
    case ChartLabel::Horizontal::kRight:
      x = -width;
      break;
  }
  // With kTop the baseline lies one ascent below the anchor, so the anchor touches the top of the
  // cell. Otherwise the text stands on the anchor and only its descent reaches below.
  const int baseline = label.vertical == ChartLabel::Vertical::kTop ? metrics.ascent() : 0;
  painter.save();
  // The anchor becomes the origin before the rotation, so a rotated label turns about its own
  // anchor and reads upwards. The save and restore around it keep the next label from inheriting
  // this transform.
  painter.translate(label.anchor.x, label.anchor.y);
  if (label.rotated) {
    painter.rotate(-90.0);
  }
  painter.fillRect(QRect(x, baseline - metrics.ascent(), width, metrics.height()), background);
  painter.drawText(x, baseline, text);
  painter.restore();
}

}  // namespace

// The first RedrawGrid gives both images a size, so a trace can be drawn before the widget is
// shown. WA_OpaquePaintEvent tells Qt not to erase the widget first, which obliges paintEvent to
// cover the whole area.
CTrendChart::CTrendChart(int trace_count, QWidget* parent)
    : QFrame(parent), settings_(std::max(1, trace_count)) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(2);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::TabFocus);
  RedrawGrid();
}

bool CTrendChart::ValidTrace(int trace) const {
  return trace >= 0 && trace < static_cast<int>(settings_.traces.size());
}

// Changing the range of one trace wipes the drawn lines of all traces, because they share the plot
// image.
void CTrendChart::SetRange(double lower, double upper, int trace) {
  if (!ValidTrace(trace)) {
    return;
  }
  settings_.traces[static_cast<size_t>(trace)].lower = lower;
  settings_.traces[static_cast<size_t>(trace)].upper = upper;
  RedrawGrid();
}

void CTrendChart::SetXUnits(const QString& units, const QString& left_label, const QString& right_label) {
  settings_.x_units = units.toStdString();
  settings_.x_left_label = left_label.toStdString();
  settings_.x_right_label = right_label.toStdString();
  RedrawGrid();
}

void CTrendChart::SetYUnits(const QString& units, const QString& lower_label, const QString& upper_label) {
  settings_.y_units = units.toStdString();
  settings_.y_lower_label = lower_label.toStdString();
  settings_.y_upper_label = upper_label.toStdString();
  RedrawGrid();
}

void CTrendChart::SetGridColour(Rgb colour) {
  settings_.grid = colour;
  RedrawGrid();
}

void CTrendChart::SetBackgroundColour(Rgb colour) {
  settings_.background = colour;
  RedrawGrid();
}

void CTrendChart::Redraw() {
  RedrawGrid();
}

void CTrendChart::SetPlotColour(Rgb colour, int trace) {
  if (ValidTrace(trace)) {
    settings_.traces[static_cast<size_t>(trace)].colour = colour;
  }
}

void CTrendChart::ClearPlot() {
  plot_layer_.fill(ToQColor(settings_.background));
  UpdateDescription(nullptr);
  update();
}

void CTrendChart::DrawTrace(int trace, std::span<const double> samples_oldest_first) {
  if (!ValidTrace(trace) || plot_layer_.isNull()) {
    return;
  }
  const ChartTrace& record = settings_.traces[static_cast<size_t>(trace)];
  const auto points = TracePoints(settings_, layout_, record, samples_oldest_first);
  QPainter painter(&plot_layer_);
  painter.setPen(QPen(ToQColor(record.colour), 1));
  // A line needs two points, so a single sample, as right after the first start, is drawn as a
  // dot.
  if (points.size() == 1) {
    painter.drawPoint(points.front().x, points.front().y);
  } else if (points.size() > 1) {
    QPolygon line;
    for (const PixelPoint& point : points) {
      line << QPoint(point.x, point.y);
    }
    painter.drawPolyline(line);
  }
  painter.end();
  // Only trace 0 is described, as UpdateDescription reads the range of the first trace. The
  // pointer into the samples is used during the call and not kept.
  if (trace == 0) {
    UpdateDescription(samples_oldest_first.empty() ? nullptr : &samples_oldest_first.back());
  }
  update();
}

void CTrendChart::RedrawGrid() {
  // At least 1 by 1 pixel, since an image of empty size would be null and could not be painted on.
  const QSize client = contentsRect().size().expandedTo(QSize(1, 1));
  layout_ = LayoutChart(settings_, client.width(), client.height());
  const QColor background = ToQColor(settings_.background);
  const QColor grid = ToQColor(settings_.grid);

  if (grid_layer_.size() != client) {
    grid_layer_ = QImage(client, QImage::Format_RGB32);
  }
  grid_layer_.fill(background);
  QPainter painter(&grid_layer_);
  painter.setPen(QPen(grid, 1));
  QPolygon frame;
  for (const PixelPoint& point : layout_.frame) {
    frame << QPoint(point.x, point.y);
  }
  painter.drawPolyline(frame);
  const QRgb dot = grid.rgb();
  for (const PixelPoint& point : layout_.grid_dots) {
    // The layout's dots are checked against the image because setPixel must not be given a
    // position outside it.
    if (grid_layer_.valid(point.x, point.y)) {
      grid_layer_.setPixel(point.x, point.y, dot);
    }
  }
  // Labels come after frame and dots, so their filled cells blank the grid behind the text.
  painter.setFont(LabelFont());
  for (const ChartLabel& label : layout_.labels) {
    DrawLabel(painter, label, background);
  }
  painter.end();

  if (plot_layer_.size() != client) {
    plot_layer_ = QImage(client, QImage::Format_RGB32);
  }
  // The fill is needed for a new image too, whose pixels start out undefined.
  plot_layer_.fill(background);
  UpdateDescription(nullptr);
  update();
}

void CTrendChart::UpdateDescription(const double* newest) {
  const ChartTrace& first = settings_.traces.front();
  QString units = QString::fromStdString(settings_.y_units);
  // Strips the brackets of an axis caption, so "[kHz]" is described as "kHz".
  units.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
  units = units.trimmed();
  const int decimals = std::clamp(settings_.y_decimals, 0, 6);
  const QString range = tr("Bereich %1 bis %2 %3")
                            .arg(QLocale().toString(first.lower, 'f', decimals),
                                 QLocale().toString(first.upper, 'f', decimals), units);
  if (newest == nullptr) {
    setAccessibleDescription(tr("Keine Werte; %1").arg(range));
  } else {
    setAccessibleDescription(
        tr("Letzter Wert %1 %2; %3").arg(QLocale().toString(*newest, 'f', decimals), units, range));
  }
}

QSize CTrendChart::sizeHint() const {
  return {460, 340};
}

QSize CTrendChart::minimumSizeHint() const {
  return {260, 180};
}

void CTrendChart::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);  // the sunken edge
  // Painting on this copy detaches it from grid_layer_, which stays free of traces for the next
  // repaint.
  QImage composed = grid_layer_;
  {
    QPainter layers(&composed);
    // On a black background an empty plot pixel leaves the grid colour as it is, while a trace
    // pixel FF0000 crossing a grid pixel 008000 shows as FF8000.
    layers.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    layers.drawImage(0, 0, plot_layer_);
  }
  QPainter painter(this);
  painter.drawImage(contentsRect().topLeft(), composed);
  DrawFocusFrame(painter, *this);
}

void CTrendChart::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // A hidden widget gets its resize event late, once shown or grabbed; the
  // layers already have that size then and keep what was drawn.
  if (grid_layer_.size() != contentsRect().size().expandedTo(QSize(1, 1))) {
    RedrawGrid();
  }
}

}  // namespace tarvo::measure
