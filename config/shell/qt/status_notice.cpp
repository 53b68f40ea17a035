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
#include <QWidget>

#include <thread>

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

// Hands the worker's notice calls to the notice window on its own thread.
class QueuedNotice : public ProgressNotice {
 public:
  explicit QueuedNotice(StatusNoticeDlg* notice) : notice_(notice) {}
  void Show(NoticeText text) override {
    text_ = text;
    Post(text, 0, 0);
  }
  void Step(int done, int total) override { Post(text_, done, total); }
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
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), label_(new QLabel(this)) {
  setObjectName(QStringLiteral("statusNotice"));
  setWindowModality(Qt::WindowModal);
  label_->setObjectName(QStringLiteral("noticeText"));
  label_->setAlignment(Qt::AlignCenter);
  QFont font = label_->font();
  font.setPointSizeF(font.pointSizeF() * 1.25);
  label_->setFont(font);
  label_->setMinimumWidth(label_->fontMetrics().horizontalAdvance(QStringLiteral("Device wird geschrieben...  00 / 00")) + 32);
  // Without a caption the notice needs a frame of its own to stand out.
  auto* frame = new QFrame(this);
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  frame->setLineWidth(2);
  auto* inner = new QHBoxLayout(frame);
  inner->setContentsMargins(16, 12, 16, 12);
  inner->addWidget(label_);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);
  setAccessibleName(tr("Statusanzeige"));
}

void StatusNoticeDlg::ShowNotice(NoticeText text, int done, int total) {
  QString line = NoticeLine(text);
  if (total > 0) {
    line += QStringLiteral("  %1 / %2").arg(done).arg(total);
  }
  label_->setText(line);
  label_->setAccessibleName(line);
  if (!isVisible()) {
    adjustSize();
    if (QWidget* owner = parentWidget()) {
      move(owner->mapToGlobal(owner->rect().center()) - rect().center());
    }
    show();
  }
}

QString StatusNoticeDlg::Text() const { return label_->text(); }

void StatusNoticeDlg::keyPressEvent(QKeyEvent* event) {
  // Escape must not take the notice away while the operation still runs.
  event->accept();
}

void StatusNoticeDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

OperationRunner::OperationRunner(QWidget* owner) : notice_(new StatusNoticeDlg(owner)) {}

OperationRunner::~OperationRunner() = default;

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
  int result = -1;
  std::thread worker([&] {
    result = work(notice);
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // Input other than to modal boxes is blocked by the notice; painting,
  // moving and the warning boxes the worker asks for go on.
  loop.exec();
  worker.join();
  // Updates the worker queued before it ended must not show the notice again.
  QCoreApplication::removePostedEvents(notice_, QEvent::MetaCall);
  notice_->hide();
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
  return result;
}

}  // namespace tarvo::shell
