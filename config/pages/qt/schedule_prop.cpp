/*
 * Shows an encoder's switching plan as a table and edits the plan file behind it. Load reads the
 * file into plan_text_, parses it and fills the table; readable_ and folder_ then decide which
 * controls can be used. Adding and removing work on the text, not on the table: the new text is
 * saved and Load runs again, so the page shows what was read back. Load also clears the result
 * line, so a message about an action has to be set after it.
 */
#include "config/pages/qt/schedule_prop.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdint>
#include <span>

#include "common/file_save.h"
#include "config/schedule/schedule_plan.h"
#include "controls/qt/mask_edit.h"

namespace tarvo::pages {
namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// The parser alone judges the format; the entry and the error text are dropped because CheckInput
// needs just a yes or no.
bool DaysReadable(const QString& text) {
  schedule::Entry entry;
  std::string error;
  return schedule::ParseDays(text.trimmed().toStdString(), entry, error);
}

// Parses a whole entry with fixed days and a fixed preset, so the outcome depends on the typed
// time alone.
bool TimeReadable(const QString& text) {
  std::string error;
  return schedule::ParseEntry("täglich", text.trimmed().toStdString(), "1", error).has_value();
}

}  // namespace

ScheduleProp::ScheduleProp(device::ParameterRecords& records, PageHost& host, QWidget* parent)
    : PropertyPage(tr("Zeitplan"), records, host, parent),
      table_(new QTableWidget(0, 3, this)),
      days_(new QLineEdit(this)),
      time_(new QLineEdit(this)),
      preset_(new QComboBox(this)),
      add_(new QPushButton(tr("Hinzu&fügen"), this)),
      remove_(new QPushButton(tr("Entfe&rnen"), this)),
      next_(new QLabel(this)),
      apply_(new QPushButton(tr("Jetzt an&wenden"), this)),
      result_(new QLabel(this)) {
  setObjectName(QStringLiteral("ScheduleProp"));
  table_->setObjectName(QStringLiteral("entries"));
  table_->setAccessibleName(tr("Einträge"));
  table_->setHorizontalHeaderLabels({tr("Tage"), tr("Uhrzeit"), tr("Preset")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The cells only display the plan; changes go through AddEntry and RemoveSelected, which rewrite
  // the file.
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  days_->setObjectName(QStringLiteral("days"));
  days_->setPlaceholderText(tr("Mo-Fr"));
  days_->setToolTip(tr("Mo Di Mi Do Fr Sa So, Mo-Fr, Sa,So, täglich oder ein Datum JJJJ-MM-TT"));
  time_->setObjectName(QStringLiteral("time"));
  time_->setPlaceholderText(QStringLiteral("06:00"));
  time_->setMaxLength(5);
  preset_->setObjectName(QStringLiteral("preset"));
  for (int preset = schedule::kFirstPreset; preset <= schedule::kLastPreset; ++preset) {
    preset_->addItem(QString::number(preset));
  }
  add_->setObjectName(QStringLiteral("add"));
  remove_->setObjectName(QStringLiteral("remove"));
  apply_->setObjectName(QStringLiteral("applyNow"));
  next_->setObjectName(QStringLiteral("nextSwitch"));
  result_->setObjectName(QStringLiteral("result"));
  result_->setWordWrap(true);
  next_->setAccessibleName(tr("Nächster Wechsel"));
  result_->setAccessibleName(tr("Ergebnis"));

  auto* days_label = new QLabel(tr("&Tage:"), this);
  days_label->setBuddy(days_);
  auto* time_label = new QLabel(tr("&Uhrzeit:"), this);
  time_label->setBuddy(time_);
  auto* preset_label = new QLabel(tr("Pre&set:"), this);
  preset_label->setBuddy(preset_);

  auto* input = new QGridLayout;
  input->addWidget(days_label, 0, 0);
  input->addWidget(days_, 1, 0);
  input->addWidget(time_label, 0, 1);
  input->addWidget(time_, 1, 1);
  input->addWidget(preset_label, 0, 2);
  input->addWidget(preset_, 1, 2);
  input->addWidget(add_, 1, 3);
  input->addWidget(remove_, 1, 4);
  input->setColumnStretch(0, 1);

  auto* apply_row = new QHBoxLayout;
  apply_row->addWidget(next_, 1);
  apply_row->addWidget(apply_);

  auto* layout = new QVBoxLayout(Frame());
  layout->addWidget(table_, 1);
  layout->addLayout(input);
  layout->addLayout(apply_row);
  layout->addWidget(result_);

  setTabOrder(table_, days_);
  setTabOrder(days_, time_);
  setTabOrder(time_, preset_);
  setTabOrder(preset_, add_);
  setTabOrder(add_, remove_);
  setTabOrder(remove_, apply_);

  connect(days_, &QLineEdit::textChanged, this, &ScheduleProp::CheckInput);
  connect(time_, &QLineEdit::textChanged, this, &ScheduleProp::CheckInput);
  // Return in a field calls AddEntry even while the button is disabled, which is why AddEntry
  // checks the input again.
  connect(days_, &QLineEdit::returnPressed, this, &ScheduleProp::AddEntry);
  connect(time_, &QLineEdit::returnPressed, this, &ScheduleProp::AddEntry);
  connect(add_, &QPushButton::clicked, this, &ScheduleProp::AddEntry);
  connect(remove_, &QPushButton::clicked, this, &ScheduleProp::RemoveSelected);
  connect(apply_, &QPushButton::clicked, this, &ScheduleProp::ApplyNow);
  // readable_ is still false here, so the add button stays disabled until Load has found a usable
  // plan.
  CheckInput();
}

void ScheduleProp::Load() {
  folder_ = host_.EncoderFolder();
  // Everything from the previous load is dropped first, so a missing folder or a failed read
  // leaves no old text behind that could be saved into another plan.
  plan_text_.clear();
  readable_ = false;
  table_->setRowCount(0);
  result_->clear();
  next_->clear();
  if (folder_) {
    const auto path = *folder_ / schedule::kPlanFileName;
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    const auto bytes = exists ? common::ReadFileStart(path, 1 << 20) : std::nullopt;
    // No file and no error means there is no plan yet: it counts as readable and empty, so a first
    // entry can be added. If exists() itself fails, the failure message is shown instead.
    if (!exists && !error) {
      readable_ = true;
    } else if (bytes) {
      plan_text_.assign(bytes->begin(), bytes->end());
      readable_ = true;
    } else {
      ShowResult(Text(common::OpenFailureText(path.string())));
    }
  }
  const schedule::ParsedPlan parsed = schedule::ParsePlan(plan_text_);
  if (!parsed.errors.empty()) {
    // Never rewritten around a line nobody can read: the file is left to
    // whoever wrote it.
    readable_ = false;
    QString lines;
    for (const schedule::LineError& error : parsed.errors) {
      lines += tr("Zeile %1: %2\n").arg(error.line).arg(Text(error.message));
    }
    // Both texts go into one arg() call, which replaces in a single pass and leaves a %1 inside
    // the lines alone.
    ShowResult(
        tr("%1 kann nicht gelesen werden:\n%2").arg(QString::fromLatin1(schedule::kPlanFileName), lines));
  }
  const schedule::Plan& plan = parsed.plan;
  table_->setRowCount(static_cast<int>(plan.entries.size()));
  // Row n shows entries[n]; RemoveSelected relies on this order.
  for (std::size_t index = 0; index < plan.entries.size(); ++index) {
    const schedule::Entry& entry = plan.entries[index];
    const int row = static_cast<int>(index);
    table_->setItem(row, 0, new QTableWidgetItem(Text(schedule::DaysText(entry))));
    table_->setItem(row, 1, new QTableWidgetItem(Text(schedule::TimeText(entry))));
    table_->setItem(row, 2, new QTableWidgetItem(QString::number(entry.preset)));
  }
  table_->resizeColumnsToContents();
  if (parsed.errors.empty()) {
    // The switch is found as a UTC minute and turned into local time only for display; next->entry
    // is an index into plan.entries.
    const auto next = schedule::NextSwitch(plan, schedule::NowMinute(), schedule::LocalZoneOffset);
    next_->setText(next ? tr("Nächster Wechsel: %1 auf Preset %2")
                              .arg(Text(schedule::LocalMinuteText(
                                  schedule::ToLocal(next->utc_minute, schedule::LocalZoneOffset))))
                              .arg(plan.entries[next->entry].preset)
                        : tr("Kein Wechsel geplant"));
  }
  for (QWidget* control : std::initializer_list<QWidget*>{days_, time_, preset_, remove_, apply_}) {
    control->setEnabled(readable_ && folder_.has_value());
  }
  // Overrides the loop for this one button, since an empty plan has nothing to apply. folder_
  // needs no test of its own: readable_ becomes true only when there is a folder.
  apply_->setEnabled(readable_ && !plan.entries.empty());
  // The typed text is the same, but readable_ and folder_ may have changed, and the add button
  // depends on them.
  CheckInput();
}

void ScheduleProp::CheckInput() {
  const bool days_ok = DaysReadable(days_->text());
  const bool time_ok = TimeReadable(time_->text());
  // An empty field is not wrong yet, only not complete.
  controls::PaintRangeColours(*days_, !days_->text().isEmpty(), days_ok);
  controls::PaintRangeColours(*time_, !time_->text().isEmpty(), time_ok);
  add_->setEnabled(readable_ && folder_.has_value() && days_ok && time_ok);
}

bool ScheduleProp::AddEntry() {
  std::string error;
  const auto entry =
      schedule::ParseEntry(days_->text().trimmed().toStdString(), time_->text().trimmed().toStdString(),
                           preset_->currentText().toStdString(), error);
  if (!readable_ || !folder_ || !entry) {
    return false;
  }
  // The fields are cleared only after the save has worked, so a failed save keeps what was typed.
  if (!SavePlanText(schedule::AddEntryLine(plan_text_, *entry))) {
    return false;
  }
  days_->clear();
  time_->clear();
  days_->setFocus();
  return true;
}

bool ScheduleProp::RemoveSelected() {
  const int row = table_->currentRow();
  if (!readable_ || !folder_ || row < 0) {
    return false;
  }
  // Table rows count from 0, the number passed on counts from 1: for the third row, index 2, it is
  // 3.
  const auto kept = schedule::RemoveEntryLine(plan_text_, schedule::ParsePlan(plan_text_), row + 1);
  return kept && SavePlanText(*kept);
}

// Needs folder_ to be set, which both callers check first. On failure Load does not run, so
// plan_text_ and the table stay as they were and the error message remains visible.
bool ScheduleProp::SavePlanText(const std::string& text) {
  const auto path = *folder_ / schedule::kPlanFileName;
  if (!common::SaveFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) {
    ShowResult(Text(common::SaveFailureText(path.string())));
    return false;
  }
  Load();
  return true;
}

void ScheduleProp::ApplyNow() {
  const std::optional<std::string> line = host_.ApplySchedule();
  // Load comes before ShowResult because it clears the result line; the other way round the
  // outcome would vanish at once.
  Load();
  ShowResult(line ? Text(*line) : tr("Der Plan konnte nicht angewandt werden."));
}

void ScheduleProp::ShowResult(const QString& text) {
  result_->setText(text);
}

}  // namespace tarvo::pages
