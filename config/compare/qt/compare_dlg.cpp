/*
 * Shows a dialog that sets an encoder's saved device record, or one of its presets, against a
 * state read live, another database record or a history entry. Compare loads both sides, has
 * CompareRecords work out the rows and keeps the result in comparison_; ShowRows fills the table
 * from that alone, so the check box for all fields needs no new read. compared_entry_ holds the
 * image of a compared history entry, which RestoreEntry hands to the restore callback; after a
 * successful restore Compare runs again. entries_ and encoders_ run parallel to their combo boxes,
 * whose index picks the element.
 */
#include "config/compare/qt/compare_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "common/text.h"
#include "config/compare/record_source.h"

namespace tarvo::compare {
namespace {

// The values are the table's column numbers and kColumns their count, so the cell list built in
// ShowRows has to keep this order.
enum Column { kPage, kField, kSaved, kOther, kColumns };

QString Translated(const char* context, const std::string& text) {
  if (context == nullptr) {
    return QString::fromStdString(text);
  }
  return QCoreApplication::translate(context, text.c_str());
}

}  // namespace

// A value in the user's language, as its page shows it.
QString ValueText(const pages::ShownValue& value) {
  QString text = Translated(value.text_context, value.text);
  if (text.contains(QStringLiteral("%1"))) {
    text = text.arg(QString::fromStdString(value.argument));
  }
  if (value.unit) {
    QString unit = Translated(value.unit_context, value.unit->source);
    if (unit.contains(QStringLiteral("%1"))) {
      unit = unit.arg(QString::fromStdString(value.unit->low), QString::fromStdString(value.unit->high));
    }
    // The unit is shortened after it has been translated and filled in; when nothing is left, no
    // trailing space is added either.
    const QString short_unit = QString::fromStdString(pages::ShortUnit(unit.toStdString()));
    if (!short_unit.isEmpty()) {
      text += QLatin1Char(' ') + short_unit;
    }
  }
  return text;
}

QString LabelText(const compare::CompareRow& row) {
  const std::string group =
      row.group != nullptr ? Translated(row.label_context, row.group).toStdString() : "";
  const std::string label = Translated(row.label_context, row.label).toStdString();
  // PlainLabel works on the translated words, and the argument is put in afterwards, so it does
  // not pass through PlainLabel. A missing group is passed on as nullptr, not as an empty string.
  QString text = QString::fromStdString(
      pages::PlainLabel(row.group != nullptr ? group.c_str() : nullptr, label.c_str()));
  if (text.contains(QStringLiteral("%1"))) {
    text = text.arg(QString::fromStdString(row.label_argument));
  }
  return text;
}

namespace {

QString EncoderName(const database::EncoderRef& encoder) {
  return QString::fromStdString(common::ShownName(encoder.location + "/" + encoder.encoder));
}

QString EntryText(const history::HistoryEntry& entry) {
  const QDateTime time = QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(entry.time.time_since_epoch()).count());
  const QString direction =
      entry.direction == history::Direction::kSent ? CompareDlg::tr("gesendet") : CompareDlg::tr("gelesen");
  return QStringLiteral("%1 %2").arg(time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                                     direction);
}

// A run of reserved bytes (up to 80 of them on the device record) cut to
// its first eight, so it does not push the next column out of view; the
// whole run is the cell's tooltip.
QString ShortBytes(const QString& text) {
  constexpr qsizetype kShownBytes = 8;
  static const QRegularExpression hex(QStringLiteral("^[0-9A-F]{2}( [0-9A-F]{2})*$"));
  // Each byte takes two digits and a space except the last: 12 bytes are 35 characters, and (35 +
  // 1) / 3 = 12. Cut to 8 * 3 - 1 = 23 characters, the text ends after the eighth byte without a
  // space.
  const qsizetype bytes = (text.size() + 1) / 3;
  // Length alone proves nothing, since a long list text reaches it too; only upper-case hex pairs
  // with single spaces between them are cut.
  if (bytes <= kShownBytes || !hex.match(text).hasMatch()) {
    return text;
  }
  return CompareDlg::tr("%1 … (%2 Bytes)").arg(text.left(kShownBytes * 3 - 1)).arg(bytes);
}

}  // namespace

// Keeps the database by reference, so it must outlive the dialog. The signals are connected only
// at the end, after the lists are filled and the first source is chosen.
CompareDlg::CompareDlg(const database::LocationDatabase& database, database::EncoderRef encoder, int preset,
                       std::optional<history::HistoryStore> history, LiveRead live_read, Restore restore,
                       QWidget* parent)
    : QDialog(parent),
      database_(database),
      encoder_(std::move(encoder)),
      preset_(preset),
      history_(std::move(history)),
      live_read_(std::move(live_read)),
      restore_(std::move(restore)),
      live_(new QRadioButton(tr("&Encoder (live gelesen)"), this)),
      stored_(new QRadioButton(tr("&Datenbank:"), this)),
      kept_(new QRadioButton(tr("&Verlauf:"), this)),
      other_encoder_(new QComboBox(this)),
      other_preset_(new QComboBox(this)),
      entry_(new QComboBox(this)),
      compare_(new QPushButton(tr("Ver&gleichen"), this)),
      all_fields_(new QCheckBox(tr("&Alle Felder"), this)),
      table_(new QTableWidget(0, kColumns, this)),
      summary_(new QLabel(this)),
      restore_button_(new QPushButton(tr("&Wiederherstellen"), this)) {
  setObjectName(QStringLiteral("CompareDlg"));
  setWindowTitle(tr("Vergleichen"));
  const QString subject = preset_ == 0 ? tr("%1 – Einstellungen").arg(EncoderName(encoder_))
                                       : tr("%1 – Preset %2").arg(EncoderName(encoder_)).arg(preset_);
  auto* heading = new QLabel(subject, this);
  heading->setObjectName(QStringLiteral("subject"));

  live_->setObjectName(QStringLiteral("sourceLive"));
  stored_->setObjectName(QStringLiteral("sourceDatabase"));
  kept_->setObjectName(QStringLiteral("sourceHistory"));
  other_encoder_->setObjectName(QStringLiteral("otherEncoder"));
  other_encoder_->setAccessibleName(tr("Encoder der Datenbank"));
  other_preset_->setObjectName(QStringLiteral("otherPreset"));
  entry_->setObjectName(QStringLiteral("historyEntry"));
  entry_->setAccessibleName(tr("Eintrag des Verlaufs"));
  compare_->setObjectName(QStringLiteral("compare"));
  all_fields_->setObjectName(QStringLiteral("allFields"));
  table_->setObjectName(QStringLiteral("differences"));
  table_->setAccessibleName(tr("Unterschiede"));
  summary_->setObjectName(QStringLiteral("summary"));
  restore_button_->setObjectName(QStringLiteral("restore"));
  restore_button_->setEnabled(false);

  // Each encoder is appended to encoders_ and to the combo box in the same step; Compare uses the
  // box's index to look it up.
  for (const std::string& location : database_.ListLocations()) {
    for (const std::string& name : database_.ListEncoders(location)) {
      encoders_.push_back({location, name});
      other_encoder_->addItem(EncoderName(encoders_.back()));
    }
  }
  const auto self = std::find(encoders_.begin(), encoders_.end(), encoder_);
  if (self != encoders_.end()) {
    other_encoder_->setCurrentIndex(static_cast<int>(self - encoders_.begin()));
  }
  // Item 0 is preset 1, so using a preset's number as the index selects the next one: with 8
  // presets, 3 gives index 3, which is preset 4, and 8 % 8 = 0 wraps to preset 1.
  for (int number = 1; number <= database::kPresetCount; ++number) {
    other_preset_->addItem(QString::number(number));
  }
  // Another preset of the same encoder is the likelier question.
  other_preset_->setCurrentIndex(preset_ > 0 ? preset_ % database::kPresetCount : 0);
  FillHistory();

  auto* sources = new QGroupBox(tr("Vergleichen mit"), this);
  auto* grid = new QGridLayout(sources);
  grid->addWidget(live_, 0, 0, 1, 4);
  grid->addWidget(stored_, 1, 0);
  grid->addWidget(other_encoder_, 1, 1);
  auto* preset_label = new QLabel(tr("&Preset:"), this);
  preset_label->setBuddy(other_preset_);
  grid->addWidget(preset_label, 1, 2);
  grid->addWidget(other_preset_, 1, 3);
  // The device record has no preset to choose, so for preset_ 0 both stay hidden, and Compare
  // makes no use of the number.
  preset_label->setVisible(preset_ > 0);
  other_preset_->setVisible(preset_ > 0);
  grid->addWidget(kept_, 2, 0);
  grid->addWidget(entry_, 2, 1, 1, 3);
  grid->setColumnStretch(1, 1);

  table_->setHorizontalHeaderLabels({tr("Seite"), tr("Feld"), tr("Gespeichert"), tr("Vergleich")});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setMinimumSize(640, 260);

  auto* compare_row = new QHBoxLayout;
  compare_row->addWidget(compare_);
  compare_row->addWidget(all_fields_);
  compare_row->addStretch(1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->addButton(restore_button_, QDialogButtonBox::ActionRole);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(sources);
  layout->addLayout(compare_row);
  layout->addWidget(table_, 1);
  layout->addWidget(summary_);
  layout->addWidget(buttons);

  // No signal is connected yet, so ChooseSource has to be called by hand to set the initial
  // enabled states.
  live_->setChecked(true);
  ChooseSource();
  setTabOrder(live_, stored_);
  setTabOrder(stored_, other_encoder_);
  setTabOrder(other_encoder_, other_preset_);
  setTabOrder(other_preset_, kept_);
  setTabOrder(kept_, entry_);
  setTabOrder(entry_, compare_);
  setTabOrder(compare_, all_fields_);
  setTabOrder(all_fields_, table_);
  compare_->setDefault(true);

  // A change of source toggles two buttons, so ChooseSource runs twice; it derives everything from
  // the buttons' state, so the last call settles it.
  for (QRadioButton* source : {live_, stored_, kept_}) {
    connect(source, &QRadioButton::toggled, this, &CompareDlg::ChooseSource);
  }
  connect(compare_, &QPushButton::clicked, this, &CompareDlg::Compare);
  connect(all_fields_, &QCheckBox::toggled, this, &CompareDlg::ShowRows);
  connect(restore_button_, &QPushButton::clicked, this, &CompareDlg::RestoreEntry);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// entry_ and entries_ are filled together, so an index in the box is the index in the list. Only
// history entries whose record matches preset_ are taken.
void CompareDlg::FillHistory() {
  entry_->clear();
  entries_.clear();
  if (history_) {
    for (history::HistoryEntry& entry : history_->List(encoder_)) {
      if (entry.record == history::RecordId{preset_}) {
        entries_.push_back(std::move(entry));
        entry_->addItem(EntryText(entries_.back()));
      }
    }
  }
  // The placeholder has index 0 although entries_ is empty, so Compare checks the index against
  // entries_ and not against the box.
  if (entries_.empty()) {
    entry_->addItem(tr("(keine Einträge)"));
  }
  kept_->setEnabled(!entries_.empty());
}

void CompareDlg::ChooseSource() {
  other_encoder_->setEnabled(stored_->isChecked());
  other_preset_->setEnabled(stored_->isChecked());
  entry_->setEnabled(kept_->isChecked() && !entries_.empty());
}

bool CompareDlg::LoadSaved(device::PresetRecord& preset, device::DeviceRecord& device) {
  // The device record is needed for a preset too: its level unit and sensitivity decide how the
  // preset's values are shown.
  database_.LoadDeviceRecord(encoder_, device);
  if (preset_ > 0) {
    database_.LoadPresetRecord(encoder_, preset_, preset);
  }
  return true;
}

void CompareDlg::Compare() {
  // Dropped before anything is loaded: a comparison that ends early then leaves no old result for
  // ShowRows and nothing to restore.
  comparison_.reset();
  compared_entry_.reset();
  restore_button_->setEnabled(false);
  device::PresetRecord saved_preset;
  device::DeviceRecord saved_device;
  LoadSaved(saved_preset, saved_device);

  device::ParameterRecords other;
  other.preset.PresetNumber = preset_;
  QString other_name;
  if (live_->isChecked()) {
    // The callback gets a copy of the saved device record to fill, so whatever it leaves untouched
    // there compares as equal.
    other.device = saved_device;
    if (live_read_(other) != 0) {
      summary_->setText(tr("Der Encoder konnte nicht gelesen werden."));
      table_->setRowCount(0);
      return;
    }
    other_name = tr("Encoder");
  } else if (stored_->isChecked()) {
    const int index = other_encoder_->currentIndex();
    if (index < 0 || index >= static_cast<int>(encoders_.size())) {
      return;
    }
    const database::EncoderRef& chosen = encoders_[static_cast<std::size_t>(index)];
    database_.LoadDeviceRecord(chosen, other.device);
    const int number = other_preset_->currentIndex() + 1;
    if (preset_ > 0) {
      database_.LoadPresetRecord(chosen, number, other.preset);
      other_name = tr("%1 Preset %2").arg(EncoderName(chosen)).arg(number);
    } else {
      other_name = EncoderName(chosen);
    }
  } else {
    const int index = entry_->currentIndex();
    if (!history_ || index < 0 || index >= static_cast<int>(entries_.size())) {
      return;
    }
    const history::HistoryEntry& entry = entries_[static_cast<std::size_t>(index)];
    const std::optional<std::vector<uint8_t>> image = history_->Load(entry);
    const std::optional<SourcedRecord> kept =
        image ? SourcedRecord::FromImage(RecordSource::kHistory, *image) : std::nullopt;
    // The kind follows from the image's size. An image of the wrong kind must stop here, as
    // Preset() or Device() would throw std::bad_variant_access on it.
    if (!kept || kept->Kind() != (preset_ > 0 ? RecordKind::kPreset : RecordKind::kDevice)) {
      summary_->setText(tr("Der Eintrag des Verlaufs kann nicht gelesen werden."));
      table_->setRowCount(0);
      return;
    }
    if (preset_ > 0) {
      other.preset = kept->Preset();
      other.preset.PresetNumber = preset_;
    } else {
      other.device = kept->Device();
    }
    // The image is kept byte for byte, not rebuilt from the parsed record, since this is what the
    // restore callback gets.
    compared_entry_ = *image;
    other_name = EntryText(entry);
  }
  const RecordSource source = live_->isChecked()     ? RecordSource::kLive
                              : stored_->isChecked() ? RecordSource::kDatabase
                                                     : RecordSource::kHistory;
  // Both sides get their kind from preset_ alone, so they match; CompareRecords looks only at the
  // left one to choose the comparison.
  const auto side = [this](RecordSource from, const device::PresetRecord& preset,
                           const device::DeviceRecord& device) {
    return preset_ > 0 ? SourcedRecord(from, preset) : SourcedRecord(from, device);
  };
  // The saved device record sets the unit and sensitivity for both sides, even when the other
  // preset belongs to another encoder, so both columns share one scale.
  comparison_ = CompareRecords(side(RecordSource::kDatabase, saved_preset, saved_device),
                               side(source, other.preset, other.device), saved_device);
  table_->setHorizontalHeaderItem(kOther, new QTableWidgetItem(other_name));
  // Set only on the history path above, so a live or database comparison leaves the button
  // disabled.
  restore_button_->setEnabled(compared_entry_.has_value());
  ShowRows();
}

void CompareDlg::ShowRows() {
  table_->setRowCount(0);
  if (!comparison_) {
    return;
  }
  const bool all = all_fields_->isChecked();
  const auto add = [&](const compare::CompareRow& row, bool hidden) {
    if (!all && !row.differs) {
      return;
    }
    const int at = table_->rowCount();
    table_->insertRow(at);
    const QString page = row.page != nullptr ? Translated(row.page_context, row.page) : QString();
    const QStringList cells{
        hidden ? tr("(nicht angezeigt)") + (page.isEmpty() ? QString() : QLatin1Char(' ') + page) : page,
        LabelText(row), ValueText(row.left), ValueText(row.right)};
    for (int column = 0; column < kColumns; ++column) {
      auto* item = new QTableWidgetItem(ShortBytes(cells[column]));
      if (item->text() != cells[column]) {
        item->setToolTip(cells[column]);
      }
      // With only the differing rows listed, bold would mark every one of them.
      if (row.differs && all) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
      }
      table_->setItem(at, column, item);
    }
  };
  for (const compare::CompareRow& row : comparison_->shown) {
    add(row, false);
  }
  for (const compare::CompareRow& row : comparison_->hidden) {
    add(row, true);
  }
  table_->resizeColumnsToContents();
  // The counts come from the comparison, not from the table, so the check box does not change
  // them. No shown and 2 hidden differences read "Keine Unterschiede. Dazu 2 nicht angezeigte."
  const std::size_t shown = comparison_->ShownDifferences();
  QString text = shown == 0   ? tr("Keine Unterschiede.")
                 : shown == 1 ? tr("1 Feld unterscheidet sich.")
                              : tr("%1 Felder unterscheiden sich.").arg(shown);
  if (const std::size_t hidden = comparison_->HiddenDifferences(); hidden > 0) {
    text += QLatin1Char(' ') + tr("Dazu %1 nicht angezeigte.").arg(hidden);
  }
  summary_->setText(text);
}

void CompareDlg::RestoreEntry() {
  if (!compared_entry_) {
    return;
  }
  const QString subject = preset_ == 0 ? tr("die Einstellungen von %1").arg(EncoderName(encoder_))
                                       : tr("Preset %1 von %2").arg(preset_).arg(EncoderName(encoder_));
  QMessageBox box(QMessageBox::Question, windowTitle(),
                  tr("Den Stand vom %1 in %2 übernehmen?\n\nEr wird erst an den Encoder gesendet, wenn Sie "
                     "„Senden“ drücken.")
                      .arg(entry_->currentText(), subject),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName(QStringLiteral("restoreQuestion"));
  box.button(QMessageBox::Yes)->setText(tr("Übernehmen"));
  box.button(QMessageBox::No)->setText(tr("Abbrechen"));
  // Enter and Escape both mean no, so a stray key does not replace the saved record.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  if (box.exec() != QMessageBox::Yes) {
    return;
  }
  // Compares again so the saved column shows the record just written. Compare resets
  // compared_entry_, which the callback takes by reference, so it must run after the callback has
  // returned.
  if (restore_(*compared_entry_)) {
    Compare();
  }
}

QStringList CompareDlg::RowTexts() const {
  QStringList rows;
  for (int row = 0; row < table_->rowCount(); ++row) {
    // These are the cells as displayed: long byte runs appear cut, and the page is left out.
    // ShowRows sets an item in every column, so item() is not null here.
    rows << QStringLiteral("%1: %2 | %3")
                .arg(table_->item(row, kField)->text(), table_->item(row, kSaved)->text(),
                     table_->item(row, kOther)->text());
  }
  return rows;
}

QString CompareDlg::Summary() const {
  return summary_->text();
}

}  // namespace tarvo::compare
