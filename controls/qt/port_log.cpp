#include "controls/qt/port_log.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "controls/qt/warning_box.h"

namespace tarvo::controls {
namespace {

const QString kOrganisation = QStringLiteral("Velmar");
const QString kGeometryKey = QStringLiteral("PortLog/geometry");

}  // namespace

void PortLog::UiFeed::LogFrame(FrameDirection direction, std::span<const uint8_t> bytes) {
  log_.queue_.LogFrame(direction, bytes);
  // On the UI thread the line goes into the list before the call returns, as
  // an operation that blocks the UI thread would otherwise collect all its
  // lines until it ends.
  if (QThread::currentThread() == log_.ui_thread_) {
    log_.TakePendingLines();
  }
}

PortLog::PortLog(PortLogKind kind, QWidget* parent)
    : QDialog(parent), kind_(kind), ui_thread_(thread()), queue_([this] { RequestTakeLines(); }) {
  setWindowTitle(tr("Port Log"));
  setObjectName(QStringLiteral("portLog"));
  setModal(false);
  setSizeGripEnabled(true);
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("portLogLines"));
  list_->setAccessibleName(tr("Gesendete und empfangene Frames"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSortingEnabled(false);
  // Long frames scroll sideways instead of being cut short, and the bytes
  // of lines one below the other stand in columns.
  list_->setTextElideMode(Qt::ElideNone);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  clear_button_ = new QPushButton(tr("&Löschen"), this);
  clear_button_->setObjectName(QStringLiteral("clearButton"));
  clear_button_->setAccessibleName(tr("Löschen"));
  save_button_ = new QPushButton(tr("&Speichern"), this);
  save_button_->setObjectName(QStringLiteral("saveButton"));
  save_button_->setAccessibleName(tr("Speichern"));
  // Enter hides the window whichever control has the focus; a button that
  // took Enter as a click would empty the list instead.
  for (QPushButton* button : {clear_button_, save_button_}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(clear_button_);
  buttons->addWidget(save_button_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);

  connect(clear_button_, &QPushButton::clicked, this, &PortLog::Clear);
  connect(save_button_, &QPushButton::clicked, this, &PortLog::Save);

  const QSettings settings(kOrganisation, SettingsApplication());
  restoreGeometry(settings.value(kGeometryKey).toByteArray());
}

PortLog::~PortLog() {
  queue_.SetLogging(false);
  // A window still open when the program ends is not hidden first.
  if (isVisible()) {
    RememberGeometry();
  }
}

void PortLog::ShowLog() {
  queue_.SetLogging(true);
  show();
  raise();
  activateWindow();
}

bool PortLog::IsLogging() const {
  return queue_.IsLogging();
}

QStringList PortLog::Lines() const {
  QStringList lines;
  lines.reserve(list_->count());
  for (int row = 0; row < list_->count(); ++row) {
    lines.append(list_->item(row)->text());
  }
  return lines;
}

FrameLog& PortLog::Feed() {
  return feed_;
}

QSize PortLog::sizeHint() const {
  // The setup program's copy was always the smaller window (274 x 174
  // dialog units against 318 x 193).
  return kind_ == PortLogKind::kConfig ? QSize(480, 315) : QSize(414, 284);
}

bool PortLog::SaveTo(const QString& path, QString* error) {
  QFile file(path);
  const auto fail = [&file, error] {
    if (error != nullptr) {
      *error = file.errorString();
    }
    return false;
  };
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    return fail();
  }
  for (const QString& line : Lines()) {
    const QByteArray bytes = line.toUtf8() + '\n';
    if (file.write(bytes) != bytes.size()) {
      return fail();
    }
  }
  if (!file.flush()) {
    return fail();
  }
  file.close();
  if (file.error() != QFileDevice::NoError) {
    return fail();
  }
  return true;
}

void PortLog::closeEvent(QCloseEvent* event) {
  queue_.SetLogging(false);
  QDialog::closeEvent(event);
}

void PortLog::hideEvent(QHideEvent* event) {
  RememberGeometry();
  QDialog::hideEvent(event);
}

void PortLog::RememberGeometry() {
  QSettings settings(kOrganisation, SettingsApplication());
  settings.setValue(kGeometryKey, saveGeometry());
}

void PortLog::keyPressEvent(QKeyEvent* event) {
  // Escape and Enter put the window away but keep the log running, so the
  // frames exchanged meanwhile are there when it is shown again.
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        hide();
        event->accept();
        return;
      }
      break;
    default:
      break;
  }
  QDialog::keyPressEvent(event);
}

void PortLog::RequestTakeLines() {
  // Posting is safe from any thread, and a posted call dies with the window
  // if the window goes first.
  QMetaObject::invokeMethod(this, &PortLog::TakePendingLines, Qt::QueuedConnection);
}

void PortLog::TakePendingLines() {
  const std::vector<std::string> lines = queue_.TakeLines();
  if (lines.empty()) {
    return;
  }
  for (const std::string& line : lines) {
    list_->addItem(QString::fromStdString(line));
  }
  // Only the newest line is selected and scrolled to; selecting each line of
  // a batch in turn would end the same way.
  QListWidgetItem* const newest = list_->item(list_->count() - 1);
  list_->setCurrentItem(newest);
  list_->scrollToItem(newest);
}

void PortLog::Clear() {
  list_->clear();
}

void PortLog::Save() {
  QFileDialog dialog(this, tr("Speichern"));
  dialog.setObjectName(QStringLiteral("portLogSaveDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.setNameFilters({kind_ == PortLogKind::kConfig ? tr("Log File (*.txt)") : tr("Log Datei (*.txt)"),
                         tr("Alle Dateien (*)")});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return;
  }
  const QString path = dialog.selectedFiles().constFirst();
  QString reason;
  if (!SaveTo(path, &reason)) {
    // The original wrote nothing and said nothing; a log the user meant to
    // keep should not vanish silently.
    ShowWarningBox(this, tr("'%1' kann nicht gespeichert werden: %2").arg(path, reason));
  }
}

QString PortLog::SettingsApplication() const {
  return kind_ == PortLogKind::kConfig ? QStringLiteral("TarvoConfig") : QStringLiteral("TarvoSetup");
}

}  // namespace tarvo::controls
