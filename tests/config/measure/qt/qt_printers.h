// Readable failure messages for the Qt values the widget tests compare.
#pragma once

#include <ostream>

#include <QColor>
#include <QString>

inline void PrintTo(const QColor& colour, std::ostream* out) {
  *out << "rgb(" << colour.red() << ", " << colour.green() << ", " << colour.blue() << ")";
}

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
