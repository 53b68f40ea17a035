#pragma once

// "COM Test": finds the speed at which the encoder answers on the configured
// port, on a worker thread that starts as soon as the dialog opens, and
// stores it as the program's port speed. The status line and the buttons
// follow the worker through queued calls on the UI thread. The close box is
// ignored; Escape closes only while no test runs.

#include <QDialog>
#include <memory>

#include "setup/setup_link.h"
#include "setup/test_worker.h"

class QCloseEvent;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace tarvo::setup {

class SettingsStore;

class CheckConn : public QDialog {
  Q_OBJECT

 public:
  CheckConn(SettingsStore& store, LinkTiming link_timing, TestTiming test_timing, QWidget* parent = nullptr);
  ~CheckConn() override;

  // "Nochmal": a new run with a new link that reads the port settings again.
  void StartTest();
  bool Testing() const;

  QString Status() const;
  QPushButton& AgainButton() { return *again_button_; }
  QPushButton& DoneButton() { return *done_button_; }

  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class QueuedObserver;

  void ShowStatus(const QString& text);
  void SetButtonsEnabled(bool enabled);

  SettingsStore& store_;
  LinkTiming link_timing_;
  TestTiming test_timing_;
  bool started_ = false;
  QLineEdit* status_;
  QPushButton* again_button_;
  QPushButton* done_button_;
  std::unique_ptr<QueuedObserver> observer_;
  std::unique_ptr<TestWorker> worker_;
};

}  // namespace tarvo::setup
