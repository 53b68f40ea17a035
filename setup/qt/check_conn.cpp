#include "setup/qt/check_conn.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "setup/settings.h"

namespace tarvo::setup {

// Hands the worker's reports to the dialog on the UI thread without waiting
// for it. The status texts stay German in both languages, as the encoder's
// setup program always showed them.
class CheckConn::QueuedObserver : public TestObserver {
 public:
  explicit QueuedObserver(CheckConn& dialog) : dialog_(&dialog) {}

  void ShowStatus(std::string_view text) override {
    const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    CheckConn* const dialog = dialog_;
    QMetaObject::invokeMethod(
        dialog, [dialog, line] { dialog->ShowStatus(line); }, Qt::QueuedConnection);
  }
  void SetButtonsEnabled(bool enabled) override {
    CheckConn* const dialog = dialog_;
    QMetaObject::invokeMethod(
        dialog, [dialog, enabled] { dialog->SetButtonsEnabled(enabled); }, Qt::QueuedConnection);
  }
  // Already stored by the test; the status line says it.
  void SpeedFound(long /*speed*/) override {}

 private:
  CheckConn* dialog_;
};

CheckConn::CheckConn(SettingsStore& store, LinkTiming link_timing, TestTiming test_timing, QWidget* parent)
    : QDialog(parent),
      store_(store),
      link_timing_(link_timing),
      test_timing_(test_timing),
      status_(new QLineEdit(this)),
      again_button_(new QPushButton(tr("&Nochmal"), this)),
      done_button_(new QPushButton(tr("&Fertig"), this)),
      observer_(std::make_unique<QueuedObserver>(*this)),
      worker_(std::make_unique<TestWorker>(*observer_, &store_)) {
  setObjectName(QStringLiteral("CheckConn"));
  setWindowTitle(tr("COM Test"));
  // No close box to ignore where the window system lets us leave it out.
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                 ~Qt::WindowCloseButtonHint);

  status_->setObjectName(QStringLiteral("status"));
  status_->setReadOnly(true);
  status_->setAccessibleName(tr("Status"));
  status_->setMinimumWidth(status_->fontMetrics().horizontalAdvance(QStringLiteral(
                               "Coder sendet keinen ACK Frame. Port Geschwindogkeit ist '38400' Baud. ")) +
                           16);
  again_button_->setObjectName(QStringLiteral("again"));
  again_button_->setAccessibleName(tr("Nochmal"));
  again_button_->setDefault(true);
  done_button_->setObjectName(QStringLiteral("done"));
  done_button_->setAccessibleName(tr("Fertig"));
  done_button_->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(again_button_);
  buttons->addWidget(done_button_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(status_);
  layout->addLayout(buttons);

  connect(again_button_, &QPushButton::clicked, this, &CheckConn::StartTest);
  connect(done_button_, &QPushButton::clicked, this, &QDialog::accept);
}

CheckConn::~CheckConn() {
  // Cancelled, the run ends at its next wait; its queued reports die with
  // the dialog.
  worker_->Cancel();
  worker_->Join();
}

void CheckConn::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!started_) {
    started_ = true;
    StartTest();
  }
}

void CheckConn::StartTest() {
  if (Testing()) {
    return;
  }
  TestJob job;
  job.settings = ReadLinkSettings(store_);
  job.link_timing = link_timing_;
  job.timing = test_timing_;
  worker_->Join();
  SetButtonsEnabled(false);
  if (worker_->Start(std::move(job)) != 0) {
    SetButtonsEnabled(true);
  }
}

// The buttons are off from the start of a run until its last report has
// arrived; the worker's thread ends right after that report.
bool CheckConn::Testing() const {
  return !again_button_->isEnabled();
}

QString CheckConn::Status() const {
  return status_->text();
}

void CheckConn::ShowStatus(const QString& text) {
  status_->setText(text);
  status_->setCursorPosition(0);
}

void CheckConn::SetButtonsEnabled(bool enabled) {
  again_button_->setEnabled(enabled);
  done_button_->setEnabled(enabled);
  if (enabled) {
    again_button_->setFocus();
  }
}

void CheckConn::reject() {
  if (!Testing()) {
    QDialog::reject();
  }
}

void CheckConn::closeEvent(QCloseEvent* event) {
  event->ignore();
}

}  // namespace tarvo::setup
