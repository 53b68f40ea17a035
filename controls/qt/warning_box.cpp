#include "controls/qt/warning_box.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

namespace tarvo::controls {

void ShowWarningBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok,
                  parent);
  box.setObjectName(QStringLiteral("warningBox"));
  box.exec();
}

WarningBox::WarningBox(QWidget* parent) : parent_(parent) {}

void WarningBox::ShowWarning(std::string_view text) {
  const QString message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QCoreApplication* const application = QCoreApplication::instance();
  if (application == nullptr || QThread::currentThread() == application->thread()) {
    ShowWarningBox(parent_.data(), message);
    return;
  }
  // The application object, not the parent, carries the call: it lives on
  // the UI thread for the whole run, while the parent may be gone by the
  // time the UI thread gets to the box. parent_ is only read there.
  QMetaObject::invokeMethod(
      application, [this, &message] { ShowWarningBox(parent_.data(), message); },
      Qt::BlockingQueuedConnection);
}

}  // namespace tarvo::controls
