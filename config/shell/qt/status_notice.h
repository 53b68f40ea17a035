#pragma once

// The small captionless notice "Preset wird gelesen...  12 / 28" shown while
// an encoder operation runs, and the runner that moves the operation off the
// user-interface thread: the notice is window-modal, so the main window takes
// no input but keeps painting and can be moved, and the link's warnings come
// up as modal boxes while the worker waits for OK.

#include <QDialog>

#include <functional>

#include "protocol/reporting.h"

class QLabel;

namespace tarvo::shell {

class StatusNoticeDlg : public QDialog {
  Q_OBJECT

 public:
  explicit StatusNoticeDlg(QWidget* owner);

  // UI thread. `total` 0 shows the line alone.
  void ShowNotice(NoticeText text, int done = 0, int total = 0);
  QString Text() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* label_;
};

// The line of a notice in the user's language.
QString NoticeLine(NoticeText text);

class OperationRunner {
 public:
  explicit OperationRunner(QWidget* owner);
  ~OperationRunner();
  OperationRunner(const OperationRunner&) = delete;
  OperationRunner& operator=(const OperationRunner&) = delete;

  // Runs `work` on a worker thread with a notice it may update (from that
  // thread), showing `text` window-modally until it returns; the event loop
  // keeps turning meanwhile. Answers what `work` answered. Not re-entrant:
  // while one runs, a second call answers -1 at once.
  int Run(NoticeText text, const std::function<int(ProgressNotice& notice)>& work);
  bool Busy() const { return busy_; }
  StatusNoticeDlg& Notice() { return *notice_; }

 private:
  StatusNoticeDlg* notice_;
  bool busy_ = false;
};

}  // namespace tarvo::shell
