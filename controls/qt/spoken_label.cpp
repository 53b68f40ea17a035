#include "controls/qt/spoken_label.h"

#include <QAccessible>

namespace tarvo::controls {

void SetSpokenText(QLabel& label, const QString& text) {
  // The name, not only the text: a name set once ("Ergebnis") would hide
  // every later text from a screen reader. An empty line is named by what
  // it is for.
  const QString name = text.isEmpty() ? label.accessibleDescription() : text;
  if (label.text() == text && label.accessibleName() == name) {
    return;
  }
  label.setText(text);
  label.setAccessibleName(name);
  QAccessibleEvent changed(&label, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

}  // namespace tarvo::controls
