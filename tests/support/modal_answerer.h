// Answers modal windows that a test's own call is waiting on. A modal box
// runs its event loop inside the call that showed it, so the test cannot
// press its button afterwards; a timer of the event loop looks for it
// instead. Bounded: it gives up after `limit`, and a window it never found
// is a failing count, not a hanging test (the call that would have shown it
// returned without a box). A window its answer left open fails the test and
// is closed, so that the call waiting on it returns instead of hanging.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

namespace tarvo::test_support {

class ModalAnswerer {
 public:
  // Calls `answer` for every modal window named `object_name` that becomes
  // the active modal window, once per window.
  ModalAnswerer(QString object_name, std::function<void(QWidget&)> answer,
                std::chrono::milliseconds limit = std::chrono::seconds(20))
      : object_name_(std::move(object_name)), answer_(std::move(answer)) {
    const int attempts = static_cast<int>(limit.count() / kPollMs);
    QObject::connect(&timer_, &QTimer::timeout, [this, attempts] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal != nullptr && modal == last_ && modal->isVisible()) {
        if (++polls_since_answer_ == kLeftOpenPolls) {
          ADD_FAILURE() << "the answer left \"" << object_name_.toStdString() << "\" open";
          if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->done(QDialog::Rejected);  // a box without an escape button ignores close()
          } else {
            modal->close();
          }
        }
      } else if (modal != nullptr && modal->objectName() == object_name_ && modal->isVisible()) {
        last_ = modal;
        polls_since_answer_ = 0;
        ++answered_;
        answer_(*modal);
      }
      if (++polls_ >= attempts) {
        timer_.stop();
      }
    });
    timer_.start(kPollMs);
  }

  int Answered() const { return answered_; }

 private:
  static constexpr int kPollMs = 10;
  // An answer closes its window at once; this is long enough for a loaded
  // machine to get there.
  static constexpr int kLeftOpenPolls = 500;
  QString object_name_;
  std::function<void(QWidget&)> answer_;
  QTimer timer_;
  QPointer<QWidget> last_;  // the window answered last, while it lives
  int answered_ = 0;
  int polls_ = 0;
  int polls_since_answer_ = 0;
};

}  // namespace tarvo::test_support
