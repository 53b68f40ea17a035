// Readable failure messages for the Qt values the widget tests compare.
#pragma once

#include <QColor>
#include <QString>
#include <ostream>

inline void PrintTo(const QColor& colour, std::ostream* out) {
  *out << "rgb(" << colour.red() << ", " << colour.green() << ", " << colour.blue() << ")";
}

inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
