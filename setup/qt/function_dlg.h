#pragma once

// "Funktionen": the fixed reference of what each function's parameter means,
// for inputs and for LEDs and relays. A modeless window beside the main
// window, which places it and moves it along.

#include <QDialog>

class QTableWidget;

namespace tarvo::setup {

class FunctionDlg : public QDialog {
  Q_OBJECT

 public:
  explicit FunctionDlg(QWidget* parent = nullptr);

  QTableWidget& Table() { return *table_; }

 private:
  QTableWidget* table_;
};

}  // namespace tarvo::setup
