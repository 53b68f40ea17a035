// What the window tests share: answering the modal boxes a test provokes
// without ever blocking it, and waiting on a condition with a deadline.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <ostream>
#include <thread>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace tarvo::test_support {

// Keeps the event loop turning until `condition` holds or `timeout_ms` passed.
inline bool WaitFor(const std::function<bool()>& condition, int timeout_ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > timeout_ms) {
      return false;
    }
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Answers every modal box that comes up while it lives: message boxes with
// OK (or with Yes/No as told), input dialogs with the next prepared text
// (cancelled when none is left). Remembers what each box said.
class ModalBoxes : public QObject {
 public:
  ModalBoxes() {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &ModalBoxes::Answer);
    timer_.start();
  }

  QStringList texts;
  QList<QStringList> button_texts;  // of each message box, as shown
  QStringList inputs;               // answers for input dialogs, taken in order
  bool answer_yes = true;           // for questions
  // Any other modal dialog; answers whether it handled it.
  std::function<bool(QWidget*)> other;

 private:
  void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      texts << box->text();
      QStringList labels;
      for (QAbstractButton* shown : box->buttons()) {
        labels << shown->text();
      }
      button_texts << labels;
      QAbstractButton* button = box->button(QMessageBox::Ok);
      if (button == nullptr) {
        button = box->button(answer_yes ? QMessageBox::Yes : QMessageBox::No);
      }
      if (button != nullptr) {
        button->click();
      }
    } else if (auto* dialog = qobject_cast<QInputDialog*>(modal)) {
      texts << dialog->labelText();
      if (inputs.isEmpty()) {
        dialog->reject();
      } else {
        dialog->setTextValue(inputs.takeFirst());
        dialog->accept();
      }
    } else if (modal != nullptr && other) {
      other(modal);
    }
  }

  QTimer timer_;
};

}  // namespace tarvo::test_support
