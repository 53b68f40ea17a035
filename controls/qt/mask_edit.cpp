#include "controls/qt/mask_edit.h"

#include <QColor>
#include <QEvent>
#include <QKeyEvent>
#include <QPalette>
#include <optional>

#include "controls/mask_rules.h"

namespace tarvo::controls {
namespace {

const QColor kTextColour(0, 0, 0);
const QColor kNormalBackground(255, 255, 255);
const QColor kErrorBackground(255, 0, 0);
const QColor kDisabledBackground(212, 208, 200);

// The character a key press types, as the field's filter sees it: Ctrl with
// a letter types that letter's control character (Ctrl+V is 0x16), Backspace
// types 0x08, and anything with text types its first character. Keys that
// type nothing (cursor keys, Delete, Home, Insert combinations) and the
// keys a dialog acts on (Enter, Escape, Tab) answer nothing and are never
// filtered.
std::optional<char32_t> TypedCharacter(const QKeyEvent& event) {
  const int key = event.key();
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return std::nullopt;
    case Qt::Key_Backspace:
      return U'\b';
    default:
      break;
  }
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  // Ctrl+Alt is AltGr on many keyboards and types ordinary characters.
  if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier) && key >= Qt::Key_A &&
      key <= Qt::Key_Z) {
    return static_cast<char32_t>(key - Qt::Key_A + 1);
  }
  const QList<uint> characters = event.text().toUcs4();
  if (characters.isEmpty()) {
    return std::nullopt;
  }
  return static_cast<char32_t>(characters.front());
}

}  // namespace

CMaskEdit::CMaskEdit(QWidget* parent) : QLineEdit(parent) {
  UpdateColours();
}

void CMaskEdit::SetAllowedCharacters(const QString& allowed) {
  if (allowed.isEmpty()) {
    return;
  }
  allowed_ = allowed.toStdString();
  filter_on_ = true;
}

void CMaskEdit::SetIntegerRange(double minimum, double maximum) {
  has_range_ = true;
  minimum_ = minimum;
  maximum_ = maximum;
  UpdateColours();
}

bool CMaskEdit::HasRange() const {
  return has_range_;
}

bool CMaskEdit::InRange() const {
  return in_range_;
}

void CMaskEdit::keyPressEvent(QKeyEvent* event) {
  const std::optional<char32_t> typed = TypedCharacter(*event);
  if (!typed) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (!IsTypedCharacterAllowed(allowed_, filter_on_, *typed)) {
    // Dropped without a sound, and the dialog does not see it either.
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
  if (has_range_) {
    TestRange();
  }
}

void CMaskEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    UpdateColours();
  }
}

void CMaskEdit::TestRange() {
  in_range_ = InIntegerRange(text().toStdString(), minimum_, maximum_);
  UpdateColours();
}

void CMaskEdit::UpdateColours() {
  PaintRangeColours(*this, has_range_, in_range_);
}

void PaintRangeColours(QLineEdit& field, bool has_range, bool in_range) {
  QColor background = kNormalBackground;
  if (has_range && !field.isEnabled()) {
    background = kDisabledBackground;
  } else if (has_range && !in_range) {
    background = kErrorBackground;
  }
  QPalette colours = field.palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    colours.setColor(group, QPalette::Base, background);
  }
  // A disabled field keeps the style's grey text, so that one without a
  // range (which stays white) still reads as disabled.
  colours.setColor(QPalette::Active, QPalette::Text, kTextColour);
  colours.setColor(QPalette::Inactive, QPalette::Text, kTextColour);
  field.setPalette(colours);
}

}  // namespace tarvo::controls
