// "Bearbeiten": a small modal dialog that edits one value text in a
// filtered edit field. The caller names the value (its label replaces
// "Wert:"), hands in the text and the characters that may be typed, runs
// the dialog and takes the text after OK. The caption never changes.
//
//   CEditValueDlg dialog(this);
//   dialog.SetTexts(tr("Korrekturwert"), current);
//   dialog.SetAllowedCharacters(QStringLiteral("0123456789.,"));
//   if (dialog.exec() == QDialog::Accepted) use(dialog.Value());
#pragma once

#include <QDialog>
#include <QString>

class QLabel;

namespace tarvo::controls {

class CMaskEdit;

class CEditValueDlg : public QDialog {
  Q_OBJECT

 public:
  // Longest label and value kept; longer texts are cut.
  static constexpr int kMaxLabelLength = 254;
  static constexpr int kMaxValueLength = 255;
  // Longest result after OK.
  static constexpr int kMaxResultLength = 254;

  explicit CEditValueDlg(QWidget* parent = nullptr);

  // The label shown instead of "Wert:" and the value the field starts with.
  void SetTexts(const QString& label, const QString& value);
  // Passed to the field's filter (CMaskEdit::SetAllowedCharacters): an empty
  // text leaves every character allowed.
  void SetAllowedCharacters(const QString& allowed);

  // After OK: the entered text, at most kMaxResultLength characters. Before
  // OK or after Cancel: empty.
  const QString& Value() const { return result_; }

  CMaskEdit& ValueEdit() const { return *edit_; }

  void accept() override;

 private:
  QLabel* label_;
  CMaskEdit* edit_;
  QString result_;
};

}  // namespace tarvo::controls
