#pragma once

// "Daten Senden": the user ticks the groups to send and whether the encoder's
// acknowledgements are read; the send worker then sends one message per slot
// on a thread of its own and the list shows each message with its outcome.
// The worker's reports reach the list and the buttons as queued calls on the
// UI thread, which never waits for the encoder. Closing while a run is under
// way stops the run; the dialog goes once the worker has ended.

#include <QDialog>
#include <QIcon>
#include <memory>
#include <vector>

#include "protocol/reporting.h"
#include "setup/assignment_table.h"
#include "setup/send_worker.h"

class QCheckBox;
class QCloseEvent;
class QPushButton;

namespace tarvo::controls {
class MyListCtrl;
}

namespace tarvo::setup {

class SettingsStore;

// The state images of the list: an empty box, a tick on green, a tick on red.
QIcon LineImageIcon(LineImage image);

class DataCom : public QDialog {
  Q_OBJECT

 public:
  // `table` is copied: the dialog is modal, so the main window's table
  // cannot change meanwhile; `store` gives the port settings
  // anew for each run; `port_log` (may be null) receives the frames.
  DataCom(const AssignmentTable& table, SettingsStore& store, LinkTiming timing, FrameLog* port_log,
          QWidget* parent = nullptr);
  ~DataCom() override;

  // "Senden": nothing without a ticked group; otherwise both buttons go off,
  // the list is emptied and a run starts.
  void StartSending();
  bool Sending() const;

  struct Line {
    QString text;
    LineImage image;
  };
  std::vector<Line> Lines() const;

  QCheckBox& GroupBox(int group);
  QCheckBox& AckBox() { return *ack_box_; }
  QPushButton& SendButton() { return *send_button_; }
  QPushButton& CloseButton() { return *close_button_; }

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  class QueuedObserver;

  void AddLine(const QString& text, LineImage image);
  void AppendToLastLine(const QString& text, std::optional<LineImage> image);
  void SetButtonsEnabled(bool enabled);
  // Asks a running worker to stop; the dialog closes when it has.
  bool StopBeforeClosing();

  const AssignmentTable table_;
  SettingsStore& store_;
  LinkTiming timing_;
  QCheckBox* led_box_;
  QCheckBox* relay_box_;
  QCheckBox* input_box_;
  QCheckBox* ack_box_;
  controls::MyListCtrl* list_;
  QPushButton* send_button_;
  QPushButton* close_button_;
  bool close_requested_ = false;
  std::unique_ptr<QueuedObserver> observer_;
  std::unique_ptr<SendWorker> worker_;
};

}  // namespace tarvo::setup
