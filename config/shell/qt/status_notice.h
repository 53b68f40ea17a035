#pragma once

// The small captionless notice "Preset wird gelesen...  12 / 28" shown while
// an encoder operation runs, and the runner that moves the operation off the
// user-interface thread: the notice is window-modal, so the main window takes
// no input but keeps painting and can be moved, and the link's warnings come
// up as modal boxes while the worker waits for OK. Its one button (and
// Escape) asks the operation to stop: against a silent encoder the waits of
// a long read add up to minutes.

#include <QDialog>
#include <functional>

#include "protocol/background_work.h"
#include "protocol/reporting.h"

class QLabel;
class QPushButton;

namespace tarvo::shell {

class StatusNoticeDlg : public QDialog {
  Q_OBJECT

 public:
  explicit StatusNoticeDlg(QWidget* owner);

  // UI thread. `total` 0 shows the line alone. Showing a hidden notice makes
  // it a fresh one: the cancel button enabled and focused. Once the cancel
  // is asked for, the line stays "Wird abgebrochen..." whatever comes in.
  void ShowNotice(NoticeText text, int done = 0, int total = 0);
  QString Text() const;
  // UI thread: "Wartet auf Hochberg/Enc1 (benutzt von tarvoctl, PID 1234)…"
  // while another program uses the encoder's connection; the next
  // ShowNotice puts the operation's line back.
  void ShowWaiting(const QString& program, int pid);
  // The encoder the operation talks to ("Hochberg/Enc1"), shown under the
  // line; empty hides it.
  void SetSubject(const QString& encoder);
  QString Subject() const;

  // What the button and Escape do: the button is disabled, the line says
  // so and cancelRequested is emitted, once per showing.
  void RequestCancel();
  bool CancelPending() const { return cancel_pending_; }
  QPushButton& CancelButton() { return *cancel_; }

 signals:
  void cancelRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* label_;
  QLabel* subject_;
  QPushButton* cancel_;
  bool cancel_pending_ = false;
};

// The line of a notice in the user's language.
QString NoticeLine(NoticeText text);

class OperationRunner {
 public:
  explicit OperationRunner(QWidget* owner);
  ~OperationRunner();
  OperationRunner(const OperationRunner&) = delete;
  OperationRunner& operator=(const OperationRunner&) = delete;

  // Runs `work` as a BackgroundWork with a notice it may update (from its
  // thread), showing `text` window-modally until it returns; the event loop
  // keeps turning meanwhile. The notice's CancelToken is the run's stop,
  // asked for when the user cancels (or Cancel is called); `work` is expected
  // to end soon after (the encoder operations do). Answers what `work` answered, and fills
  // LastOutcome. Not re-entrant: while one runs, a second call answers -1 at
  // once and leaves LastOutcome alone.
  int Run(NoticeText text, const std::function<int(ProgressNotice& notice)>& work);
  bool Busy() const { return busy_; }
  // UI thread: asks the running work to stop, as the notice's button does.
  // Does nothing while nothing runs.
  void Cancel();
  // How the last Run ended: its result, whether it was cancelled, and how
  // many exchanges of how many it completed (from the notice's Step calls).
  const RunOutcome& LastOutcome() const { return outcome_; }
  StatusNoticeDlg& Notice() { return *notice_; }

 private:
  StatusNoticeDlg* notice_;
  bool busy_ = false;
  RunOutcome outcome_;
  BackgroundWork work_;  // last: stopped and joined before the members above go away
};

}  // namespace tarvo::shell
