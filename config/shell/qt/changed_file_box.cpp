/*
 * Asks the user what to do about a record file that changed on disk before a save, and shows the
 * differences if wanted. Ask builds its box with QuestionBox, runs it and turns the clicked button
 * into an answer. The model calls Compare after a kCompare answer; it makes records of both byte
 * images, has them compared and lists the differing fields in a table. Both dialogs are modal and
 * word the event through QuestionText.
 */
#include "config/shell/qt/changed_file_box.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <span>

#include "config/compare/qt/compare_dlg.h"
#include "config/compare/record_diff.h"
#include "config/database/location_database.h"

namespace tarvo::shell {

namespace {

// ApplyBytes gets at most kSize bytes: a file that is 3 bytes too long loses those 3, while a
// shorter or empty one is passed on as it is.
template <typename Record, std::size_t kSize>
Record RecordOf(const std::vector<std::uint8_t>& bytes) {
  Record record;
  record.ApplyBytes(std::span<const std::uint8_t>(bytes.data(), std::min(bytes.size(), kSize)));
  return record;
}

}  // namespace

// Both names go into one arg call, which replaces the markers in a single pass. A folder whose
// name contains "%2" is therefore shown as it is and not filled in again.
QString ChangedFileBox::QuestionText(const ChangedFile& file) {
  return tr("Die Datei „%1“ von %2 wurde inzwischen von einem anderen Programm geändert.")
      .arg(QString::fromStdString(file.file_name),
           QString::fromStdString(file.encoder.location + "/" + file.encoder.encoder));
}

std::unique_ptr<QMessageBox> ChangedFileBox::QuestionBox(const ChangedFile& file, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QCoreApplication::applicationName(),
                                           QuestionText(file), QMessageBox::NoButton, parent);
  box->setObjectName(QStringLiteral("changedFileQuestion"));
  const auto add = [&box](const QString& text, QMessageBox::ButtonRole role, const char* name) {
    QPushButton* button = box->addButton(text, role);
    button->setObjectName(QLatin1String(name));
    return button;
  };
  add(tr("Vergleichen..."), QMessageBox::ActionRole, "compareButton");
  add(tr("Neu laden"), QMessageBox::DestructiveRole, "reloadButton");
  add(tr("Überschreiben"), QMessageBox::AcceptRole, "overwriteButton");
  QPushButton* cancel = add(tr("Abbrechen"), QMessageBox::RejectRole, "cancelButton");
  // Enter, Escape and closing the box all end at "Abbrechen", so a stray key neither overwrites
  // the file nor drops the user's values.
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  return box;
}

ChangedFileAnswer ChangedFileBox::Ask(const ChangedFile& file) {
  const std::unique_ptr<QMessageBox> box = QuestionBox(file, parent_);
  box->exec();
  // The button is recognised by its object name, which stays the same in each language, unlike its
  // text. The names must match those given in QuestionBox: an unknown one, or no button at all,
  // falls through to kCancel.
  const QAbstractButton* chosen = box->clickedButton();
  const QString name = chosen != nullptr ? chosen->objectName() : QString();
  if (name == QLatin1String("compareButton")) {
    return ChangedFileAnswer::kCompare;
  }
  if (name == QLatin1String("reloadButton")) {
    return ChangedFileAnswer::kReload;
  }
  if (name == QLatin1String("overwriteButton")) {
    return ChangedFileAnswer::kOverwrite;
  }
  return ChangedFileAnswer::kCancel;
}

void ChangedFileBox::Compare(const ChangedFile& file) {
  // A removed file is compared as an empty image; the label under the table then says that it is
  // gone.
  const std::vector<std::uint8_t> on_disk = file.on_disk.value_or(std::vector<std::uint8_t>{});
  const bool is_device = file.file_name == database::kDeviceFileName;
  // The disk's record goes in first and the window's second. The columns "Datei" (row.left) and
  // "Fenster" (row.right) rely on this order.
  const compare::RecordComparison comparison =
      is_device
          ? compare::CompareDevices(
                RecordOf<device::DeviceRecord, device::kDeviceRecordSize>(on_disk),
                RecordOf<device::DeviceRecord, device::kDeviceRecordSize>(file.window_image))
          : compare::ComparePresets(
                RecordOf<device::PresetRecord, device::kPresetRecordSize>(on_disk),
                RecordOf<device::PresetRecord, device::kPresetRecordSize>(file.window_image), shown_with_);
  QDialog dialog(parent_);
  dialog.setObjectName(QStringLiteral("changedFileComparison"));
  dialog.setWindowTitle(tr("Vergleichen"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QuestionText(file), &dialog));
  auto* table = new QTableWidget(0, 3, &dialog);
  table->setHorizontalHeaderLabels({tr("Feld"), tr("Datei"), tr("Fenster")});
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The hidden rows are gone through as well, so a difference in one of them is listed and not
  // passed over.
  for (const auto* rows : {&comparison.shown, &comparison.hidden}) {
    for (const compare::CompareRow& row : *rows) {
      if (!row.differs) {
        continue;
      }
      const int at = table->rowCount();
      table->insertRow(at);
      table->setItem(at, 0, new QTableWidgetItem(compare::LabelText(row)));
      table->setItem(at, 1, new QTableWidgetItem(compare::ValueText(row.left)));
      table->setItem(at, 2, new QTableWidgetItem(compare::ValueText(row.right)));
    }
  }
  table->resizeColumnsToContents();
  layout->addWidget(table);
  if (!file.on_disk) {
    layout->addWidget(new QLabel(tr("Die Datei ist nicht mehr vorhanden."), &dialog));
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  // Close has the reject role in a QDialogButtonBox, so its click arrives as rejected, not as
  // accepted.
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(560, 360);
  dialog.exec();
}

}  // namespace tarvo::shell
