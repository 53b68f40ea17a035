#include "config/shell/qt/status_notice.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace tarvo::shell {
namespace {

// The notice lines as translatable source texts, in NoticeText order.
constexpr const char* kNoticeLines[] = {
    QT_TRANSLATE_NOOP("StatusNoticeDlg", "RTC wird gelesen..."),
    QT_TRANSLATE_NOOP("StatusNoticeDlg", "RTC wird geschrieben..."),
    QT_TRANSLATE_NOOP("StatusNoticeDlg", "Preset wird gelesen..."),
    QT_TRANSLATE_NOOP("StatusNoticeDlg", "Preset wird geschrieben..."),
    QT_TRANSLATE_NOOP("StatusNoticeDlg", "Device wird gelesen..."),
    QT_TRANSLATE_NOOP("StatusNoticeDlg", "Device wird geschrieben..."),
};
// The line once the user has asked the operation to stop.
constexpr const char* kCancellingLine = QT_TRANSLATE_NOOP("StatusNoticeDlg", "Wird abgebrochen...");

// Hands the worker's notice calls to the notice window on its own thread.
// The cancel and the steps for the outcome are the BackgroundWork's business.
class QueuedNotice : public ProgressNotice {
 public:
  explicit QueuedNotice(StatusNoticeDlg* notice) : notice_(notice) {}
  void Show(NoticeText text) override {
    text_ = text;
    Post(text, 0, 0);
  }
  void Step(int done, int total) override { Post(text_, done, total); }
  void ShowWaiting(std::string_view program, int pid) override {
    QPointer<StatusNoticeDlg> notice = notice_;
    QMetaObject::invokeMethod(
        notice_,
        [notice, name = QString::fromUtf8(program.data(), static_cast<qsizetype>(program.size())), pid] {
          if (notice) {
            notice->ShowWaiting(name, pid);
          }
        },
        Qt::QueuedConnection);
  }
  // The runner hides the notice when the whole operation is over, after any
  // warning the operation left open.
  void Hide() override {}

 private:
  void Post(NoticeText text, int done, int total) {
    QPointer<StatusNoticeDlg> notice = notice_;
    QMetaObject::invokeMethod(
        notice_,
        [notice, text, done, total] {
          if (notice) {
            notice->ShowNotice(text, done, total);
          }
        },
        Qt::QueuedConnection);
  }

  StatusNoticeDlg* notice_;
  NoticeText text_ = NoticeText::kReadingPreset;
};

}  // namespace

QString NoticeLine(NoticeText text) {
  const int index = static_cast<int>(text) - static_cast<int>(NoticeText::kReadingClock);
  return QCoreApplication::translate("StatusNoticeDlg", kNoticeLines[index]);
}

StatusNoticeDlg::StatusNoticeDlg(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint),
      label_(new QLabel(this)),
      subject_(new QLabel(this)),
      cancel_(new QPushButton(tr("Abbrechen"), this)) {
  setObjectName(QStringLiteral("statusNotice"));
  setWindowModality(Qt::WindowModal);
  label_->setObjectName(QStringLiteral("noticeText"));
  label_->setAlignment(Qt::AlignCenter);
  QFont font = label_->font();
  font.setPointSizeF(font.pointSizeF() * 1.25);
  label_->setFont(font);
  // Wide enough for the longest line with its count in the user's language,
  // so the notice keeps its size while the count runs.
  int widest = label_->fontMetrics().horizontalAdvance(
      QCoreApplication::translate("StatusNoticeDlg", kCancellingLine));
  for (const char* line : kNoticeLines) {
    const QString shown = QCoreApplication::translate("StatusNoticeDlg", line) + QStringLiteral("  00 / 00");
    widest = std::max(widest, label_->fontMetrics().horizontalAdvance(shown));
  }
  label_->setMinimumWidth(widest + 32);
  subject_->setObjectName(QStringLiteral("noticeEncoder"));
  subject_->setAlignment(Qt::AlignCenter);
  subject_->hide();
  cancel_->setObjectName(QStringLiteral("cancelOperation"));
  cancel_->setAccessibleName(cancel_->text());
  cancel_->setAutoDefault(true);
  connect(cancel_, &QPushButton::clicked, this, &StatusNoticeDlg::RequestCancel);
  // Without a caption the notice needs a frame of its own to stand out.
  auto* frame = new QFrame(this);
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  frame->setLineWidth(2);
  auto* inner = new QVBoxLayout(frame);
  inner->setContentsMargins(16, 12, 16, 10);
  inner->setSpacing(8);
  inner->addWidget(label_);
  inner->addWidget(subject_);
  inner->addWidget(cancel_, 0, Qt::AlignHCenter);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);
  setAccessibleName(tr("Statusanzeige"));
}

void StatusNoticeDlg::ShowNotice(NoticeText text, int done, int total) {
  const bool fresh = !isVisible();
  if (fresh) {
    cancel_pending_ = false;
    cancel_->setEnabled(true);
  }
  if (!cancel_pending_) {
    QString line = NoticeLine(text);
    if (total > 0) {
      line += QStringLiteral("  %1 / %2").arg(done).arg(total);
    }
    label_->setText(line);
    label_->setAccessibleName(line);
  }
  if (fresh) {
    adjustSize();
    if (QWidget* owner = parentWidget()) {
      move(owner->mapToGlobal(owner->rect().center()) - rect().center());
    }
    show();
    // Escape, Enter and Space all reach the one thing the notice offers.
    cancel_->setFocus(Qt::OtherFocusReason);
  }
}

void StatusNoticeDlg::ShowWaiting(const QString& program, int pid) {
  if (cancel_pending_) {
    return;
  }
  const QString encoder = subject_->text().isEmpty() ? tr("das Gerät") : subject_->text();
  const QString line = tr("Wartet auf %1 (benutzt von %2, PID %3)…")
                           .arg(encoder, program.isEmpty() ? tr("einem anderen Programm") : program)
                           .arg(pid);
  label_->setText(line);
  label_->setAccessibleName(line);
  adjustSize();
}

QString StatusNoticeDlg::Text() const {
  return label_->text();
}

void StatusNoticeDlg::SetSubject(const QString& encoder) {
  subject_->setText(encoder);
  subject_->setAccessibleName(encoder);
  subject_->setVisible(!encoder.isEmpty());
}

QString StatusNoticeDlg::Subject() const {
  return subject_->text();
}

void StatusNoticeDlg::RequestCancel() {
  if (cancel_pending_) {
    return;
  }
  cancel_pending_ = true;
  cancel_->setEnabled(false);
  label_->setText(QCoreApplication::translate("StatusNoticeDlg", kCancellingLine));
  label_->setAccessibleName(label_->text());
  emit cancelRequested();
}

void StatusNoticeDlg::keyPressEvent(QKeyEvent* event) {
  // Escape asks the operation to stop; the notice itself goes only when the
  // operation has ended, and no other key may take it away before.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    RequestCancel();
  }
  event->accept();
}

void StatusNoticeDlg::closeEvent(QCloseEvent* event) {
  event->ignore();
}

OperationRunner::OperationRunner(QWidget* owner) : notice_(new StatusNoticeDlg(owner)) {
  QObject::connect(notice_, &StatusNoticeDlg::cancelRequested, notice_, [this] {
    if (busy_) {
      work_.RequestStop();
    }
  });
}

OperationRunner::~OperationRunner() = default;

void OperationRunner::Cancel() {
  if (busy_) {
    notice_->RequestCancel();
  }
}

int OperationRunner::Run(NoticeText text, const std::function<int(ProgressNotice& notice)>& work) {
  if (busy_) {
    return -1;
  }
  busy_ = true;
  // The notice takes the focus while it is up; afterwards the control that
  // started the operation has it again, so a keyboard user goes on from there.
  const QPointer<QWidget> starter = QApplication::focusWidget();
  const bool program_active = QApplication::activeWindow() != nullptr;
  notice_->ShowNotice(text);
  QEventLoop loop;
  QueuedNotice notice(notice_);
  // Every run before was joined before busy_ was cleared, so this start is
  // never refused.
  work_.Start(notice, work,
              [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
  // Input other than to modal boxes is blocked by the notice; painting,
  // moving and the warning boxes the worker asks for go on.
  loop.exec();
  work_.Join();
  // Updates the worker queued before it ended must not show the notice again.
  QCoreApplication::removePostedEvents(notice_, QEvent::MetaCall);
  notice_->hide();
  outcome_ = work_.Outcome();
  busy_ = false;
  if (starter != nullptr && starter->isVisible() && starter->isEnabled()) {
    // The window under the notice gets the activation back that the notice
    // took, unless the user has gone to another program meanwhile.
    QWidget* active = QApplication::activeWindow();
    if (program_active && (active == nullptr || active == notice_) && !starter->isActiveWindow()) {
      starter->activateWindow();
    }
    starter->setFocus(Qt::OtherFocusReason);
  }
  return outcome_.result;
}

}  // namespace tarvo::shell
