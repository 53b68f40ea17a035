#pragma once

// TarvoConfig's main window: the location tree on the left, the property
// sheet on the right, and the buttons that read and write the selected
// encoder or preset. Every encoder operation runs on a worker thread behind
// the window-modal status notice, over a link that lives for that operation.

#include <QMainWindow>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "config/database/location_database.h"
#include "config/database/location_tree.h"
#include "config/history/keeping_operations.h"
#include "config/link/link_timings.h"
#include "config/pages/qt/property_page.h"
#include "config/shell/link_operations.h"
#include "config/shell/main_window_model.h"
#include "config/shell/qt/changed_file_box.h"
#include "config/shell/qt/database_follower.h"
#include "config/shell/qt/status_notice.h"
#include "controls/qt/about_dlg.h"

class QLabel;
class QTime;
class QPushButton;
class QSplitter;

namespace tarvo::controls {
class PortLog;
class WarningBox;
}  // namespace tarvo::controls

namespace tarvo::pages {
class MyPropertySheet;
}

namespace tarvo::overview {
class OverviewDlg;
}

namespace tarvo::shell {

class LocationTreeView;

struct MainWindowOptions {
  // The folder holding LocationData (and setup.txt).
  std::filesystem::path folder = ".";
  // Tests shorten the waits for a silent encoder.
  std::optional<link::LinkTimings> timings;
  // Whether window geometry and the folder are remembered.
  bool remember_settings = true;
  // Where the history of reads and sends is kept; the user's data folder
  // unless given.
  std::optional<std::filesystem::path> history_folder;
};

// "Tarvo Config V1.26": the version of this build.
QString MainWindowTitle();

// What an operation acted on: "Hochberg/Enc1", and the preset number (1 … 8)
// when it was a preset's.
struct OperationSubject {
  QString encoder;
  int preset = 0;
};

// The status bar's line after an operation, e.g. "Preset 3 an Hochberg/Enc1
// gesendet (14:02:11)" or "Senden von Preset 3 an Hochberg/Enc1
// fehlgeschlagen: <message> (14:02:11)".
// `message` is the first warning the operation showed (German, as the link
// says it), empty when it showed none.
QString OperationStatusLine(NoticeText text, const OperationSubject& subject, const RunOutcome& outcome,
                            const QString& message, const QTime& time);

// The status bar's line after the shown node was changed outside and loaded
// again: "Preset 6 von Hochberg/Enc1 wurde außerhalb geändert und neu
// geladen", or for an encoder its settings.
QString OutsideReloadLine(const OperationSubject& subject);
// The line after the shown node's own file was deleted outside: "Die Datei
// von Preset 6 von Hochberg/Enc1 wurde außerhalb gelöscht; die Werte bleiben
// gezeigt", or for an encoder its settings' file.
QString OutsideDeletedLine(const OperationSubject& subject);

class ConfigMainDlg : public QMainWindow, public DataButtons, public pages::PageHost, public OperationHost {
  Q_OBJECT

 public:
  explicit ConfigMainDlg(MainWindowOptions options, QWidget* parent = nullptr);
  ~ConfigMainDlg() override;

  // DataButtons.
  void EnableDataButtons(bool enabled) override;
  // PageHost.
  bool SaveNode() override;
  void SetClock(const device::ClockValues& clock) override;
  void GetClock(device::ClockValues& clock) override;
  std::optional<std::filesystem::path> EncoderFolder() const override;
  std::optional<std::string> ApplySchedule() override;
  // OperationHost: on the runner's worker thread, with the warnings and the
  // port log, and the status line written when the job has ended.
  int RunLinkJob(NoticeText text, const LinkJob& job) override;

  void ReadNode();
  void SendNode();
  void ShowPortLog();
  void ShowAbout();
  // What the about box says: "Info über TarvoConfig", the icon, the version
  // of this build and what the program is for.
  static controls::AboutText About();
  void ShowProperties();
  // "Vergleichen..." on the selected encoder or preset, after saving it.
  void CompareNode();
  // "Ansicht → Übersicht...": the encoder overview, one for the window.
  overview::OverviewDlg& ShowOverview();
  // Selects the encoder (after leaving the node shown as usual).
  void SelectEncoder(const std::string& location, const std::string& encoder);
  // "Dyn. Daten...": the modulation measurement of the selected encoder.
  void ShowMeasurement();
  // Opens another database folder, after saving the node being left. False
  // when the node cannot be left.
  bool OpenFolder(const std::filesystem::path& folder);
  const std::filesystem::path& Folder() const { return options_.folder; }

  // The database edits of the tree's menu; `node` is the node they act on.
  void NewLocation();
  void NewEncoder(database::NodeId node);
  void RenameNode(database::NodeId node);
  void RemoveNode(database::NodeId node);

  LocationTreeView& TreeView() { return *view_; }
  pages::MyPropertySheet& Sheet() { return *sheet_; }
  MainWindowModel& Model() { return *model_; }
  const database::LocationTree& Tree() const { return *tree_; }
  device::ParameterRecords& Records() { return records_; }
  controls::PortLog* PortLogWindow() { return port_log_; }
  OperationRunner& Runner() { return runner_; }
  DatabaseFollower& Follower() { return *follower_; }
  // The status bar's line.
  QString StatusText() const;

  QSize sizeHint() const override { return {980, 560}; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Enter on a focused button presses it; the program ends only by the
  // close box, Alt+F4 or "Beenden" (Ctrl+Q).
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildDatabase();
  void OnCurrentNodeChanged(database::NodeId current, database::NodeId previous);
  void OnContextMenu(const QPoint& position);
  void ReportSaveFailure();
  // The follower found changes on disk: the tree, the overview and the shown
  // node follow them. False while an operation or a box is up.
  bool FollowDatabase(const database::FolderChanges& changes);
  // Builds the tree anew keeping the selection and the unfolded nodes where
  // they still are; a shown folder that went is said once and its parent
  // selected.
  void FollowFolders(const database::FolderChanges& changes);
  // An encoder folder was found gone: says so once, then shows the tree
  // without it and selects its location (later, outside the caller).
  void ForgetGoneEncoder();
  void ShowServiceButtons();
  // Rebuilds the tree from the disk after an edit and selects the node at
  // `location` / `encoder` (empty: none).
  void Rebuild(const std::string& location, const std::string& encoder = {});
  // Saves the node being left before the tree changes under it.
  bool LeaveSelectedNode();
  void Warn(const QString& text);
  // The status line: shown, and read out by a screen reader.
  void ShowStatus(const QString& text);
  // The name of a new or renamed folder of the database; `ok` false when the
  // user cancelled.
  QString AskFolderName(const QString& title, const QString& label, const QString& initial, bool encoder,
                        bool& ok);
  OperationSubject SubjectOf(database::NodeId node) const;
  std::optional<history::HistoryStore> HistoryStore() const;
  std::optional<history::KeepingOperations::Subject> HistorySubject() const;
  // Adds why the history could not be kept to the status line.
  void ReportHistoryProblem(const std::string& reason);

  MainWindowOptions options_;
  device::ParameterRecords records_;
  std::unique_ptr<database::LocationDatabase> database_;
  std::unique_ptr<database::LocationTree> tree_;
  std::unique_ptr<MainWindowModel> model_;
  ChangedFileBox changed_file_box_{this, records_.device};
  bool forgetting_gone_encoder_ = false;
  std::unique_ptr<controls::WarningBox> warnings_;
  LinkOperations operations_;
  history::KeepingOperations keeping_;
  overview::OverviewDlg* overview_ = nullptr;
  OperationRunner runner_;
  DatabaseFollower* follower_;

  LocationTreeView* view_;
  pages::MyPropertySheet* sheet_;
  QSplitter* splitter_;
  QPushButton* port_log_button_;
  QPushButton* connect_button_;
  QPushButton* save_button_;
  QPushButton* read_button_;
  QPushButton* send_button_;
  QPushButton* dynamic_button_;
  QLabel* operation_label_;
  QLabel* folder_label_;
  controls::PortLog* port_log_ = nullptr;
};

}  // namespace tarvo::shell
