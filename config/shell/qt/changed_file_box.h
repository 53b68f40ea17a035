#pragma once

// The question before a save over a file another program changed since the
// window showed it, and the comparison it offers.

#include <QCoreApplication>
#include <memory>

#include "config/shell/main_window_model.h"

class QMessageBox;
class QWidget;

namespace tarvo::shell {

class ChangedFileBox : public ChangedFileQuestion {
  Q_DECLARE_TR_FUNCTIONS(tarvo::shell::ChangedFileBox)

 public:
  // `shown_with` gives preset levels the encoder's unit in the comparison.
  ChangedFileBox(QWidget* parent, const device::DeviceRecord& shown_with)
      : parent_(parent), shown_with_(shown_with) {}

  ChangedFileAnswer Ask(const ChangedFile& file) override;
  // The file on disk against the window's values, field by field.
  void Compare(const ChangedFile& file) override;

  // The question's text: "Die Datei „Preset-6.dat“ von Hochberg/Enc1 wurde
  // inzwischen von einem anderen Programm geändert."
  static QString QuestionText(const ChangedFile& file);
  // The box Ask shows, "Abbrechen" its default; its buttons are named
  // compareButton, reloadButton, overwriteButton and cancelButton.
  static std::unique_ptr<QMessageBox> QuestionBox(const ChangedFile& file, QWidget* parent);

 private:
  QWidget* parent_;
  const device::DeviceRecord& shown_with_;
};

}  // namespace tarvo::shell
