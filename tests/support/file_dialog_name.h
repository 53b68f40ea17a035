// Names a file in an open file dialog as the user would: the dialog goes to
// the name's folder, and the name stands in the file name field.
//
// QFileDialog::selectFile alone is not enough: it leaves the name field as
// it is while that field has the keyboard focus. A save dialog gives it the
// focus once the dialog is active, which on a loaded machine happens before
// the answer; the dialog then answers its folder for the file, and its
// accept() opens that folder instead of closing.
#pragma once

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QString>

namespace tarvo::test_support {

inline void NameFile(QFileDialog& dialog, const QString& name) {
  dialog.selectFile(name);
  auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  const QString file_name = QFileInfo(name).fileName();
  if (field != nullptr && field->text() != file_name) {
    field->setText(file_name);
  }
}

}  // namespace tarvo::test_support
