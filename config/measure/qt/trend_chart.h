// CTrendChart: a framed plot area with a dotted grid, labels on both axes, a
// unit caption below and a rotated one on the left, for traces with their own
// colours and ranges. ChartSettings holds what it shows, LayoutChart and
// TracePoints compute where; the widget draws that into two off-screen
// layers of its client size:
//
// - the grid layer (background, frame, grid, labels), redrawn by every
//   redrawing setter and on resizing;
// - the plot layer, cleared to the background on every grid redraw and by
//   ClearPlot, into which DrawTrace draws a trace's samples as a connected
//   line, newest at the right edge, so a history that grows by one sample at
//   a time scrolls right to left.
//
// Painting ORs the plot layer over the grid layer pixel by pixel, so the
// background of the plot layer leaves the grid visible. UI thread only.
#pragma once

#include <QFrame>
#include <QImage>
#include <span>

#include "config/measure/chart_geometry.h"

namespace tarvo::measure {

class CTrendChart : public QFrame {
  Q_OBJECT

 public:
  // `trace_count` traces (at least one) in their preset colours.
  explicit CTrendChart(int trace_count, QWidget* parent = nullptr);

  // The settings; fields changed directly take effect with the next
  // redrawing setter or Redraw().
  ChartSettings& Settings() { return settings_; }
  const ChartSettings& Settings() const { return settings_; }
  const ChartLayout& Layout() const { return layout_; }

  // The redrawing setters: each redraws the grid layer (and so clears the
  // plot layer). Trace indexes run from 0 to trace count - 1; others are
  // ignored.
  void SetRange(double lower, double upper, int trace);
  void SetXUnits(const QString& units, const QString& left_label, const QString& right_label);
  void SetYUnits(const QString& units, const QString& lower_label, const QString& upper_label);
  void SetGridColour(Rgb colour);
  void SetBackgroundColour(Rgb colour);
  void Redraw();
  // Takes effect with the next drawing into the plot layer; no repaint.
  void SetPlotColour(Rgb colour, int trace);

  // Clears the plot layer.
  void ClearPlot();
  // Draws `samples_oldest_first` of `trace` into the plot layer (without
  // clearing it first) and repaints; the accessible description then names
  // the newest sample.
  void DrawTrace(int trace, std::span<const double> samples_oldest_first);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void RedrawGrid();
  void UpdateDescription(const double* newest);
  bool ValidTrace(int trace) const;

  ChartSettings settings_;
  ChartLayout layout_;
  QImage grid_layer_;
  QImage plot_layer_;
};

}  // namespace tarvo::measure
