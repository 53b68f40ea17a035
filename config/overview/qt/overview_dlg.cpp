/*
 * Shows the encoders of the database in a table that can be sorted and filtered, and runs fleet
 * operations over the chosen ones. OverviewTable owns the rows and OverviewFilter sits between it
 * and the view, so an index from the view has to pass through mapToSource before it selects a row.
 * StartRun fixes the row positions and hands the run to a worker; Relay queues the results to the
 * window's thread, where the rows are changed. Finish, queued after them, sums up, and FitColumns
 * then sizes the columns step by step before SetRunning(false) frees the buttons. A database
 * change that arrives in between waits, because the run addresses rows by position.
 */
#include "config/overview/qt/overview_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>

#include "common/file_save.h"
#include "common/text.h"
#include "config/compare/qt/compare_dlg.h"
#include "config/fleet/fleet_clock.h"
#include "config/link/qt/link_message_text.h"
#include "config/pages/page_rules.h"
#include "controls/qt/spoken_label.h"

namespace tarvo::overview {
namespace {

constexpr int kDefaultConnections = 8;
constexpr int kMostConnections = 64;

// QSettings cannot be copied; the object reaches the caller only because the return expression is
// a temporary built in place. Naming it first would not compile.
QSettings Settings() {
  return QSettings(QStringLiteral("Velmar"), QStringLiteral("TarvoConfig"));
}

// Reads the bytes as UTF-8. Text that may hold a folder's raw name goes through Name instead.
QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// A folder's name, or a message that may quote one, as every window and
// output shows it.
QString Name(const std::string& bytes) {
  return QString::fromStdString(common::ShownName(bytes));
}

// system_clock and QDateTime both count from 1970 in UTC, so the milliseconds carry over without
// an offset.
QDateTime LocalTime(std::chrono::system_clock::time_point time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
}

// The locale's short date with a four-digit year and its time with seconds
// but without a time zone: the encoder's clock and the PC's times side by
// side read alike, and a drift of seconds stays visible.
QString LocaleDateTimeText(const QDate& date, const QTime& time) {
  const QLocale locale;
  QString date_format = locale.dateFormat(QLocale::ShortFormat);
  // The pattern takes a whole run of y at once, so "dd.MM.yy" becomes "dd.MM.yyyy" and a format
  // that already has four digits stays as it is.
  static const QRegularExpression year(QStringLiteral("y+"));
  date_format.replace(year, QStringLiteral("yyyy"));
  QString time_format = locale.timeFormat(QLocale::LongFormat);
  // The blanks before the zone go with it: "HH:mm:ss t" becomes "HH:mm:ss". Where a locale puts
  // the zone first, the blank after it is left over, which the trimmed() below removes.
  static const QRegularExpression zone(QStringLiteral("\\s*t+"));
  time_format.remove(zone);
  return locale.toString(date, date_format) + QLatin1Char(' ') + locale.toString(time, time_format.trimmed());
}

QString TimeText(std::chrono::system_clock::time_point time) {
  const QDateTime local = LocalTime(time);
  return LocaleDateTimeText(local.date(), local.time());
}

// Builds one line per difference, in the order of the list. Record 0 stands for the device
// settings, 1 to 8 for the presets.
QString DifferingTooltip(const std::vector<DifferingField>& fields) {
  QStringList lines;
  for (const DifferingField& field : fields) {
    const QString record = field.record == 0 ? OverviewTable::tr("Einstellungen")
                                             : OverviewTable::tr("Preset %1").arg(field.record);
    // A missing file stands for the whole record and its `field` is empty, so there is no label or
    // value to show.
    if (field.file_missing) {
      lines << OverviewTable::tr("%1: Datei fehlt").arg(record);
      continue;
    }
    // All four texts go into one arg() call, which replaces them in a single pass; chained calls
    // would take a "%1" inside a value for a placeholder.
    lines << OverviewTable::tr("%1 %2: Datei %3, Encoder %4")
                 .arg(record, compare::LabelText(field.field), compare::ValueText(field.field.left),
                      compare::ValueText(field.field.right));
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

// The run's calls, handed to the window's thread in batches: 64 connections
// finish their rows within moments of each other, and a table told of each
// row apart sorts and filters its 500 rows again for each, which held the
// window still for most of a tenth of a second.
class OverviewDlg::Relay : public RunObserver {
 public:
  explicit Relay(OverviewDlg& dialog) : dialog_(dialog) {}
  void RowStarted(std::size_t row) override { Post({row, std::nullopt}); }
  // The result is copied into the update: the reference points into the run's own storage, which
  // may be gone by the time the window's thread gets to the batch.
  void RowFinished(std::size_t row, const RowResult& result) override { Post({row, result}); }

 private:
  struct Update {
    std::size_t row;
    std::optional<RowResult> result;  // none: the row's run has begun
  };

  // From the run's threads: the first update of a batch asks the window's
  // thread for a flush, which takes every update posted until then.
  void Post(Update update) {
    bool first = false;
    {
      // Testing for empty and adding happen under one lock. If the list already holds something, a
      // flush is queued that has not yet emptied it and will take this update along; 64 results
      // posted before it runs cost one event.
      const std::lock_guard lock(mutex_);
      first = pending_.empty();
      pending_.push_back(std::move(update));
    }
    if (first) {
      // The dialog as context makes the call run on its thread. The lambda needs this Relay alive,
      // and it is: Finish, which destroys it, is queued to the same dialog after the run's calls.
      QMetaObject::invokeMethod(
          &dialog_, [this] { Flush(); }, Qt::QueuedConnection);
    }
  }

  void Flush() {
    std::vector<Update> updates;
    {
      const std::lock_guard lock(mutex_);
      // Swapping empties the list under the lock, so the next Post asks for a new flush and the
      // run's threads do not wait while the rows are changed.
      updates.swap(pending_);
    }
    if (updates.empty()) {
      return;
    }
    std::size_t first = updates.front().row;
    std::size_t last = first;
    // Updates are applied in the order they were posted, so a row that began and ended within one
    // batch ends with its result and not as running.
    for (Update& update : updates) {
      OverviewRow& row = dialog_.table_->Row(update.row);
      if (update.result) {
        ApplyResult(row, dialog_.run_options_.kind, *update.result);
      } else {
        row.state = RowState::kRunning;
      }
      // One span covers the batch: updates of rows 3 and 40 are announced as 3 to 40. The rows
      // between are read again without having changed, which is cheaper than one sort and filter
      // per row.
      first = std::min(first, update.row);
      last = std::max(last, update.row);
    }
    dialog_.table_->RowsChanged(first, last);
  }

  OverviewDlg& dialog_;
  std::mutex mutex_;
  std::vector<Update> pending_;
};

// Fitting the columns to their contents measures every cell's text: at
// the end of a refresh of 500 encoders that held the window still for
// 15 ms at once, and for 60 on a busy machine. Here one column is measured
// a step; the last step sets them all as resizeColumnsToContents does, from
// the measures taken.
class OverviewDlg::FittingView : public QTableView {
 public:
  using QTableView::QTableView;

  // Measures the next column; true once the last one is measured and every
  // column set.
  bool FitStep() {
    // The number of hints so far is also the next column to measure. The base class is called
    // directly because the override below answers from the hints.
    hints_.push_back(QTableView::sizeHintForColumn(static_cast<int>(hints_.size())));
    // With 12 columns the first 11 calls end here; the twelfth sets the widths.
    if (static_cast<int>(hints_.size()) < model()->columnCount()) {
      return false;
    }
    // While this is set, resizeColumnsToContents gets the stored measures through the virtual
    // sizeHintForColumn and measures no cell again.
    applying_ = true;
    resizeColumnsToContents();
    applying_ = false;
    // The next fit has to begin at column 0 again.
    hints_.clear();
    return true;
  }

 protected:
  // Outside the last step, such as for the constructor's resizeColumnsToContents, a column is
  // measured in the ordinary way.
  int sizeHintForColumn(int column) const override {
    if (applying_ && column >= 0 && static_cast<std::size_t>(column) < hints_.size()) {
      return hints_[static_cast<std::size_t>(column)];
    }
    return QTableView::sizeHintForColumn(column);
  }

 private:
  std::vector<int> hints_;  // of the columns measured so far, in order
  bool applying_ = false;
};

// ---------------------------------------------------------------------------

void OverviewTable::SetRows(std::vector<OverviewRow> rows) {
  // A reset makes the views drop their selection and indexes, so a caller that wants the selection
  // kept has to restore it, as ListEncoders does.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void OverviewTable::RowChanged(std::size_t index) {
  RowsChanged(index, index);
}

// Rows are altered in place through Row(), which tells the views nothing; this signal has to
// follow, or the cells, the sorting and the filter keep to the old values. Both ends are included.
void OverviewTable::RowsChanged(std::size_t first, std::size_t last) {
  emit dataChanged(this->index(static_cast<int>(first), 0),
                   this->index(static_cast<int>(last), kColumnCount - 1));
}

// A valid parent asks for the children of a cell; a flat table has none.
int OverviewTable::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int OverviewTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

// The text of one cell, used for display, screen readers, the state's tooltip and the CSV alike,
// so a change here shows up in all of them. A missing value gives an empty text.
QString OverviewTable::CellText(const OverviewRow& row, Column column) const {
  switch (column) {
    case Column::kLocation:
      return Name(row.encoder.ref.location);
    case Column::kEncoder:
      return Name(row.encoder.ref.encoder);
    case Column::kConnection:
      return Text(row.connection);
    case Column::kState:
      switch (row.state) {
        case RowState::kIdle:
          return {};
        case RowState::kWaiting:
          return tr("wartet");
        case RowState::kRunning:
          return tr("läuft");
        case RowState::kOk:
          // The count comes from the last audit and outlives later runs that find none: a row with
          // 3 differing fields still reads "weicht ab" after a successful refresh.
          if (row.differing && *row.differing > 0) {
            return *row.differing == 1 ? tr("weicht ab: 1 Feld")
                                       : tr("weicht ab: %1 Felder").arg(*row.differing);
          }
          return tr("OK");
        case RowState::kFailed:
          return link::TranslatedMessage(common::ShownName(row.message));
        case RowState::kNotRefreshed:
          return tr("nicht aktualisiert");
      }
      return {};
    case Column::kClock:
      if (!row.clock) {
        return {};
      }
      return LocaleDateTimeText(QDate(pages::FullYear(row.clock->Year), row.clock->Month, row.clock->Day),
                                QTime(row.clock->Hour, row.clock->Minute, row.clock->Second));
    case Column::kDrift:
      if (!row.drift_seconds) {
        return {};
      }
      // Qt writes the minus itself but no plus, so the plus is added for a clock that is ahead:
      // "+3 s", "0 s", "-3 s".
      return tr("%1 s").arg((*row.drift_seconds > 0 ? QStringLiteral("+") : QString()) +
                            QString::number(*row.drift_seconds));
    case Column::kActivePreset:
      return row.active_preset ? QString::number(*row.active_preset) : QString();
    case Column::kInputInUse:
      // The texts are looked up under the context "AdjustProp"; this class's own tr() would search
      // another one and miss translations filed there.
      return row.input_in_use
                 ? QCoreApplication::translate("AdjustProp", pages::InputInUseText(*row.input_in_use))
                 : QString();
    case Column::kDiffering:
      return row.differing ? QString::number(*row.differing) : QString();
    case Column::kLastSeen:
      return row.last_seen ? TimeText(*row.last_seen) : QString();
    case Column::kPlannedPreset:
      return row.planned_preset ? QString::number(*row.planned_preset) : QString();
    case Column::kNextSwitch:
      return Text(row.next_switch);
  }
  return {};
}

QVariant OverviewTable::data(const QModelIndex& index, int role) const {
  // Views may ask with an invalid index; an empty QVariant means "nothing special" for every role.
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) {
    return {};
  }
  const OverviewRow& row = rows_[static_cast<std::size_t>(index.row())];
  const auto column = static_cast<Column>(index.column());
  // The state cell has three kinds of tooltip: the differing fields of a successful row, the
  // explanation for a cancelled one, and otherwise the cell's own text from the branch below,
  // since a long message may be cut.
  if (role == Qt::ToolTipRole && column == Column::kState) {
    if (row.state == RowState::kOk && !row.differing_fields.empty()) {
      return DifferingTooltip(row.differing_fields);
    }
    if (row.state == RowState::kNotRefreshed) {
      return tr("Abgebrochen, bevor dieser Encoder an der Reihe war: die Werte sind von vorher.");
    }
  }
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole ||
      (role == Qt::ToolTipRole && column == Column::kState)) {
    return CellText(row, column);
  }
  // Right-aligned are the columns that hold plain numbers; the input in use is a text and stays on
  // the left.
  if (role == Qt::TextAlignmentRole && (column == Column::kDrift || column == Column::kActivePreset ||
                                        column == Column::kDiffering || column == Column::kPlannedPreset)) {
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  }
  if (role == Qt::ForegroundRole) {
    // Only the cell that makes the row a problem.
    const bool problem = (column == Column::kState &&
                          (row.state == RowState::kFailed || (row.differing && *row.differing > 0))) ||
                         (column == Column::kDrift && row.drift_seconds &&
                          std::llabs(*row.drift_seconds) > kDriftLimitSeconds) ||
                         (column == Column::kDiffering && row.differing && *row.differing > 0) ||
                         (column == Column::kActivePreset && OffPlan(row));
    // Tested before the grey below, so a value that is a problem stays red even in a row that the
    // last run did not reach.
    if (problem) {
      return QColor(Qt::darkRed);
    }
    // Location and name do not come from asking the encoder, so they are not greyed as outdated.
    if (row.state == RowState::kNotRefreshed && column != Column::kLocation && column != Column::kEncoder) {
      return QColor(Qt::darkGray);
    }
  }
  return {};
}

QVariant OverviewTable::headerData(int section, Qt::Orientation orientation, int role) const {
  // Row headers and the remaining roles keep Qt's defaults. Csv() reads its header line from here
  // too, through the display role.
  if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  switch (static_cast<Column>(section)) {
    case Column::kLocation:
      return tr("Standort");
    case Column::kEncoder:
      return tr("Encoder");
    case Column::kConnection:
      return tr("Verbindung");
    case Column::kState:
      return tr("Status");
    case Column::kClock:
      return tr("Uhr");
    case Column::kDrift:
      return tr("Abweichung");
    case Column::kActivePreset:
      return tr("Aktives Preset");
    case Column::kInputInUse:
      return tr("Verwendeter Eingang");
    case Column::kDiffering:
      return tr("Abweichung von Dateien");
    case Column::kLastSeen:
      return tr("Zuletzt gesehen");
    case Column::kPlannedPreset:
      return tr("Preset laut Plan");
    case Column::kNextSwitch:
      return tr("Nächster Wechsel");
  }
  return {};
}

// ---------------------------------------------------------------------------

OverviewFilter::OverviewFilter(OverviewTable& table, QObject* parent)
    : QSortFilterProxyModel(parent), table_(table) {
  // The table is also kept as a reference, so filtering and sorting can read the typed rows and
  // not the texts of data().
  setSourceModel(&table);
  // A changed state may move a row in or out of "problems only".
  setDynamicSortFilter(true);
}

// Rows are tested against the stored text again at once; without invalidateFilter the view would
// keep the old choice until the data changed.
void OverviewFilter::SetText(const QString& text) {
  text_ = text.toStdString();
  invalidateFilter();
}

void OverviewFilter::SetProblemsOnly(bool only) {
  problems_only_ = only;
  invalidateFilter();
}

// `source_row` is a position in the table and so fits Rows() without mapping. Both conditions have
// to hold for a row to show.
bool OverviewFilter::filterAcceptsRow(int source_row, const QModelIndex&) const {
  const OverviewRow& row = table_.Rows()[static_cast<std::size_t>(source_row)];
  return Matches(row, text_) && (!problems_only_ || IsProblem(row, kDriftLimitSeconds));
}

// Qt hands over source indexes of the sorted column. Passing whole rows to Less lets a drift be
// compared as a number, where the cell texts would put "+10 s" before "+9 s".
bool OverviewFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  return Less(table_.Rows()[static_cast<std::size_t>(left.row())],
              table_.Rows()[static_cast<std::size_t>(right.row())], static_cast<Column>(left.column()));
}

// ---------------------------------------------------------------------------

OverviewDlg::OverviewDlg(OverviewOptions options, QWidget* parent)
    : QDialog(parent),
      options_(std::move(options)),
      table_(new OverviewTable(this)),
      filter_(new OverviewFilter(*table_, this)),
      filter_text_(new QLineEdit(this)),
      problems_only_(new QCheckBox(tr("Nur &Probleme"), this)),
      connections_(new QSpinBox(this)),
      view_(new FittingView(this)),
      refresh_(new QPushButton(tr("&Aktualisieren"), this)),
      cancel_(new QPushButton(tr("Abbre&chen"), this)),
      backup_(new QPushButton(tr("&Sichern..."), this)),
      set_clock_(new QPushButton(tr("&Uhr stellen"), this)),
      audit_(new QPushButton(tr("P&rüfen"), this)),
      apply_plan_(new QPushButton(tr("Plan an&wenden"), this)),
      export_(new QPushButton(tr("&Exportieren..."), this)),
      summary_(new QLabel(this)) {
  setObjectName(QStringLiteral("OverviewDlg"));
  setWindowTitle(tr("Encoder-Übersicht"));
  setSizeGripEnabled(true);
  filter_text_->setObjectName(QStringLiteral("filter"));
  problems_only_->setObjectName(QStringLiteral("problemsOnly"));
  problems_only_->setToolTip(tr("Nicht erreichbar, Uhr mehr als %1 s daneben oder Abweichung von den Dateien")
                                 .arg(kDriftLimitSeconds));
  connections_->setObjectName(QStringLiteral("connections"));
  view_->setObjectName(QStringLiteral("encoders"));
  view_->setAccessibleName(tr("Encoder"));
  refresh_->setObjectName(QStringLiteral("refresh"));
  cancel_->setObjectName(QStringLiteral("cancel"));
  backup_->setObjectName(QStringLiteral("backup"));
  set_clock_->setObjectName(QStringLiteral("setClock"));
  audit_->setObjectName(QStringLiteral("audit"));
  apply_plan_->setObjectName(QStringLiteral("applyPlan"));
  export_->setObjectName(QStringLiteral("export"));
  summary_->setObjectName(QStringLiteral("summary"));
  summary_->setAccessibleDescription(tr("Ergebnis"));

  // The range has to be set before the stored value is loaded, since setValue clamps to it: a
  // stored 500 becomes 64, and an entry that is no number reads as 0 and becomes 1.
  connections_->setRange(1, kMostConnections);
  connections_->setValue(kDefaultConnections);
  if (options_.remember_settings) {
    connections_->setValue(
        Settings().value(QStringLiteral("Overview/connections"), kDefaultConnections).toInt());
  }

  auto* filter_label = new QLabel(tr("&Filter:"), this);
  filter_label->setBuddy(filter_text_);
  auto* connections_label = new QLabel(tr("Parallele &Verbindungen:"), this);
  connections_label->setBuddy(connections_);
  filter_text_->setPlaceholderText(tr("Standort oder Encoder"));

  view_->setModel(filter_);
  // Switching sorting on sorts at once by the header's current section, so the call that takes the
  // sorting away has to come after it.
  view_->setSortingEnabled(true);
  view_->sortByColumn(-1, Qt::AscendingOrder);  // the database's order until a header is clicked
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->verticalHeader()->hide();
  // The rows get one fixed height from the font, with 6 pixels to spare, so no row has to be
  // measured.
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  view_->horizontalHeader()->setStretchLastSection(true);
  // A long link message is cut (its whole text is the cell's tooltip), so
  // the columns after it stay in view.
  view_->horizontalHeader()->setMaximumSectionSize(260);
  view_->setMinimumSize(760, 320);

  auto* top = new QHBoxLayout;
  top->addWidget(filter_label);
  top->addWidget(filter_text_, 1);
  top->addWidget(problems_only_);
  top->addSpacing(12);
  top->addWidget(connections_label);
  top->addWidget(connections_);

  auto* actions = new QHBoxLayout;
  for (QPushButton* button : {refresh_, cancel_, backup_, set_clock_, audit_, apply_plan_, export_}) {
    actions->addWidget(button);
  }
  actions->addStretch(1);
  // Enter belongs to the table (choose the row), never to a button.
  for (QPushButton* button : {refresh_, cancel_, backup_, set_clock_, audit_, apply_plan_, export_}) {
    button->setAutoDefault(false);
  }

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(view_, 1);
  layout->addLayout(actions);
  layout->addWidget(summary_);

  // Each call links one pair, so a new control has to be fitted into this chain at its place or
  // the Tab key reaches it out of order.
  setTabOrder(filter_text_, problems_only_);
  setTabOrder(problems_only_, connections_);
  setTabOrder(connections_, view_);
  setTabOrder(view_, refresh_);
  setTabOrder(refresh_, cancel_);
  setTabOrder(cancel_, backup_);
  setTabOrder(backup_, set_clock_);
  setTabOrder(set_clock_, audit_);
  setTabOrder(audit_, apply_plan_);
  setTabOrder(apply_plan_, export_);

  // The shortcut stays active during a run; StartRun refuses a second one, so it needs no
  // switching off.
  auto* refresh_key = new QShortcut(QKeySequence(Qt::Key_F5), this);
  connect(refresh_key, &QShortcut::activated, this, [this] { StartRun(RunKind::kRefresh); });
  refresh_->setToolTip(tr("F5"));
  connect(refresh_, &QPushButton::clicked, this, [this] { StartRun(RunKind::kRefresh); });
  connect(cancel_, &QPushButton::clicked, this, &OverviewDlg::Cancel);
  connect(backup_, &QPushButton::clicked, this, &OverviewDlg::AskBackup);
  connect(set_clock_, &QPushButton::clicked, this, [this] { StartRun(RunKind::kSetClock); });
  connect(audit_, &QPushButton::clicked, this, [this] { StartRun(RunKind::kAudit); });
  connect(apply_plan_, &QPushButton::clicked, this, [this] { StartRun(RunKind::kApplySchedule); });
  connect(export_, &QPushButton::clicked, this, &OverviewDlg::AskExport);
  connect(filter_text_, &QLineEdit::textChanged, filter_, &OverviewFilter::SetText);
  connect(problems_only_, &QCheckBox::toggled, filter_, &OverviewFilter::SetProblemsOnly);
  connect(view_, &QTableView::doubleClicked, this, &OverviewDlg::ChooseRow);
  // Lets eventFilter see the Enter keys before the table does.
  view_->installEventFilter(this);
  // Connected after the stored value was loaded, so opening the window does not write the setting
  // back.
  connect(connections_, &QSpinBox::valueChanged, this, [this](int value) {
    if (options_.remember_settings) {
      Settings().setValue(QStringLiteral("Overview/connections"), value);
    }
  });

  const database::LocationDatabase database(options_.database_folder);
  // fleet_ and the table's rows have the same order and length, one row per encoder. A run uses
  // one index for both, so they must always be replaced together.
  fleet_ = fleet::ListFleetEncoders(database);
  std::vector<OverviewRow> rows = MakeRows(fleet_);
  FillPlans(rows, database, schedule::NowMinute(), schedule::LocalZoneOffset);
  // Without a history folder the column stays empty until a run reaches the encoder.
  if (options_.history_folder) {
    const history::HistoryStore history(*options_.history_folder);
    for (OverviewRow& row : rows) {
      row.last_seen = history.LastSeen(row.encoder.ref);
    }
  }
  table_->SetRows(std::move(rows));
  view_->resizeColumnsToContents();
  // Brings the buttons into their idle state: all are created enabled, and Cancel has nothing to
  // stop yet.
  SetRunning(false);
  ShowSummary(tr("%n Encoder", nullptr, static_cast<int>(fleet_.size())));
}

// The worker reads fleet_, run_rows_, run_options_ and relay_, so it has to end before the members
// are destroyed. Join waits for the encoders that are already running; the stop request keeps
// further ones from starting.
OverviewDlg::~OverviewDlg() {
  work_.RequestStop();
  work_.Join();
}

// Gives positions in the table, not in the view: after sorting, the view's first row may be the
// table's row 7. A selection wins; without one, rows hidden by the filter are left out.
std::vector<std::size_t> OverviewDlg::ChosenRows() const {
  std::vector<std::size_t> rows;
  const QModelIndexList selected = view_->selectionModel()->selectedRows();
  for (const QModelIndex& index : selected) {
    rows.push_back(static_cast<std::size_t>(filter_->mapToSource(index).row()));
  }
  if (rows.empty()) {
    // Nothing chosen: every row the table shows.
    for (int row = 0; row < filter_->rowCount(); ++row) {
      rows.push_back(static_cast<std::size_t>(filter_->mapToSource(filter_->index(row, 0)).row()));
    }
  }
  // Selection and sorting give the rows in any order. StartRun relies on the smallest being first
  // and the largest last, and the encoders are queued in the database's order.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Answers false when a run is still going or there is no row to run on. Everything the worker
// reads is set before it starts and must not change until Finish has joined it, since no lock
// guards it.
bool OverviewDlg::StartRun(RunKind kind, const std::filesystem::path& backup_folder) {
  if (Running()) {
    return false;
  }
  run_rows_ = ChosenRows();
  if (run_rows_.empty()) {
    return false;
  }
  // Only state and message are reset; the old values stay visible until new ones replace them.
  for (const std::size_t row : run_rows_) {
    table_->Row(row).state = RowState::kWaiting;
    table_->Row(row).message.clear();
  }
  // The chosen rows are sorted: one change from the first to the last.
  table_->RowsChanged(run_rows_.front(), run_rows_.back());
  // Starts from fresh options so that nothing of the last run, such as its backup folder, is
  // carried over.
  run_options_ = RunOptions{};
  run_options_.kind = kind;
  run_options_.connections = connections_->value();
  run_options_.database_folder = options_.database_folder;
  run_options_.backup_folder = backup_folder;
  run_options_.timings = options_.timings.value_or(link::LinkTimings{});
  if (options_.history_folder) {
    run_options_.history = history::HistoryStore(*options_.history_folder);
  }
  relay_ = std::make_unique<Relay>(*this);
  SetRunning(true);
  const std::size_t total = run_rows_.size();
  ShowSummary(tr("%1 Encoder werden bearbeitet...").arg(total));
  // The first function runs on the worker, the second once it is through.
  return work_.Start(
      [this](std::stop_token stop) {
        // RunOverview wants an atomic flag, the worker gives a stop token; StopFlag stands between
        // them and has to live as long as the call.
        const StopFlag flag(std::move(stop));
        // The returned answers are not needed: the rows are filled through the relay, and the ones
        // never started are still marked as waiting.
        RunOverview(fleet_, run_rows_, run_options_, flag.Flag(), *relay_);
        return 0;
      },
      [this, kind, total] {
        // Finish joins the worker and changes the table, so it must run on the window's thread and
        // not here.
        QMetaObject::invokeMethod(
            this, [this, kind, total] { Finish(kind, total); }, Qt::QueuedConnection);
      });
}

void OverviewDlg::Cancel() {
  // Not while the columns fit a run that has ended: nothing is left to stop.
  if (work_.Running()) {
    work_.RequestStop();
    // One request is enough. The encoders already running end normally, so some time may pass
    // before Finish reports.
    cancel_->setEnabled(false);
    ShowSummary(tr("Wird abgebrochen..."));
  }
}

void OverviewDlg::Finish(RunKind kind, std::size_t total) {
  // From here on no thread of the run touches the members, and the updates queued before this call
  // have been applied.
  work_.Join();
  for (const std::size_t row : run_rows_) {
    // Comes before the counting, so a cancelled row is no longer waiting when CountRun looks at
    // it.
    MarkNotStarted(table_->Row(row));
    table_->RowChanged(row);
  }
  const RunCounts counts = CountRun(table_->Rows(), run_rows_);
  QString what;
  switch (kind) {
    case RunKind::kRefresh:
      what = tr("Aktualisiert");
      break;
    case RunKind::kSetClock:
      what = tr("Uhr gestellt");
      break;
    case RunKind::kBackup:
      what = tr("Gesichert");
      break;
    case RunKind::kAudit:
      what = tr("Geprüft");
      break;
    case RunKind::kApplySchedule:
      what = tr("Plan angewandt");
      break;
  }
  // Time has moved on since the window opened: what the plans want now.
  std::vector<OverviewRow> planned = table_->Rows();
  // Works on a copy, from which only the three plan fields are taken back.
  FillPlans(planned, database::LocationDatabase(options_.database_folder), schedule::NowMinute(),
            schedule::LocalZoneOffset);
  // Goes over all rows and not just the run's, because a switch may have come due for any encoder.
  for (std::size_t row = 0; row < planned.size(); ++row) {
    OverviewRow& shown = table_->Row(row);
    shown.planned_preset = planned[row].planned_preset;
    shown.next_switch_minute = planned[row].next_switch_minute;
    shown.next_switch = planned[row].next_switch;
    // The planned preset decides whether a row is off its plan, and with it the red cell and the
    // "problems only" filter.
    table_->RowChanged(row);
  }
  // A run over 12 encoders may read "Aktualisiert: 12 Encoder, 9 OK, 2 fehlgeschlagen, 1 weicht ab
  // (14:02:11)". The four counts exclude each other, and the last two appear only when they are
  // not 0.
  QString text =
      tr("%1: %2 Encoder, %3 OK, %4 fehlgeschlagen").arg(what).arg(total).arg(counts.ok).arg(counts.failed);
  if (counts.differing > 0) {
    text += counts.differing == 1 ? tr(", 1 weicht ab") : tr(", %1 weichen ab").arg(counts.differing);
  }
  if (counts.not_started > 0) {
    text += tr(", %1 nicht begonnen").arg(counts.not_started);
  }
  ShowSummary(text + QStringLiteral(" (%1)").arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
  relay_.reset();
  // The run is over, but the other buttons stay disabled until FitColumns is done.
  cancel_->setEnabled(false);
  // Comes before the fitting so that the columns are measured on the new rows.
  if (follow_after_run_) {
    ListEncoders();
  }
  FitColumns();
}

// Measures one column per pass through the event loop and queues itself until the last one is
// done. Only then does the run count as over, so no new run can change the rows halfway through.
void OverviewDlg::FitColumns() {
  if (!view_->FitStep()) {
    // Queued: the events that came meanwhile (a paint, a key) go first.
    QMetaObject::invokeMethod(this, &OverviewDlg::FitColumns, Qt::QueuedConnection);
    return;
  }
  // A longer state ("weicht ab: 3 Felder") must not push columns out of view.
  if (const int wanted = sizeHint().width(); width() < wanted) {
    // The window is only ever widened here; one that the user made wider keeps its width.
    resize(wanted, height());
  }
  SetRunning(false);
  if (follow_after_run_) {
    ListEncoders();  // asked for while the columns were fitted
  }
}

// Renames are noted even while a run holds the list back, since ListEncoders needs them to find
// the old rows under their new names.
void OverviewDlg::FollowDatabase(const database::FolderChanges& changes) {
  if (!changes.renamed_encoders.empty() || !changes.renamed_locations.empty()) {
    renames_.push_back(changes);
  }
  if (Running()) {
    // The run's rows are positions in the table it started with.
    follow_after_run_ = true;
    return;
  }
  ListEncoders();
}

// Reads the database again and carries each known encoder's values and selection over to its new
// row. Only to be called with no run active, as it replaces fleet_ and the rows that a run
// addresses by position.
void OverviewDlg::ListEncoders() {
  follow_after_run_ = false;
  std::set<std::string> chosen;
  for (const QModelIndex& index : view_->selectionModel()->selectedRows()) {
    // Remembers the selection by name, because the positions may shift.
    chosen.insert(table_->Rows()[static_cast<std::size_t>(filter_->mapToSource(index).row())].encoder.name);
  }
  // Each row as it was, by the name its encoder has now.
  const auto now_named = [this](const database::EncoderRef& ref) -> std::optional<std::string> {
    std::optional<database::NodePath> path = database::NodePath{ref.location, ref.encoder, 0};
    // The changes are replayed in the order they came: an encoder renamed from A to B and then
    // from B to C is found as C. No path means that it is gone, and its old row is dropped.
    for (const database::FolderChanges& changes : renames_) {
      path = database::FollowPath(*path, changes);
      if (!path) {
        return std::nullopt;
      }
    }
    return path->location + "/" + path->encoder;
  };
  std::map<std::string, const OverviewRow*> before;
  for (const OverviewRow& row : table_->Rows()) {
    if (const std::optional<std::string> name = now_named(row.encoder.ref)) {
      // Replaces the old name in the selection by the current one; an encoder that was not renamed
      // is taken out and put back.
      if (chosen.erase(row.encoder.name) != 0) {
        chosen.insert(*name);
      }
      // The pointers lead into the table's rows, so they are valid only until SetRows below.
      before.emplace(*name, &row);
    }
  }
  // Used up: the new rows carry the current names, and replaying the same changes on them later
  // would go wrong.
  renames_.clear();
  const database::LocationDatabase database(options_.database_folder);
  std::vector<fleet::FleetEncoder> fleet = fleet::ListFleetEncoders(database);
  std::vector<OverviewRow> rows = MakeRows(fleet);
  FillPlans(rows, database, schedule::NowMinute(), schedule::LocalZoneOffset);
  std::optional<history::HistoryStore> history;
  if (options_.history_folder) {
    history.emplace(*options_.history_folder);
  }
  for (OverviewRow& row : rows) {
    const auto known = before.find(row.encoder.name);
    if (known == before.end()) {
      // An encoder new to the table has no old row, so its last contact can only come from the
      // history.
      if (history) {
        row.last_seen = history->LastSeen(row.encoder.ref);
      }
      continue;
    }
    // What runs found out is copied from the old row; what the database says, that is encoder,
    // connection and plan, comes from the new one, as it may have changed.
    OverviewRow kept = *known->second;
    kept.encoder = std::move(row.encoder);
    kept.connection = std::move(row.connection);
    kept.planned_preset = row.planned_preset;
    kept.next_switch_minute = row.next_switch_minute;
    kept.next_switch = std::move(row.next_switch);
    row = std::move(kept);
  }
  fleet_ = std::move(fleet);
  table_->SetRows(std::move(rows));
  // Goes over the rows the view shows, so a chosen encoder that the filter hides is not selected
  // again.
  for (int row = 0; row < filter_->rowCount(); ++row) {
    const QModelIndex index = filter_->index(row, 0);
    if (chosen.contains(
            table_->Rows()[static_cast<std::size_t>(filter_->mapToSource(index).row())].encoder.name)) {
      // Select adds to the selection, where ClearAndSelect would leave only the last row chosen.
      view_->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  ShowSummary(tr("%n Encoder", nullptr, static_cast<int>(fleet_.size())));
}

// Export is missing from the list because it only reads the table and can be used during a run.
// The number of connections is locked, since a run takes it once at its start.
void OverviewDlg::SetRunning(bool running) {
  running_ = running;
  for (QPushButton* button : {refresh_, backup_, set_clock_, audit_, apply_plan_}) {
    button->setEnabled(!running);
  }
  connections_->setEnabled(!running);
  cancel_->setEnabled(running);
}

void OverviewDlg::AskBackup() {
  if (Running()) {
    return;
  }
  const QString folder = QFileDialog::getExistingDirectory(this, tr("Sichern in"));
  if (!folder.isEmpty()) {
    // The file dialog runs an event loop of its own, so things may have changed since the test
    // above; StartRun tests again.
    StartRun(RunKind::kBackup, folder.toStdString());
  }
}

// Exports what the table shows: the rows the filter lets through, in the sorted order. The
// selection plays no part.
std::string OverviewDlg::Csv() const {
  std::vector<std::string> headers;
  headers.reserve(kColumnCount);
  for (int column = 0; column < kColumnCount; ++column) {
    headers.push_back(table_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
  }
  std::vector<std::vector<std::string>> cells;
  for (int row = 0; row < filter_->rowCount(); ++row) {
    const OverviewRow& shown =
        table_->Rows()[static_cast<std::size_t>(filter_->mapToSource(filter_->index(row, 0)).row())];
    auto& line = cells.emplace_back();
    // Every column is filled first, so that the two time cells can then be replaced by their
    // column's number.
    for (int column = 0; column < kColumnCount; ++column) {
      line.push_back(table_->CellText(shown, static_cast<Column>(column)).toStdString());
    }
    // Times for other programs: ISO 8601, whatever the window's locale.
    line[static_cast<std::size_t>(Column::kClock)] = shown.clock ? IsoClockText(*shown.clock) : "";
    line[static_cast<std::size_t>(Column::kLastSeen)] =
        shown.last_seen ? LocalTime(*shown.last_seen).toString(Qt::ISODate).toStdString() : "";
  }
  return ToCsv(headers, cells);
}

void OverviewDlg::AskExport() {
  const QString file =
      QFileDialog::getSaveFileName(this, tr("Exportieren"), QStringLiteral("encoder.csv"), tr("CSV (*.csv)"));
  if (file.isEmpty()) {
    return;
  }
  // Built after the dialog has closed, so the file holds the rows as they are then and not as they
  // were when the button was pressed.
  const std::string csv = Csv();
  // Only a view of the bytes: `csv` has to live until SaveFile has returned.
  const std::span bytes(reinterpret_cast<const uint8_t*>(csv.data()), csv.size());
  if (!common::SaveFile(file.toStdString(), bytes)) {
    QMessageBox::warning(this, windowTitle(), tr("'%1' kann nicht gespeichert werden.").arg(file));
  }
}

QTableView& OverviewDlg::View() {
  return *view_;
}

QString OverviewDlg::Summary() const {
  return summary_->text();
}

void OverviewDlg::ShowSummary(const QString& text) {
  controls::SetSpokenText(*summary_, text);
}

QSize OverviewDlg::sizeHint() const {
  // Wide enough for every column as its contents sized it, up to the
  // screen's width; the height stays the dialog's own.
  const QSize own = QDialog::sizeHint();
  // Room for the vertical scroll bar is included even while it is hidden, so that its appearing
  // does not cover part of the last column.
  int width = view_->horizontalHeader()->length() + 2 * view_->frameWidth() +
              view_->verticalScrollBar()->sizeHint().width();
  if (const QLayout* frame = layout(); frame != nullptr) {
    const QMargins margins = frame->contentsMargins();
    width += margins.left() + margins.right();
  }
  if (const QScreen* shown_on = screen(); shown_on != nullptr) {
    // Leaves a tenth of the screen free: at 1920 pixels the limit is 1728.
    width = std::min(width, shown_on->availableGeometry().width() * 9 / 10);
  }
  // The lower limits are applied last and so win over the screen's limit; 760 is also the table's
  // minimum width.
  return {std::max({own.width(), width, 760}), std::max(own.height(), 460)};
}

// Reached by a double click and by Enter, in both cases with an index of the view. With no current
// row, Enter passes an invalid index and nothing happens.
void OverviewDlg::ChooseRow(const QModelIndex& index) {
  if (!index.isValid()) {
    return;
  }
  const OverviewRow& row = table_->Rows()[static_cast<std::size_t>(filter_->mapToSource(index).row())];
  // The names leave as raw bytes and not as QString, so one that is not valid UTF-8 still matches
  // its folder.
  emit encoderChosen(QByteArray::fromStdString(row.encoder.ref.location),
                     QByteArray::fromStdString(row.encoder.ref.encoder));
}

bool OverviewDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return is the main key, Enter the one on the number pad. Answering true ends the event here,
    // so neither the table nor the dialog acts on it as well.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ChooseRow(view_->currentIndex());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void OverviewDlg::closeEvent(QCloseEvent* event) {
  // Running encoders finish their exchange; nothing new starts.
  work_.RequestStop();
  QDialog::closeEvent(event);
}

}  // namespace tarvo::overview
