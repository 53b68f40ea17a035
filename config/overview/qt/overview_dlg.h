#pragma once

// "Encoder-Übersicht": every encoder of the database in one table, refreshed
// in the background several at a time, with the fleet's actions on the
// chosen rows (backup, clock, audit), a filter, "problems only", sorting and
// CSV export. The runs go through the fleet's runner on a worker; every row
// shows its state as it goes, and the window stays responsive.

#include <QAbstractTableModel>
#include <QDialog>
#include <QSortFilterProxyModel>
#include <filesystem>
#include <optional>
#include <vector>

#include "config/database/folder_scan.h"
#include "config/link/link_timings.h"
#include "config/overview/overview_model.h"
#include "config/overview/overview_runs.h"
#include "protocol/background_work.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace tarvo::overview {

// Drift beyond this many seconds either way counts as a problem.
inline constexpr long long kDriftLimitSeconds = 10;

class OverviewTable : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit OverviewTable(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  void SetRows(std::vector<OverviewRow> rows);
  const std::vector<OverviewRow>& Rows() const { return rows_; }
  OverviewRow& Row(std::size_t index) { return rows_[index]; }
  void RowChanged(std::size_t index);
  // The rows from `first` to `last` changed: one signal for all of them.
  void RowsChanged(std::size_t first, std::size_t last);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The text a cell shows, in the user's language.
  QString CellText(const OverviewRow& row, Column column) const;

 private:
  std::vector<OverviewRow> rows_;
};

// Filter and sort by the overview's own rules.
class OverviewFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit OverviewFilter(OverviewTable& table, QObject* parent = nullptr);
  void SetText(const QString& text);
  void SetProblemsOnly(bool only);

 protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  OverviewTable& table_;
  std::string text_;
  bool problems_only_ = false;
};

struct OverviewOptions {
  std::filesystem::path database_folder;
  std::optional<link::LinkTimings> timings;
  std::optional<std::filesystem::path> history_folder;
  bool remember_settings = true;
};

class OverviewDlg : public QDialog {
  Q_OBJECT

 public:
  explicit OverviewDlg(OverviewOptions options, QWidget* parent = nullptr);
  ~OverviewDlg() override;

  // Starts a run over the selected rows (all when none is selected); false
  // while one runs. The backup needs its folder.
  bool StartRun(RunKind kind, const std::filesystem::path& backup_folder = {});
  void Cancel();
  bool Running() const { return work_.Running() || running_; }
  // "Sichern...", "Exportieren...": ask for the folder or file first.
  void AskBackup();
  void AskExport();
  // The table as CSV, as shown (filtered and sorted).
  std::string Csv() const;

  // Locations or encoders came, went or were renamed on disk (`changes`):
  // the table lists the database's encoders anew, those still there (a
  // renamed one under its new name) keeping what was found about them and
  // their selection. During a run this waits for its end.
  void FollowDatabase(const database::FolderChanges& changes);

  OverviewTable& Table() { return *table_; }
  QTableView& View();
  QString Summary() const;

  QSize sizeHint() const override;

 signals:
  // Double-click or Enter on a row: the main window selects that encoder,
  // named by its folders' own bytes (which need not be UTF-8).
  void encoderChosen(const QByteArray& location, const QByteArray& encoder);

 protected:
  // Enter on the table chooses the row.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class Relay;
  class FittingView;
  void Finish(RunKind kind, std::size_t total);
  // The columns fit the run's results a step at a time; the run is over
  // once they all do.
  void FitColumns();
  void ListEncoders();
  void ShowSummary(const QString& text);
  void SetRunning(bool running);
  std::vector<std::size_t> ChosenRows() const;
  void ChooseRow(const QModelIndex& index);

  OverviewOptions options_;
  std::vector<fleet::FleetEncoder> fleet_;
  OverviewTable* table_;
  OverviewFilter* filter_;
  QLineEdit* filter_text_;
  QCheckBox* problems_only_;
  QSpinBox* connections_;
  FittingView* view_;
  QPushButton* refresh_;
  QPushButton* cancel_;
  QPushButton* backup_;
  QPushButton* set_clock_;
  QPushButton* audit_;
  QPushButton* apply_plan_;
  QPushButton* export_;
  QLabel* summary_;
  bool running_ = false;
  bool follow_after_run_ = false;
  // The renames since the table was listed, in the order they came.
  std::vector<database::FolderChanges> renames_;
  RunOptions run_options_;
  std::vector<std::size_t> run_rows_;
  std::unique_ptr<Relay> relay_;
  BackgroundWork work_;  // last: its run ends before the members it uses go
};

}  // namespace tarvo::overview
