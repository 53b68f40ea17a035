#pragma once

// "Vergleichen": one encoder's or preset's saved record against another
// state of it: the encoder itself (read live, nothing stored), another
// encoder or preset of the database, or an entry of the history. The
// differing fields are listed as the pages label and show them; a history
// entry can be put back into the node's file. Nothing is ever sent from
// here: the user sends as always.

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "config/compare/record_diff.h"
#include "config/database/location_database.h"
#include "config/device/encoder_operations.h"
#include "config/history/history_store.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tarvo::compare {

// A field's label and a value as the compare window shows them, in the
// user's language; other windows that list a comparison show them alike.
QString LabelText(const CompareRow& row);
QString ValueText(const pages::ShownValue& value);

class CompareDlg : public QDialog {
  Q_OBJECT

 public:
  // Reads the node's record from the encoder into the records given; 0 or
  // -1 (the failure has been shown).
  using LiveRead = std::function<int(device::ParameterRecords& into)>;
  // Puts a record image into the node's file and shows it; false when the
  // file could not be written (the failure has been shown).
  using Restore = std::function<bool(const std::vector<uint8_t>& image)>;

  // `preset` 0 compares the encoder's device record, 1 to 8 that preset.
  CompareDlg(const database::LocationDatabase& database, database::EncoderRef encoder, int preset,
             std::optional<history::HistoryStore> history, LiveRead live_read, Restore restore,
             QWidget* parent = nullptr);

  // Compares with the source chosen now; what the button does.
  void Compare();
  void RestoreEntry();

  // For tests: the rows shown, as "Feld: links | rechts".
  QStringList RowTexts() const;
  QString Summary() const;

 private:
  void ChooseSource();
  void ShowRows();
  bool LoadSaved(device::PresetRecord& preset, device::DeviceRecord& device);
  void FillHistory();

  const database::LocationDatabase& database_;
  const database::EncoderRef encoder_;
  const int preset_;
  std::optional<history::HistoryStore> history_;
  std::vector<history::HistoryEntry> entries_;
  std::vector<database::EncoderRef> encoders_;
  LiveRead live_read_;
  Restore restore_;
  std::optional<compare::RecordComparison> comparison_;
  // The history entry last compared, for "Wiederherstellen".
  std::optional<std::vector<uint8_t>> compared_entry_;

  QRadioButton* live_;
  QRadioButton* stored_;
  QRadioButton* kept_;
  QComboBox* other_encoder_;
  QComboBox* other_preset_;
  QComboBox* entry_;
  QPushButton* compare_;
  QCheckBox* all_fields_;
  QTableWidget* table_;
  QLabel* summary_;
  QPushButton* restore_button_;
};

}  // namespace tarvo::compare
