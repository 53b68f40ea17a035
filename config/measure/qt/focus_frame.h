// The focus frame of the measurement displays: keyboard users tab to the
// chart and the meter to hear their values (the accessible description), and
// see which one has the focus.
#pragma once

#include <QPainter>
#include <QWidget>

namespace tarvo::measure {

// Draws the style's focus frame just inside `widget` when it has the focus.
void DrawFocusFrame(QPainter& painter, const QWidget& widget);

}  // namespace tarvo::measure
