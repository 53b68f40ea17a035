/*
 * Builds the assignment window in its constructor and moves values between three places: the
 * widgets of the visible page, table_ and the files. StorePage copies the widgets into table_,
 * ShowPage copies the table back through ApplyRow, and SlotRow decides there which range, value
 * and enabled state a row gets. group_ tells which group the widgets stand for, so a page has to
 * be stored before group_ changes and shown again after the function lists are refilled. changes_
 * keeps what was last loaded or saved, and both Load and done ask MayDiscardChanges before they go
 * on.
 */
#include "setup/qt/setup_main_dlg.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <system_error>

#include "controls/qt/port_log.h"
#include "controls/qt/warning_box.h"
#include "setup/qt/check_conn.h"
#include "setup/qt/data_com.h"
#include "setup/qt/function_dlg.h"
#include "setup/qt/port_settings.h"
#include "setup/setup_rules.h"

namespace tarvo::setup {
namespace {

constexpr auto kIcon = ":/icons/tarvo-setup.svg";

QPushButton* Button(const QString& text, const QString& accessible, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAccessibleName(accessible);
  // A QPushButton in a dialog is auto-default unless told otherwise and would take over Enter as
  // soon as it got the focus. With that switched off, Enter stays with the one button the
  // constructor makes the default.
  button->setAutoDefault(false);
  return button;
}

// The main window, the function reference and the about box exist in German
// only, as they always did; their texts are not offered for translation.
QString German(const char* text) {
  return QString::fromUtf8(text);
}

QString Native(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

// The parameter field only shows the value: nothing can be typed or pasted
// into it, while the spin buttons, the arrow keys and the wheel step it.
class ParameterSpinBox : public QSpinBox {
 public:
  explicit ParameterSpinBox(QWidget* parent) : QSpinBox(parent) { lineEdit()->setReadOnly(true); }

 protected:
  // The spin box handles editing keys itself, around its read-only line
  // edit, so pasting and typing are stopped here.
  void keyPressEvent(QKeyEvent* event) override {
    // Paste, cut and delete go by the platform's own shortcuts, anything else by the text the key
    // yields. "5" or "-" is printable and stops here; Up and Down carry no text and reach
    // QSpinBox, which steps the value.
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
        event->matches(QKeySequence::Delete) || (!event->text().isEmpty() && event->text().at(0).isPrint())) {
      event->accept();
      return;
    }
    QSpinBox::keyPressEvent(event);
  }
};

// A wheel turned over a function list or parameter field the user is not
// working in goes on to the window beneath, instead of changing an
// assignment on the way past.
class WheelOnlyWithFocus : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Wheel) {
      const auto* widget = qobject_cast<QWidget*>(watched);
      if (widget != nullptr && !widget->hasFocus()) {
        event->ignore();  // ignored, it travels on to the parents
        // True keeps the field itself from getting the event; with the base class's false it would
        // step its value before the parents ever saw the wheel.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

// The file dialogs of "Laden" and "Speichern": extension "dat".
QString ChooseFile(QWidget* parent, bool save) {
  QFileDialog dialog(parent, save ? German("Speichern") : German("Laden"));
  dialog.setObjectName(QStringLiteral("assignmentFileDialog"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // A name typed without an extension gets this one: "plan" is returned as "plan.dat".
  dialog.setDefaultSuffix(QStringLiteral("dat"));
  dialog.setNameFilters({German("Dat Datei (*.dat)"), German("Alle Dateien (*)")});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return {};
  }
  return dialog.selectedFiles().constFirst();
}

}  // namespace

QString SetupWindowTitle() {
  return QStringLiteral("TarvoSetup v1.4");
}

COrvelSetupDlg::COrvelSetupDlg(SetupWindowOptions options, QWidget* parent)
    : QDialog(parent),
      options_(std::move(options)),
      tabs_(new QTabBar(this)),
      send_button_(Button(German("&Senden"), German("Senden"), "send", this)),
      port_button_(Button(German("COM P&ort"), German("COM Port"), "comPort", this)),
      test_button_(Button(German("COM &Test"), German("COM Test"), "comTest", this)),
      port_log_button_(Button(German("&Port Log"), German("Port Log"), "portLog", this)),
      load_button_(Button(German("&Laden"), German("Laden"), "load", this)),
      save_button_(Button(German("Spei&chern"), German("Speichern"), "save", this)),
      save_default_button_(
          Button(German("Als Stan&dard speichern"), German("Als Standard speichern"), "saveDefault", this)),
      functions_button_(Button(German("&Funktionen"), German("Funktionen"), "functions", this)),
      default_button_(Button(German("Default"), German("Default"), "default", this)) {
  setObjectName(QStringLiteral("COrvelSetupDlg"));
  setWindowTitle(SetupWindowTitle());
  setWindowIcon(QIcon(QString::fromLatin1(kIcon)));
  setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
  setAccessibleName(German("Funktionszuordnung"));

  // Where the platform has no window menu of its own to append to, the about
  // item lives in a menu bar.
  auto* menu_bar = new QMenuBar(this);
  auto* help_menu = menu_bar->addMenu(German("&Hilfe"));
  QAction* about = help_menu->addAction(German("Inf&o über TarvoSetup..."));
  about->setObjectName(QStringLiteral("about"));

  tabs_->setObjectName(QStringLiteral("groupTabs"));
  tabs_->setAccessibleName(German("Gruppe"));
  // OnTabChanged uses the tab index directly as the group number, so the tabs must stay in the
  // order of the GROUP_ values. QTabBar selects the first tab as it is added, so the signal must
  // not be connected before the rows exist.
  tabs_->addTab(German("LEDs"));
  tabs_->addTab(German("Relais"));
  tabs_->addTab(German("Inputs"));
  tabs_->setExpanding(false);

  // Two columns of six rows: "#1" to "#6" and "#7" to "#12".
  auto* wheel_filter = new WheelOnlyWithFocus(this);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    Row& row = rows_[static_cast<size_t>(slot)];
    const QString number = QStringLiteral("#%1").arg(slot + 1);
    row.label = new QLabel(number, this);
    row.label->setObjectName(QStringLiteral("slotLabel%1").arg(slot + 1));
    row.function = new QComboBox(this);
    row.function->setObjectName(QStringLiteral("function%1").arg(slot + 1));
    row.function->setAccessibleName(German("Funktion %1").arg(number));
    row.label->setBuddy(row.function);
    row.parameter = new ParameterSpinBox(this);
    row.parameter->setObjectName(QStringLiteral("parameter%1").arg(slot + 1));
    row.parameter->setAccessibleName(German("Parameter %1").arg(number));
    row.parameter->setMinimumWidth(row.parameter->fontMetrics().horizontalAdvance(QStringLiteral("-8888")) +
                                   32);
    // The wheel alone never gives them the focus, so it cannot change a row
    // the user did not pick first.
    for (QWidget* field : {static_cast<QWidget*>(row.function), static_cast<QWidget*>(row.parameter)}) {
      field->setFocusPolicy(Qt::StrongFocus);
      field->installEventFilter(wheel_filter);
    }
    const int line = slot % 6;
    const int column = (slot / 6) * 4;
    grid->addWidget(row.label, line, column);
    grid->addWidget(row.function, line, column + 1);
    grid->addWidget(row.parameter, line, column + 2);
    connect(row.function, &QComboBox::currentIndexChanged, this, [this, slot] { UpdateSlotRange(slot); });
  }
  // Every list as wide as the widest function of any group, so switching
  // tabs neither clips a text nor moves the rows.
  {
    // The first row's list serves as the measure: filled with the functions of all groups, asked
    // for its width, then emptied again. Its signals are not blocked, so the handler of slot 0
    // runs meanwhile and needs that row's widgets to exist.
    QComboBox& probe = *rows_[0].function;
    probe.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (int group = 0; group < kGroupCount; ++group) {
      for (const Function& function : setup::FunctionList(group)) {
        probe.addItem(QString::fromUtf8(function.text.data(), static_cast<qsizetype>(function.text.size())));
      }
    }
    const int width = probe.sizeHint().width();
    probe.clear();
    for (Row& row : rows_) {
      row.function->setMinimumWidth(width);
    }
  }
  // Column 3 is the gap; columns 1 and 5 hold the function lists and take the extra width, so
  // labels and parameter fields keep theirs.
  grid->setColumnMinimumWidth(3, 16);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(5, 1);

  auto* frame = new QGroupBox(German("Funktionen"), this);
  frame->setObjectName(QStringLiteral("functionsFrame"));
  auto* frame_layout = new QVBoxLayout(frame);
  frame_layout->addWidget(tabs_);
  frame_layout->addLayout(grid);
  frame_layout->addStretch(1);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {send_button_, port_button_, test_button_, port_log_button_}) {
    buttons->addWidget(button);
  }
  buttons->addSpacing(12);
  for (QPushButton* button :
       {load_button_, save_button_, save_default_button_, functions_button_, default_button_}) {
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  // The window's default button, as Enter always brought up the log.
  port_log_button_->setDefault(true);
  // Reloading "default.dat" by a button was never offered to the user.
  default_button_->setEnabled(false);
  default_button_->hide();
  const std::filesystem::path default_file = DefaultFileInDataFolder();
  save_default_button_->setToolTip(
      default_file.empty() ? German("Kein Datenordner bekannt.")
                           : German("Speichert die Zuordnung als '%1'; sie wird beim nächsten Start geladen, "
                                    "wenn der Startordner keine 'default.dat' enthält.")
                                 .arg(Native(default_file)));

  auto* layout = new QHBoxLayout(this);
  layout->setMenuBar(menu_bar);
  layout->addWidget(frame, 1);
  layout->addLayout(buttons);

  // Keyboard order as the window reads: the group tabs, the rows from "#1"
  // down the left column and on down the right one, then the buttons.
  QWidget* previous = tabs_;
  // setTabOrder links one pair at a time, so previous has to move on with every call or the chain
  // breaks. The hidden default button is left out.
  for (const Row& row : rows_) {
    for (QWidget* next : {static_cast<QWidget*>(row.function), static_cast<QWidget*>(row.parameter)}) {
      setTabOrder(previous, next);
      previous = next;
    }
  }
  for (QPushButton* button : {send_button_, port_button_, test_button_, port_log_button_, load_button_,
                              save_button_, save_default_button_, functions_button_}) {
    setTabOrder(previous, button);
    previous = button;
  }

  connect(tabs_, &QTabBar::currentChanged, this, &COrvelSetupDlg::OnTabChanged);
  connect(send_button_, &QPushButton::clicked, this, &COrvelSetupDlg::Send);
  connect(port_button_, &QPushButton::clicked, this, &COrvelSetupDlg::ShowPortSettings);
  connect(test_button_, &QPushButton::clicked, this, &COrvelSetupDlg::ShowConnectionTest);
  connect(port_log_button_, &QPushButton::clicked, this, &COrvelSetupDlg::ShowPortLog);
  connect(load_button_, &QPushButton::clicked, this, &COrvelSetupDlg::Load);
  connect(save_button_, &QPushButton::clicked, this, &COrvelSetupDlg::Save);
  connect(save_default_button_, &QPushButton::clicked, this, &COrvelSetupDlg::SaveAsDefault);
  connect(functions_button_, &QPushButton::clicked, this, &COrvelSetupDlg::ShowFunctions);
  connect(default_button_, &QPushButton::clicked, this, &COrvelSetupDlg::LoadDefaults);
  connect(about, &QAction::triggered, this, &COrvelSetupDlg::ShowAbout);

  // The order matters: the lists must be filled for group_ before anything calls ShowPage, since
  // that selects entries by index. LoadDefaults shows the page itself when it succeeds; otherwise
  // the starting values are shown here.
  group_ = GROUP_LED;
  table_.SetStartingValues();
  FillFunctionLists();
  if (LoadDefaults() != 0) {
    ShowPage();
  }
  changes_.MarkSaved(table_);
  initialised_ = true;
  EnableSlots();
}

COrvelSetupDlg::~COrvelSetupDlg() = default;

void COrvelSetupDlg::FillFunctionLists() {
  const auto functions = setup::FunctionList(group_);
  for (Row& row : rows_) {
    // clear() and the first addItem() can both change the current index; unblocked, each change
    // would run UpdateSlotRange on a half-filled list. The list ends up on its first entry, not on
    // the table's value, so ShowPage has to follow before any StorePage.
    const QSignalBlocker quiet(row.function);
    row.function->clear();
    for (const Function& function : functions) {
      row.function->addItem(
          QString::fromUtf8(function.text.data(), static_cast<qsizetype>(function.text.size())));
    }
  }
}

void COrvelSetupDlg::StorePage() {
  table_ = TableWithPage();
}

// Works on a copy so that HasUnsavedChanges can compare edits still in the widgets without
// committing them. Only the slots of group_ are overwritten; the other groups come from table_
// unchanged.
AssignmentTable COrvelSetupDlg::TableWithPage() const {
  AssignmentTable table = table_;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const Row& row = rows_[static_cast<size_t>(slot)];
    table.SetSlot(group_, slot, Slot{row.function->currentIndex(), row.parameter->value()});
  }
  return table;
}

void COrvelSetupDlg::ShowPage() {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    Row& row = rows_[static_cast<size_t>(slot)];
    const Slot values = table_.GetSlot(group_, slot);
    {
      // Unblocked, the change would first run ApplyRow with the parameter still showing from the
      // previous page; the call below passes the table's value instead.
      const QSignalBlocker quiet(row.function);
      // An index the list does not have leaves it without a selection.
      row.function->setCurrentIndex(values.function_index < row.function->count() ? values.function_index
                                                                                  : -1);
    }
    ApplyRow(slot, values.parameter);
  }
}

// Starts from the number now in the field, where ShowPage starts from the one in the table.
void COrvelSetupDlg::UpdateSlotRange(int slot) {
  ApplyRow(slot, ParameterField(slot).value());
}

void COrvelSetupDlg::ApplyRow(int slot, int field_value) {
  Row& row = rows_.at(static_cast<size_t>(slot));
  const RowState state = SlotRow(group_, slot, row.function->currentIndex(), field_value);
  // Range before value: QSpinBox clamps setValue to the current range, so the other way round a
  // value of 50 would be cut to 10 if the previous function allowed only 0 to 10.
  row.parameter->setRange(state.low, state.high);
  row.parameter->setValue(state.value);
  row.label->setEnabled(state.enabled);
  row.function->setEnabled(state.enabled);
  row.parameter->setEnabled(state.spin_enabled);
}

void COrvelSetupDlg::EnableSlots() {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    UpdateSlotRange(slot);
  }
}

void COrvelSetupDlg::OnTabChanged(int index) {
  if (index < 0) {
    return;
  }
  // Must run while group_ still names the page being left; after the assignment below, the old
  // rows would be written into the newly chosen group.
  StorePage();
  if (index != group_) {
    group_ = index;
    FillFunctionLists();
  }
  ShowPage();
}

std::filesystem::path COrvelSetupDlg::DefaultFileInDataFolder() const {
  // Without this check an empty folder joined with the file name would give a bare relative name,
  // and the default would be written to whatever directory is current.
  if (options_.data_folder.empty()) {
    return {};
  }
  return options_.data_folder / std::string(kDefaultFileName);
}

int COrvelSetupDlg::LoadDefaults() {
  const auto file = FindDefaultFile(DefaultFileCandidates(options_.working_directory, options_.data_folder));
  // The null pointer takes the place of the WarningBox that LoadFile passes, so a missing or
  // unreadable default file brings up no box.
  if (file.empty() || table_.LoadFile(file.string(), nullptr) != 0) {
    return -1;
  }
  changes_.MarkSaved(table_);
  ShowPage();
  return 0;
}

int COrvelSetupDlg::LoadFile(const QString& path) {
  controls::WarningBox warnings(this);
  if (table_.LoadFile(path.toStdString(), &warnings) != 0) {
    return -1;
  }
  changes_.MarkSaved(table_);
  ShowPage();
  return 0;
}

int COrvelSetupDlg::SaveFile(const QString& path) {
  // The file is written from table_, so the visible edits have to be in it first. If writing fails
  // they stay there, and since MarkSaved is skipped, HasUnsavedChanges still reports them.
  StorePage();
  controls::WarningBox warnings(this);
  if (table_.SaveFile(path.toStdString(), &warnings) != 0) {
    return -1;
  }
  changes_.MarkSaved(table_);
  return 0;
}

int COrvelSetupDlg::SaveAsDefault() {
  const auto file = DefaultFileInDataFolder();
  if (file.empty()) {
    controls::ShowWarningBox(
        this, German("Kein Datenordner für '%1' bekannt!").arg(QString::fromUtf8(kDefaultFileName.data())));
    return -1;
  }
  std::error_code error;
  // The error is left unread: where the folder could not be made, the save below fails and brings
  // the warning box. A folder that already exists is no error.
  std::filesystem::create_directories(file.parent_path(), error);
  return SaveFile(Native(file));
}

void COrvelSetupDlg::Load() {
  // Asked before the file dialog opens. "Verwerfen" resets nothing by itself, so cancelling the
  // file dialog afterwards leaves the edits and their unsaved state as they were.
  if (!MayDiscardChanges()) {
    return;
  }
  const QString path = ChooseFile(this, false);
  if (!path.isEmpty()) {
    LoadFile(path);
  }
}

int COrvelSetupDlg::Save() {
  const QString path = ChooseFile(this, true);
  // A cancelled dialog counts as not saved: MayDiscardChanges then answers false, and the window
  // stays open or the load is dropped.
  return path.isEmpty() ? -1 : SaveFile(path);
}

bool COrvelSetupDlg::HasUnsavedChanges() const {
  return changes_.HasChanges(TableWithPage());
}

bool COrvelSetupDlg::MayDiscardChanges() {
  if (!HasUnsavedChanges()) {
    return true;
  }
  QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                  German("Änderungen speichern?"), QMessageBox::NoButton, this);
  box.setObjectName(QStringLiteral("unsavedChanges"));
  QPushButton* save = box.addButton(German("&Speichern"), QMessageBox::AcceptRole);
  save->setObjectName(QStringLiteral("save"));
  QPushButton* discard = box.addButton(German("&Verwerfen"), QMessageBox::DestructiveRole);
  discard->setObjectName(QStringLiteral("discard"));
  QPushButton* cancel = box.addButton(German("Abbrechen"), QMessageBox::RejectRole);
  cancel->setObjectName(QStringLiteral("cancel"));
  box.setDefaultButton(save);
  // The box's close button and Escape keep everything as it is.
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == save) {
    return Save() == 0;
  }
  return box.clickedButton() == discard;
}

void COrvelSetupDlg::Send() {
  // DataCom gets table_, not the widgets, so the page must be stored first. Until ShowPortLog has
  // run once there is no log window, and a null pointer is passed instead of its feed.
  StorePage();
  DataCom dialog(table_, *options_.store, options_.link_timing, port_log_ ? &port_log_->Feed() : nullptr,
                 this);
  dialog.exec();
}

void COrvelSetupDlg::ShowPortSettings() {
  PortSettings dialog(*options_.store, this);
  dialog.exec();
}

void COrvelSetupDlg::ShowConnectionTest() {
  CheckConn dialog(*options_.store, options_.link_timing, options_.test_timing, this);
  dialog.exec();
}

void COrvelSetupDlg::ShowPortLog() {
  if (port_log_ == nullptr) {
    port_log_ = new controls::PortLog(controls::PortLogKind::kSetup, this);
  }
  port_log_->ShowLog();
}

void COrvelSetupDlg::ShowFunctions() {
  if (function_dlg_ == nullptr) {
    function_dlg_ = new FunctionDlg(this);
  }
  PlaceFunctionWindow();
  function_dlg_->show();
  function_dlg_->raise();
}

void COrvelSetupDlg::PlaceFunctionWindow() {
  // The frame includes title bar and borders, and move() places a window by its frame as well.
  // With the frame at x = 100 and 600 wide, the reference starts at x = 700, level with the top.
  const QRect frame = frameGeometry();
  function_dlg_->move(frame.x() + frame.width(), frame.y());
}

void COrvelSetupDlg::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  if (function_dlg_ != nullptr && initialised_) {
    PlaceFunctionWindow();
  }
}

void COrvelSetupDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // A wider window moves its right edge: the reference stays beside it.
  if (function_dlg_ != nullptr && initialised_) {
    PlaceFunctionWindow();
  }
}

void COrvelSetupDlg::done(int result) {
  // A window never shown has nothing the user could lose.
  if (isVisible() && !MayDiscardChanges()) {
    // Returning without QDialog::done leaves the window visible, and QDialog then ignores the
    // close event that led here. The port log and the reference are closed only after this point,
    // so a cancelled close leaves them up.
    return;
  }
  // Left open, either would keep the program running without its window.
  if (port_log_ != nullptr) {
    port_log_->close();
  }
  if (function_dlg_ != nullptr) {
    function_dlg_->close();
  }
  QDialog::done(result);
}

void COrvelSetupDlg::ShowAbout() {
  controls::CAboutDlg about(About(), this);
  about.exec();
}

controls::AboutText COrvelSetupDlg::About() {
  return {German("Info über TarvoSetup"), QString::fromLatin1(kIcon), German("Programmsymbol"),
          German("TarvoSetup Version 1.4"), QString()};
}

}  // namespace tarvo::setup
