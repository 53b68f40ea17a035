#pragma once

// TarvoSetup's main window: the assignment table one group at a time on the
// tabs "LEDs", "Relais" and "Inputs", twelve rows of function list and
// parameter each, and the buttons that send the table, test the connection,
// change the port settings, show the port log, load and save files and show
// the function reference. Values reach the table only through StorePage,
// which runs before every group change, send and save. Closing the window or
// loading a file while the assignments differ from those last loaded or
// saved asks first whether to save them.

#include <QDialog>
#include <array>
#include <filesystem>
#include <memory>

#include "controls/qt/about_dlg.h"
#include "setup/assignment_table.h"
#include "setup/setup_link.h"
#include "setup/table_changes.h"
#include "setup/test_worker.h"

class QComboBox;
class QLabel;
class QMoveEvent;
class QResizeEvent;
class QPushButton;
class QSpinBox;
class QTabBar;

namespace tarvo::controls {
class PortLog;
}

namespace tarvo::setup {

class SettingsStore;
class FunctionDlg;

struct SetupWindowOptions {
  // The port settings every link reads and the connection test writes. Must
  // outlive the window.
  SettingsStore* store = nullptr;
  // Where "default.dat" is looked for: the working directory the program was
  // started in, then the program's data folder, where "Als Standard
  // speichern" puts it. Empty: not looked at.
  std::filesystem::path working_directory = ".";
  std::filesystem::path data_folder;
  // The links' and the connection test's waits; tests shorten them.
  LinkTiming link_timing;
  TestTiming test_timing;
};

// "TarvoSetup v1.4", the caption the encoder's setup program always had.
QString SetupWindowTitle();

class COrvelSetupDlg : public QDialog {
  Q_OBJECT

 public:
  explicit COrvelSetupDlg(SetupWindowOptions options, QWidget* parent = nullptr);
  ~COrvelSetupDlg() override;

  // The table operations of the window, for the group shown.
  void FillFunctionLists();
  void StorePage();
  void ShowPage();
  void UpdateSlotRange(int slot);
  void EnableSlots();

  // Reads the first "default.dat" found (see SetupWindowOptions) and shows
  // the page. 0 when one was read, -1 when none could be; silent either way.
  int LoadDefaults();
  // The file operations behind "Laden" and "Speichern", with their warning
  // boxes. 0 or -1. Either marks the table as saved when it works.
  int LoadFile(const QString& path);
  int SaveFile(const QString& path);
  // Stores the page and saves the table as "default.dat" in the data folder,
  // creating the folder; a warning box when that fails. 0 or -1.
  int SaveAsDefault();
  // Where SaveAsDefault writes; empty when no data folder is known.
  std::filesystem::path DefaultFileInDataFolder() const;

  // The buttons.
  void Send();
  void ShowPortSettings();
  void ShowConnectionTest();
  void ShowPortLog();
  void ShowFunctions();
  void ShowAbout();
  // What the about box says: "Info über TarvoSetup", the program icon and
  // "TarvoSetup Version 1.4", in German only like the main window.
  static controls::AboutText About();
  // "Laden" first asks about unsaved changes (see MayDiscardChanges).
  void Load();
  // 0 when the table was saved, -1 when the file dialog was cancelled or the
  // file could not be written.
  int Save();

  // Whether the assignments, the visible page included, differ from those
  // last loaded or saved (at start, "Laden", "Speichern", "Als Standard
  // speichern").
  bool HasUnsavedChanges() const;
  // Without unsaved changes: true at once. Otherwise asks "Änderungen
  // speichern?": "Speichern" saves as the button does and answers whether
  // that worked, "Verwerfen" answers true, "Abbrechen" false.
  bool MayDiscardChanges();

  // Closing the window (close box, Alt+F4 or Escape) ends the program: the
  // port log and the reference go with it. With unsaved changes it asks
  // first and stays open unless they were saved or discarded.
  void done(int result) override;

  const AssignmentTable& Table() const { return table_; }
  AssignmentTable& Table() { return table_; }
  int CurrentGroup() const { return group_; }
  QTabBar& Tabs() { return *tabs_; }
  QComboBox& FunctionList(int slot) { return *rows_.at(static_cast<size_t>(slot)).function; }
  QSpinBox& ParameterField(int slot) { return *rows_.at(static_cast<size_t>(slot)).parameter; }
  controls::PortLog* PortLogWindow() { return port_log_; }
  FunctionDlg* FunctionWindow() { return function_dlg_; }

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Row {
    QLabel* label = nullptr;
    QComboBox* function = nullptr;
    QSpinBox* parameter = nullptr;
  };

  void OnTabChanged(int index);
  // The table with the visible page stored into it; the window's own table
  // stays as it is.
  AssignmentTable TableWithPage() const;
  void ApplyRow(int slot, int field_value);
  void PlaceFunctionWindow();

  SetupWindowOptions options_;
  AssignmentTable table_;
  TableChanges changes_;
  int group_ = GROUP_LED;
  bool initialised_ = false;
  QTabBar* tabs_;
  std::array<Row, kSlotCount> rows_{};
  QPushButton* send_button_;
  QPushButton* port_button_;
  QPushButton* test_button_;
  QPushButton* port_log_button_;
  QPushButton* load_button_;
  QPushButton* save_button_;
  QPushButton* save_default_button_;
  QPushButton* functions_button_;
  QPushButton* default_button_;
  controls::PortLog* port_log_ = nullptr;
  FunctionDlg* function_dlg_ = nullptr;
};

}  // namespace tarvo::setup
