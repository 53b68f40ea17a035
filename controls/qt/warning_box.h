// The programs' one way of telling the user that something failed: a modal
// German warning box (exclamation icon, OK button) titled with the
// application's display name.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <string_view>

#include "protocol/reporting.h"

namespace tarvo::controls {

// Shows the warning box over `parent` (may be null) and returns when the
// user has pressed OK. UI thread only. The box's object name is "warningBox".
void ShowWarningBox(QWidget* parent, const QString& text);

class WarningBox : public MessageSink {
 public:
  // `parent` is the window the boxes belong to; it must live on the UI
  // thread. A parent destroyed before a warning leaves the box without one.
  explicit WarningBox(QWidget* parent);

  // From the UI thread: the modal box. From any other thread: the box is
  // shown on the UI thread and the calling thread waits until the user has
  // pressed OK, so a worker stops at its failure as the user reads it. The UI
  // thread must therefore never wait for such a thread without running its
  // event loop. Exactly one box per call.
  void ShowWarning(std::string_view text) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace tarvo::controls
