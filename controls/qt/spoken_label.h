#pragma once

// A label whose text changes while the user works (a status line, a run's
// summary) and a screen reader should read: its accessible name is kept
// equal to the text shown, and each change is announced. What the label is
// for ("Letzter Vorgang") goes into its accessible description.

#include <QLabel>
#include <QString>

namespace tarvo::controls {

// Shows `text` on `label`, makes it the label's accessible name (an empty
// text: its description) and announces the change (NameChanged) when it
// differs from what was shown. Set the description first.
void SetSpokenText(QLabel& label, const QString& text);

}  // namespace tarvo::controls
