// The single-line edit field of every numeric entry in both programs: a set
// of allowed characters filters what the user types, and an optional integer
// range colours the background red while the text lies outside it.
//
// Only typed characters are filtered and tested. Pasting (Ctrl+V or the
// context menu), the Delete key and text the program puts in go in as they
// are and leave the colour alone until the next typed character; callers
// check the value again when they read it.
#pragma once

#include <QLineEdit>
#include <string>

class QEvent;
class QKeyEvent;

namespace tarvo::controls {

class CMaskEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CMaskEdit(QWidget* parent = nullptr);

  // A non-empty text switches the filter on and becomes the allowed set; an
  // empty text changes nothing (it never switches an active filter off).
  void SetAllowedCharacters(const QString& allowed);

  // Range kind 'i', bounds inclusive. Neither tests the text nor changes the
  // in-range result; the background follows at once (grey for a disabled
  // field), as the original's next repaint would show it.
  void SetIntegerRange(double minimum, double maximum);

  bool HasRange() const;
  // The result of the last range test; true before the first one, so a new
  // field is white until the user types into it.
  bool InRange() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void TestRange();
  void UpdateColours();

  bool filter_on_ = false;
  std::string allowed_;  // UTF-8
  bool has_range_ = false;
  double minimum_ = 0.0;
  double maximum_ = 0.0;
  bool in_range_ = true;
};

// The colours of a checked field: the error background while `in_range` is
// false, grey while a checked field is disabled, white otherwise; black text.
// Fields that are checked by other rules than an integer range use it too,
// so every refused value looks the same.
void PaintRangeColours(QLineEdit& field, bool has_range, bool in_range);

}  // namespace tarvo::controls
