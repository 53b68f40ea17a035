#pragma once

// "Zeitplan": the encoder's preset plan, kept as schedule.txt in its folder
// of the database. Entries are added and removed at once (no "Senden"), so a
// colleague, the timer and every window see the same plan; "Jetzt anwenden"
// switches the encoder as the timer would.

#include <QString>
#include <filesystem>
#include <optional>
#include <string>

#include "config/pages/qt/property_page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tarvo::pages {

class ScheduleProp : public PropertyPage {
  Q_OBJECT

 public:
  ScheduleProp(device::ParameterRecords& records, PageHost& host, QWidget* parent = nullptr);

  void Load() override;

  // "Hinzufügen": the entry typed, refused while any of its parts is not
  // readable; false when nothing was added.
  bool AddEntry();
  // "Entfernen": the selected entry.
  bool RemoveSelected();
  void ApplyNow();

 private:
  void CheckInput();
  bool SavePlanText(const std::string& text);
  void ShowResult(const QString& text);

  std::optional<std::filesystem::path> folder_;
  std::string plan_text_;  // the file as read, comments and all
  bool readable_ = false;

  QTableWidget* table_;
  QLineEdit* days_;
  QLineEdit* time_;
  QComboBox* preset_;
  QPushButton* add_;
  QPushButton* remove_;
  QLabel* next_;
  QPushButton* apply_;
  QLabel* result_;
};

}  // namespace tarvo::pages
