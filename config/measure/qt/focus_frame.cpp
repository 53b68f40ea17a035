/*
 * Draws a widget's focus rectangle through its own style while it has the focus.
 */
#include "config/measure/qt/focus_frame.h"

#include <QStyle>
#include <QStyleOptionFocusRect>

namespace tarvo::measure {

void DrawFocusFrame(QPainter& painter, const QWidget& widget) {
  if (!widget.hasFocus()) {
    return;
  }
  QStyleOptionFocusRect option;
  option.initFrom(&widget);
  // initFrom has set rect to the whole widget, so the inset must come after it.
  option.rect = widget.rect().adjusted(1, 1, -1, -1);
  widget.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &widget);
}

}  // namespace tarvo::measure
