// The port log window: every frame a link sends to or receives from an
// encoder, one line of hexadecimal bytes per frame, while the window is
// shown. The user can empty the list and save it as a text file.
//
// Both programs have one such window for their whole run; Feed() is what
// their links log to, from whatever thread exchanges the frames.
#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThread>

#include "controls/queued_frame_log.h"
#include "protocol/reporting.h"

class QCloseEvent;
class QHideEvent;
class QKeyEvent;
class QListWidget;
class QPushButton;

namespace tarvo::controls {

// Which program's copy: they differ in the save dialog's filter and in where
// the window geometry is remembered.
enum class PortLogKind { kConfig, kSetup };

class PortLog : public QDialog {
  Q_OBJECT

 public:
  explicit PortLog(PortLogKind kind, QWidget* parent = nullptr);
  ~PortLog() override;

  // Shows the window (also when it is visible already), raises and
  // activates it, and switches logging on. The list is left as it is.
  void ShowLog();

  // The logging switch: on from ShowLog until the close box; Escape and
  // Enter hide the window but leave it on.
  bool IsLogging() const;

  // The lines of the list, oldest first. UI thread.
  QStringList Lines() const;

  // What the links log to. Callable from any thread at any time and never
  // waits for the UI thread. A line logged on the UI thread is in the list
  // when LogFrame returns; lines from other threads follow as soon as the UI
  // thread runs its event loop, in the order they were logged. Frames of any
  // length give one whole line (the original cut lines at 681 bytes). The
  // window must outlive every link that logs to it; both programs keep it
  // for their whole run.
  FrameLog& Feed();

  // Writes every line followed by "\n" to `path`, creating or truncating it.
  // False if the file could not be written, with the reason in `error`.
  bool SaveTo(const QString& path, QString* error = nullptr);

  // The size of the original window (318 x 193 dialog units, the setup
  // program's 274 x 174), unless a remembered geometry says otherwise.
  QSize sizeHint() const override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Hands a line logged on the UI thread to the list at once.
  class UiFeed final : public FrameLog {
   public:
    explicit UiFeed(PortLog& log) : log_(log) {}
    void LogFrame(FrameDirection direction, std::span<const uint8_t> bytes) override;

   private:
    PortLog& log_;
  };

  // Asks the UI thread to take the queued lines; from any thread.
  void RequestTakeLines();
  void TakePendingLines();
  void RememberGeometry();
  void Clear();
  void Save();
  QString SettingsApplication() const;

  const PortLogKind kind_;
  QThread* const ui_thread_;
  QueuedFrameLog queue_;
  UiFeed feed_{*this};
  QListWidget* list_ = nullptr;
  QPushButton* clear_button_ = nullptr;
  QPushButton* save_button_ = nullptr;
};

}  // namespace tarvo::controls
