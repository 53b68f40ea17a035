/*
 * Builds the main window and carries the user's actions between the tree view, the window model,
 * the database folder and the encoder link. Selections and data buttons go to model_; the
 * operations it starts come back through RunLinkJob, which runs them behind the notice and turns
 * their outcome into the status line. Edits of the folder made here first leave the shown node and
 * then call Rebuild, while changes from outside arrive at FollowDatabase, which keeps unsaved
 * values. During an operation the records belong to its worker, so reading, sending, closing,
 * opening a folder and following changes ask runner_.Busy() first.
 */
#include "config/shell/qt/config_main_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QThread>
#include <QTime>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <string_view>

#include "common/text.h"
#include "config/compare/qt/compare_dlg.h"
#include "config/database/database_edits.h"
#include "config/database/preset_ranges.h"
#include "config/fleet/schedule_apply.h"
#include "config/link/qt/link_message_text.h"
#include "config/measure/qt/modulation_dlg.h"
#include "config/overview/qt/overview_dlg.h"
#include "config/pages/qt/property_sheet.h"
#include "config/shell/connection_form.h"
#include "config/shell/qt/encoder_prop_dlg.h"
#include "config/shell/qt/location_tree_view.h"
#include "controls/qt/port_log.h"
#include "controls/qt/spoken_label.h"
#include "controls/qt/warning_box.h"

namespace tarvo::shell {
namespace {

// The two names decide where the settings are stored; with another pair the saved geometry,
// splitter and folder would no longer be found.
QSettings Settings() {
  return QSettings(QStringLiteral("Velmar"), QStringLiteral("TarvoConfig"));
}

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// A folder's name (or a path) as every window and output shows it.
QString Name(const std::string& bytes) {
  return QString::fromStdString(common::ShownName(bytes));
}

// The source text is the key in the translation context "DatabaseEdits". Each arg() call fills the
// lowest-numbered place still open, so the arguments must come in the order of the numbers.
QString Translated(const database::EditMessage& message) {
  QString text = QCoreApplication::translate("DatabaseEdits", message.source);
  for (const std::string& argument : message.arguments) {
    text = text.arg(Name(argument));
  }
  return text;
}

QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// The box of an operation's warning, asked for from its worker: shown on
// the UI thread in the window's language, unless the user has cancelled the
// operation meanwhile (the cancel and a time-out may arrive together; the
// status line then says it was cancelled, and no box follows).
class OperationBox : public MessageSink {
 public:
  OperationBox(QWidget& window, StatusNoticeDlg& notice) : window_(&window), notice_(notice) {}
  void ShowWarning(std::string_view text) override {
    const QString message = link::TranslatedMessage(text);
    const auto show = [this, &message] {
      // Asked on the UI thread right before the box, so a cancel that arrives while the call is
      // still queued suppresses it too.
      if (!notice_.CancelPending()) {
        controls::ShowWarningBox(window_.data(), message);
      }
    };
    // A blocking queued call from the UI thread to itself would wait forever, so there the box is
    // shown directly.
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
      show();
    } else {
      // The worker waits until the box is closed. That also keeps `message`, which the lambda
      // holds by reference, alive while it is used.
      QMetaObject::invokeMethod(QCoreApplication::instance(), show, Qt::BlockingQueuedConnection);
    }
  }

 private:
  // Becomes null when the window is destroyed, so the box then gets no parent instead of a
  // dangling one.
  QPointer<QWidget> window_;
  StatusNoticeDlg& notice_;
};

}  // namespace

// Result 0 returns a finished sentence from the first switch. Otherwise the second switch names
// the operation and the end adds how it went: sending preset 6 to Hochberg/Enc1, cancelled after
// 12 of 40 values at 14:05:00, gives "Senden von Preset 6 an Hochberg/Enc1 abgebrochen: 12 von 40
// Werten geschrieben (14:05:00)".
QString OperationStatusLine(NoticeText text, const OperationSubject& subject, const RunOutcome& outcome,
                            const QString& message, const QTime& time) {
  const QString at = time.toString(QStringLiteral("HH:mm:ss"));
  const QString& encoder = subject.encoder;
  const QString preset = QString::number(subject.preset);
  // Asked before `cancelled`: an operation that succeeded although a cancel came in late is
  // reported as done.
  if (outcome.result == 0) {
    switch (text) {
      case NoticeText::kReadingPreset:
        // The three-argument arg() fills the places in one pass, so a percent sign and digit
        // inside an encoder's name are left as they are.
        return ConfigMainDlg::tr("Preset %1 von %2 gelesen (%3)").arg(preset, encoder, at);
      case NoticeText::kWritingPreset:
        return ConfigMainDlg::tr("Preset %1 an %2 gesendet (%3)").arg(preset, encoder, at);
      case NoticeText::kReadingDevice:
        return ConfigMainDlg::tr("Einstellungen von %1 gelesen (%2)").arg(encoder, at);
      case NoticeText::kWritingDevice:
        return ConfigMainDlg::tr("Einstellungen an %1 gesendet (%2)").arg(encoder, at);
      case NoticeText::kReadingClock:
        return ConfigMainDlg::tr("Uhr von %1 gelesen (%2)").arg(encoder, at);
      case NoticeText::kWritingClock:
        return ConfigMainDlg::tr("Uhr von %1 gestellt (%2)").arg(encoder, at);
    }
  }
  QString what;
  switch (text) {
    case NoticeText::kReadingPreset:
      what = ConfigMainDlg::tr("Lesen von Preset %1 von %2").arg(preset, encoder);
      break;
    case NoticeText::kWritingPreset:
      what = ConfigMainDlg::tr("Senden von Preset %1 an %2").arg(preset, encoder);
      break;
    case NoticeText::kReadingDevice:
      what = ConfigMainDlg::tr("Lesen der Einstellungen von %1").arg(encoder);
      break;
    case NoticeText::kWritingDevice:
      what = ConfigMainDlg::tr("Senden der Einstellungen an %1").arg(encoder);
      break;
    case NoticeText::kReadingClock:
      what = ConfigMainDlg::tr("Lesen der Uhr von %1").arg(encoder);
      break;
    case NoticeText::kWritingClock:
      what = ConfigMainDlg::tr("Stellen der Uhr von %1").arg(encoder);
      break;
  }
  const bool writes = text == NoticeText::kWritingPreset || text == NoticeText::kWritingDevice ||
                      text == NoticeText::kWritingClock;
  if (outcome.cancelled) {
    // The counts are given for writes, where the encoder may now hold part of the new values. A
    // write stopped before its total was known gets the short form, as a read does.
    if (writes && outcome.total > 0) {
      return ConfigMainDlg::tr("%1 abgebrochen: %2 von %3 Werten geschrieben (%4)")
          .arg(what, QString::number(outcome.completed), QString::number(outcome.total), at);
    }
    return ConfigMainDlg::tr("%1 abgebrochen (%2)").arg(what, at);
  }
  if (message.isEmpty()) {
    return ConfigMainDlg::tr("%1 fehlgeschlagen (%2)").arg(what, at);
  }
  return ConfigMainDlg::tr("%1 fehlgeschlagen: %2 (%3)").arg(what, message, at);
}

// A number above 0 names a preset; anything else means the encoder's own settings.
QString OutsideReloadLine(const OperationSubject& subject) {
  if (subject.preset > 0) {
    return ConfigMainDlg::tr("Preset %1 von %2 wurde außerhalb geändert und neu geladen")
        .arg(QString::number(subject.preset), subject.encoder);
  }
  return ConfigMainDlg::tr("Einstellungen von %1 wurden außerhalb geändert und neu geladen")
      .arg(subject.encoder);
}

QString OutsideDeletedLine(const OperationSubject& subject) {
  if (subject.preset > 0) {
    return ConfigMainDlg::tr(
               "Die Datei von Preset %1 von %2 wurde außerhalb gelöscht; die Werte bleiben gezeigt")
        .arg(QString::number(subject.preset), subject.encoder);
  }
  return ConfigMainDlg::tr(
             "Die Datei der Einstellungen von %1 wurde außerhalb gelöscht; die Werte bleiben gezeigt")
      .arg(subject.encoder);
}

QString MainWindowTitle() {
  return QStringLiteral("Tarvo Config V%1")
      .arg(Text(VersionText(TARVO_VERSION_MAJOR, TARVO_VERSION_MINOR, TARVO_VERSION_PATCH)));
}

// The callbacks handed to keeping_ and follower_ use tree_ and model_, which do not exist until
// BuildDatabase has run near the end of the constructor. Nothing before that point may trigger
// them.
ConfigMainDlg::ConfigMainDlg(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent),
      options_(std::move(options)),
      warnings_(std::make_unique<controls::WarningBox>(this)),
      operations_(records_, *this, options_.timings.value_or(link::LinkTimings{})),
      keeping_(
          operations_, records_, HistoryStore(), [this] { return HistorySubject(); },
          [this](const std::string& reason) { ReportHistoryProblem(reason); }),
      runner_(this),
      follower_(new DatabaseFollower(
          [this](const database::FolderChanges& changes) { return FollowDatabase(changes); }, this)),
      view_(new LocationTreeView(this)),
      sheet_(new pages::MyPropertySheet(records_, *this, this)),
      splitter_(new QSplitter(Qt::Horizontal, this)),
      port_log_button_(Button(tr("&PortLog"), "portLog", this)),
      connect_button_(Button(tr("Connect"), "connect", this)),
      save_button_(Button(tr("Spei&chern"), "save", this)),
      read_button_(Button(tr("&Auslesen"), "read", this)),
      send_button_(Button(tr("S&enden"), "send", this)),
      dynamic_button_(Button(tr("D&yn. Daten..."), "dynamicData", this)),
      operation_label_(new QLabel(this)),
      folder_label_(new QLabel(this)) {
  setObjectName(QStringLiteral("ConfigMainDlg"));
  setWindowTitle(MainWindowTitle());
  setWindowIcon(QIcon(QStringLiteral(":/icons/tarvo-config.svg")));

  // The button column: the connection group and the data group.
  auto* connection = new QGroupBox(tr("Verbindung"), this);
  auto* connection_layout = new QVBoxLayout(connection);
  connection_layout->addWidget(port_log_button_);
  connection_layout->addWidget(connect_button_);
  connect_button_->setEnabled(false);
  connect_button_->hide();
  auto* data_group = new QGroupBox(tr("Daten"), this);
  auto* data_layout = new QVBoxLayout(data_group);
  for (QPushButton* button : {save_button_, read_button_, send_button_, dynamic_button_}) {
    data_layout->addWidget(button);
  }
  // Hidden but still wired to SaveNode; leaving, sending or comparing a node and closing the
  // window save it without this button.
  save_button_->hide();
  // ShowServiceButtons brings it back when the database has the service marker.
  dynamic_button_->hide();
  auto* column = new QWidget(this);
  auto* column_layout = new QVBoxLayout(column);
  column_layout->setContentsMargins(0, 0, 0, 0);
  column_layout->addWidget(connection);
  column_layout->addWidget(data_group);
  column_layout->addStretch(1);

  splitter_->setObjectName(QStringLiteral("splitter"));
  splitter_->addWidget(view_);
  splitter_->addWidget(sheet_);
  // Extra width is shared one part to the tree and two parts to the pages.
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 2);
  splitter_->setChildrenCollapsible(false);
  view_->setMinimumWidth(220);
  auto* central = new QWidget(this);
  auto* layout = new QHBoxLayout(central);
  layout->addWidget(splitter_, 1);
  layout->addWidget(column);
  setCentralWidget(central);

  auto* file_menu = menuBar()->addMenu(tr("&Datei"));
  QAction* open_folder = file_menu->addAction(tr("Ordner ö&ffnen..."));
  open_folder->setObjectName(QStringLiteral("openFolder"));
  file_menu->addSeparator();
  QAction* quit = file_menu->addAction(tr("&Beenden"));
  quit->setObjectName(QStringLiteral("quit"));
  // Not QKeySequence::Quit: some platforms' schemes leave it empty.
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // Every letter of "Ansicht" is some page's mnemonic already: F10 and the
  // arrows reach it, Ctrl+U its one item.
  auto* view_menu = menuBar()->addMenu(tr("Ansicht"));
  QAction* overview = view_menu->addAction(tr("Ü&bersicht..."));
  overview->setObjectName(QStringLiteral("overview"));
  overview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  connect(overview, &QAction::triggered, this, [this] { ShowOverview(); });
  auto* help_menu = menuBar()->addMenu(tr("&Hilfe"));
  QAction* about = help_menu->addAction(tr("Inf&o über TarvoConfig..."));
  about->setObjectName(QStringLiteral("about"));
  folder_label_->setObjectName(QStringLiteral("folder"));
  operation_label_->setObjectName(QStringLiteral("lastOperation"));
  operation_label_->setAccessibleName(tr("Letzter Vorgang"));
  operation_label_->setAccessibleDescription(tr("Letzter Vorgang"));
  operation_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  statusBar()->addWidget(operation_label_, 1);
  statusBar()->addPermanentWidget(folder_label_);

  connect(port_log_button_, &QPushButton::clicked, this, &ConfigMainDlg::ShowPortLog);
  connect(save_button_, &QPushButton::clicked, this, [this] { SaveNode(); });
  connect(read_button_, &QPushButton::clicked, this, &ConfigMainDlg::ReadNode);
  connect(send_button_, &QPushButton::clicked, this, &ConfigMainDlg::SendNode);
  connect(dynamic_button_, &QPushButton::clicked, this, &ConfigMainDlg::ShowMeasurement);
  connect(view_, &LocationTreeView::CurrentNodeChanged, this, &ConfigMainDlg::OnCurrentNodeChanged);
  connect(view_, &QWidget::customContextMenuRequested, this, &ConfigMainDlg::OnContextMenu);
  connect(open_folder, &QAction::triggered, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Ordner öffnen"), QString::fromStdString(options_.folder.string()));
    if (!folder.isEmpty()) {
      OpenFolder(folder.toStdString());
    }
  });
  // Goes through closeEvent, so quitting from the menu saves the shown node just as closing the
  // window does.
  connect(quit, &QAction::triggered, this, &QWidget::close);
  connect(about, &QAction::triggered, this, &ConfigMainDlg::ShowAbout);

  setTabOrder(view_, sheet_);
  BuildDatabase();
  if (options_.remember_settings) {
    // On a first start the stored values are empty, and both restore calls then leave the layout
    // as it is.
    QSettings settings = Settings();
    restoreGeometry(settings.value(QStringLiteral("MainWindow/geometry")).toByteArray());
    splitter_->restoreState(settings.value(QStringLiteral("MainWindow/splitter")).toByteArray());
  }
  // A split that leaves the tree below its minimum of 220 is replaced. The splitter treats 260 and
  // 620 as proportions when its real width differs from their sum.
  if (splitter_->sizes().value(0) < view_->minimumWidth()) {
    splitter_->setSizes({260, 620});
  }
}

ConfigMainDlg::~ConfigMainDlg() = default;

// The tree refers to the database and the model to both, so the three are replaced together and in
// this order; the old tree and model must not be used in between. The caller has to save the shown
// node first, because nothing here does.
void ConfigMainDlg::BuildDatabase() {
  database_ = std::make_unique<database::LocationDatabase>(options_.folder);
  tree_ = std::make_unique<database::LocationTree>(*database_);
  model_ = std::make_unique<MainWindowModel>(*database_, *tree_, records_, *sheet_, *this);
  model_->SetChangedFileQuestion(&changed_file_box_);
  model_->Start();
  // A node without an encoder answers false, and the test for it comes before the reference is
  // used. The lambda reads the members on each call, so it works on the current database.
  view_->SetRangeCheck([this](database::NodeId node) {
    const auto encoder = tree_->EncoderOf(node);
    return encoder &&
           database::PresetFileOutsideRanges(*database_, *encoder, tree_->Node(node).preset_number);
  });
  view_->Fill(*tree_);
  follower_->Start(*database_);
  std::error_code error;
  // If the absolute path cannot be worked out, the folder is shown as it was given. Normalising
  // drops detours: "/data/./old/../db" is shown as "/data/db".
  const auto shown = std::filesystem::absolute(options_.folder, error);
  ShowServiceButtons();
  folder_label_->setText(tr("Datenbank: %1")
                             .arg(QDir::toNativeSeparators(QString::fromStdString(
                                 (error ? options_.folder : shown).lexically_normal().string()))));
  // An empty tree gives a newcomer nothing to click: say where to begin.
  ShowStatus(tree_->TopLevel().empty()
                 ? tr("Die Datenbank ist leer: Rechtsklick in den Baum und „Neuer Standort...“ wählen, "
                      "oder eine andere mit „Datei → Ordner öffnen...“ öffnen.")
                 : QString());
}

bool ConfigMainDlg::OpenFolder(const std::filesystem::path& folder) {
  // The node is saved while the old database is still in place. A refused save leaves that
  // database open and answers false.
  if (runner_.Busy() || !LeaveSelectedNode()) {
    return false;
  }
  options_.folder = folder;
  if (overview_ != nullptr) {
    // It lists the old database's encoders.
    overview_->close();
    overview_->deleteLater();
    // Cleared at once, although the dialog is destroyed later by the event loop: the next
    // ShowOverview then builds a new one for the new folder.
    overview_ = nullptr;
  }
  BuildDatabase();
  if (options_.remember_settings) {
    Settings().setValue(QStringLiteral("Database/folder"), QString::fromStdString(folder.string()));
  }
  return true;
}

void ConfigMainDlg::closeEvent(QCloseEvent* event) {
  // The node shown is saved as if it were left, so quitting never drops its
  // edits; a page that refuses its input, or a file
  // that cannot be written, keeps the window open with its message.
  if (runner_.Busy() || !LeaveSelectedNode()) {
    event->ignore();
    return;
  }
  if (options_.remember_settings) {
    QSettings settings = Settings();
    settings.setValue(QStringLiteral("MainWindow/geometry"), saveGeometry());
    settings.setValue(QStringLiteral("MainWindow/splitter"), splitter_->saveState());
    std::error_code error;
    // Stored as an absolute path, so that a later start from another working directory finds the
    // same folder.
    const auto folder = std::filesystem::absolute(options_.folder, error);
    settings.setValue(QStringLiteral("Database/folder"),
                      QString::fromStdString((error ? options_.folder : folder).string()));
  }
  if (port_log_ != nullptr) {
    port_log_->close();
  }
  event->accept();
}

void ConfigMainDlg::keyPressEvent(QKeyEvent* event) {
  // A push button outside a dialog leaves Enter to its window: Enter on a
  // focused button presses it. Nothing else here ends the program; Enter and
  // Escape in a field belong to its page.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Enter on the number pad carries the keypad modifier, which is masked out here. Ctrl+Enter or
  // Shift+Enter still go to the base class.
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        button != nullptr && button->window() == this && button->isEnabled()) {
      event->accept();
      button->click();
      return;
    }
  }
  QMainWindow::keyPressEvent(event);
}

// The model calls this when the loaded node changes, with false for a location. Hidden buttons are
// switched along, so one that is shown later already has the right state.
void ConfigMainDlg::EnableDataButtons(bool enabled) {
  for (QPushButton* button : {save_button_, read_button_, send_button_, dynamic_button_}) {
    button->setEnabled(enabled);
  }
}

void ConfigMainDlg::Warn(const QString& text) {
  warnings_->ShowWarning(text.toStdString());
}

QString ConfigMainDlg::StatusText() const {
  return operation_label_->text();
}

void ConfigMainDlg::ShowStatus(const QString& text) {
  controls::SetSpokenText(*operation_label_, text);
}

// To be called after a save that answered false. The reason comes from the errno the model kept at
// that moment, since calls made in between may have changed errno itself.
void ConfigMainDlg::ReportSaveFailure() {
  const QString reason = QString::fromLocal8Bit(std::strerror(model_->LastSaveErrno()));
  switch (model_->LastSaveFailure()) {
    case SaveFailure::kDeviceFile:
      Warn(tr("Geräteeinstellungen können nicht gespeichert werden: %1").arg(reason));
      break;
    case SaveFailure::kPresetFile:
      Warn(tr("Preset kann nicht gespeichert werden: %1").arg(reason));
      break;
    case SaveFailure::kFolderGone:
      ForgetGoneEncoder();
      break;
    case SaveFailure::kNone:
    case SaveFailure::kPageRefused:
    case SaveFailure::kChangedOnDisk:
      break;  // the page, or the user's own answer, has said it
  }
}

void ConfigMainDlg::ForgetGoneEncoder() {
  const std::optional<database::EncoderRef> gone = model_->GoneEncoder();
  if (!gone || forgetting_gone_encoder_) {
    return;
  }
  // The tree is not rebuilt inside the view's own selection signal; until
  // it is, further clicks must not say it again.
  forgetting_gone_encoder_ = true;
  // The encoder is copied into the lambda because the call runs after this method has returned.
  // With the window as its context, the call is dropped if the window is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this, encoder = *gone] {
        Warn(tr("%1 ist nicht mehr in der Datenbank.").arg(Text(encoder.location + "/" + encoder.encoder)));
        Rebuild(encoder.location);
        // Cleared last, so that FollowDatabase and further calls of this method hold back until
        // the new tree is in place.
        forgetting_gone_encoder_ = false;
      },
      Qt::QueuedConnection);
}

bool ConfigMainDlg::SaveNode() {
  const bool saved = model_->SaveNode();
  // The marks come from a check of the preset files, which the save may just have rewritten. They
  // are dropped after a refused save as well, since that may have reloaded the node.
  view_->ForgetRangeMarks();
  if (!saved) {
    ReportSaveFailure();
  }
  return saved;
}

// The gate in front of whatever moves away from the shown node. On false the caller must stop: the
// records may hold values that are not in the file, and the next load would overwrite them.
bool ConfigMainDlg::LeaveSelectedNode() {
  if (model_->OnSelectionChanging()) {
    return true;
  }
  ReportSaveFailure();
  return false;
}

void ConfigMainDlg::OnCurrentNodeChanged(database::NodeId current, database::NodeId previous) {
  if (!LeaveSelectedNode()) {
    // If putting the selection back raised CurrentNodeChanged again, this method would run a
    // second time and repeat the refused save.
    view_->SelectQuietly(previous);
    return;
  }
  // Leaving saved the node's files.
  view_->ForgetRangeMarks();
  model_->OnSelectionChanged(current);
  ShowServiceButtons();
  // The watch moves with the selection; for a location the folder is empty.
  follower_->WatchEncoderFiles(EncoderFolder());
}

// Takes up changes made outside the window. False means they were not dealt with at all, true that
// tree, pages and watch agree with the folder again or that the window's own edits were kept on
// purpose.
bool ConfigMainDlg::FollowDatabase(const database::FolderChanges& changes) {
  // The records belong to a running operation's worker, and a box's own
  // event loop may be inside a save of the shown node.
  if (runner_.Busy() || forgetting_gone_encoder_ || QApplication::activeModalWidget() != nullptr) {
    return false;
  }
  // A changed connection file goes the way of a changed folder, because the tree is built anew
  // there and its labels with it.
  const bool relabel = std::any_of(changes.changed_files.begin(), changes.changed_files.end(),
                                   [](const database::ChangedEncoderFile& file) {
                                     return file.file_name == database::kConnectionFileName;
                                   });
  if (changes.FoldersChanged() || relabel) {
    FollowFolders(changes);
  }
  // Looked up after FollowFolders, which may have renamed the shown encoder or moved the selection
  // elsewhere.
  const std::optional<database::EncoderRef> shown = tree_->EncoderOf(model_->selected());
  if (shown && changes.FilesChangedOf(*shown)) {
    switch (model_->OnFilesChangedOutside()) {
      case OutsideChange::kReloaded:
        ShowStatus(OutsideReloadLine(SubjectOf(model_->selected())));
        break;
      case OutsideChange::kFileGone:
        ShowStatus(OutsideDeletedLine(SubjectOf(model_->selected())));
        break;
      case OutsideChange::kFolderGone:
        ForgetGoneEncoder();
        break;
      case OutsideChange::kNone:
      case OutsideChange::kKeptValues:
        break;  // the window's own edits are kept: leaving or sending asks
    }
  }
  if (!changes.changed_files.empty()) {
    view_->ForgetRangeMarks();
  }
  if (overview_ != nullptr && changes.FoldersChanged()) {
    overview_->FollowDatabase(changes);
  }
  // Set again even if the selection stayed, because a renamed encoder has a new folder path.
  follower_->WatchEncoderFiles(EncoderFolder());
  return true;
}

// Remembers the selection and the unfolded nodes as paths, since node ids and view indexes belong
// to the old tree. FollowPath carries each path through the changes: if the unfolded location
// Hochberg was renamed to Hochberg2, the path becomes Hochberg2 and that node is unfolded after
// Fill.
void ConfigMainDlg::FollowFolders(const database::FolderChanges& changes) {
  const std::optional<database::NodePath> shown = database::PathOfNode(*tree_, model_->selected());
  const std::optional<database::NodePath> followed =
      shown ? database::FollowPath(*shown, changes) : std::nullopt;
  std::vector<database::NodePath> unfolded;
  const auto note_unfolded = [&](database::NodeId node) {
    if (view_->isExpanded(view_->Index(node))) {
      // A folder that was removed has no path in the new tree and is left out.
      if (std::optional<database::NodePath> path =
              database::FollowPath(*database::PathOfNode(*tree_, node), changes)) {
        unfolded.push_back(std::move(*path));
      }
    }
  };
  for (const database::NodeId location : tree_->TopLevel()) {
    note_unfolded(location);
    for (const database::NodeId encoder : tree_->Node(location).children) {
      note_unfolded(encoder);
    }
  }
  const database::NodeId selected = model_->RebuildTree(followed);
  view_->Fill(*tree_);
  for (const database::NodePath& path : unfolded) {
    view_->setExpanded(view_->Index(database::FindNode(*tree_, path)), true);
  }
  if (selected != database::kNoNode) {
    // RebuildTree has already made this node the selected one, so just the view has to catch up.
    // The way through OnCurrentNodeChanged would begin with a save, which may ask the user
    // something.
    view_->SelectQuietly(selected);
    return;
  }
  // Nothing was selected before the change, so there is no loss to report.
  if (!shown) {
    return;
  }
  // The shown folder went: said once, then its location, if that is still
  // there, is shown instead.
  Warn(tr("%1 ist nicht mehr in der Datenbank.")
           .arg(Name(shown->encoder.empty() ? shown->location : shown->location + "/" + shown->encoder)));
  const database::NodeId parent = database::FindNode(*tree_, database::NodePath{shown->location, {}, 0});
  if (parent != database::kNoNode) {
    // The model has nothing selected at this point, so the save at the start of the selection
    // change finds nothing to write, and the lost encoder's values go nowhere.
    view_->SelectNode(parent);
  } else {
    model_->OnSelectionChanged(database::kNoNode);
  }
}

void ConfigMainDlg::ShowServiceButtons() {
  // Service staff (setup.txt beside LocationData) get the live measurement.
  dynamic_button_->setVisible(database_->ServiceMarkerPresent());
}

void ConfigMainDlg::ShowMeasurement() {
  link::ConnectionSettings connection;
  // A location has no encoder to measure.
  if (runner_.Busy() || model_->ConnectionOfSelectedNode(connection) < 0 ||
      !tree_->EncoderOf(model_->selected())) {
    return;
  }
  // Null until the port log has been opened once; the dialog then runs without a log.
  FrameLog* frame_log = port_log_ != nullptr ? &port_log_->Feed() : nullptr;
  link::TranslatingSink warnings(*warnings_);
  measure::CModulationDlg dialog(connection, NextLineProfile(), warnings, frame_log, this);
  if (options_.timings) {
    dialog.SetLinkTimings(*options_.timings);
  }
  // Returns when the dialog is closed, so `warnings` on the stack outlives its use.
  dialog.exec();
}

// A location gives an empty encoder name, and an id outside the tree leaves the whole subject at
// its defaults.
OperationSubject ConfigMainDlg::SubjectOf(database::NodeId node) const {
  OperationSubject subject;
  if (const std::optional<database::EncoderRef> encoder = tree_->EncoderOf(node)) {
    subject.encoder = Name(encoder->location + "/" + encoder->encoder);
  }
  if (tree_->IsNode(node)) {
    subject.preset = tree_->Node(node).preset_number;
  }
  return subject;
}

// The way back for operations_: the model or a clock call starts an operation, which hands its job
// to this method. The first warning goes from the job through OperationWarnings to the box on the
// UI thread and is repeated in the status line afterwards; later warnings are dropped.
int ConfigMainDlg::RunLinkJob(NoticeText text, const LinkJob& job) {
  FrameLog* frame_log = port_log_ != nullptr ? &port_log_->Feed() : nullptr;
  OperationBox box(*this, runner_.Notice());
  // Taken before the run, so that the status line names the node the operation was started for.
  const OperationSubject subject = SubjectOf(model_->selected());
  runner_.Notice().SetSubject(subject.encoder);
  std::string first;  // written by the worker, read after it has ended
  // The lambda may hold the locals by reference because Run comes back after the job has ended.
  const int result = runner_.Run(text, [&](ProgressNotice& notice) {
    OperationWarnings warnings(box, notice.CancelToken());
    const int answer = job(warnings, frame_log, notice);
    first = warnings.First();
    return answer;
  });
  ShowStatus(OperationStatusLine(text, subject, runner_.LastOutcome(),
                                 link::TranslatedMessage(common::ShownName(first)), QTime::currentTime()));
  view_->ForgetRangeMarks();
  return result;
}

void ConfigMainDlg::ReadNode() {
  if (!runner_.Busy()) {
    // Goes through keeping_, which wraps operations_ and knows the history store. The result is
    // not looked at, since RunLinkJob has already put the outcome on the status line.
    model_->ReadNode(keeping_);
  }
}

void ConfigMainDlg::SendNode() {
  if (runner_.Busy()) {
    return;
  }
  // -1 has several causes. A failed link is already on the status line, and a refused validation
  // or confirmation leaves kNone, so a box is due for a failed save alone.
  if (model_->SendNode(keeping_) < 0 && model_->LastSaveFailure() != SaveFailure::kNone) {
    ReportSaveFailure();
  }
}

void ConfigMainDlg::SetClock(const device::ClockValues& clock) {
  link::ConnectionSettings connection;
  if (runner_.Busy() || model_->ConnectionOfSelectedNode(connection) < 0) {
    return;
  }
  // The clock calls are not part of the interface that keeping_ wraps, so the contact with the
  // encoder is noted here by hand, and after a success only.
  if (operations_.WriteClock(connection, clock) == 0) {
    keeping_.NoteContact();
  }
}

// Leaves `clock` as it was when nothing is selected, when another operation is running or when the
// read fails.
void ConfigMainDlg::GetClock(device::ClockValues& clock) {
  link::ConnectionSettings connection;
  if (runner_.Busy() || model_->ConnectionOfSelectedNode(connection) < 0) {
    return;
  }
  if (operations_.ReadClock(connection, clock) == 0) {
    keeping_.NoteContact();
  }
}

std::optional<std::filesystem::path> ConfigMainDlg::EncoderFolder() const {
  const std::optional<database::EncoderRef> encoder = tree_->EncoderOf(model_->selected());
  return encoder ? database_->EncoderFolder(*encoder) : std::nullopt;
}

// Answers the text for the user, or nothing when no encoder is selected, an operation is running
// or the schedule could not be applied. In the last case RunLinkJob has already reported the
// failure.
std::optional<std::string> ConfigMainDlg::ApplySchedule() {
  const std::optional<database::EncoderRef> encoder = tree_->EncoderOf(model_->selected());
  link::ConnectionSettings connection;
  if (!encoder || runner_.Busy() || model_->ConnectionOfSelectedNode(connection) < 0) {
    return std::nullopt;
  }
  const link::LinkTimings timings = options_.timings.value_or(link::LinkTimings{});
  // Filled inside the job and read after RunLinkJob has returned, so it needs no lock.
  fleet::ScheduleApplied applied;
  // Behind the notice like every operation; the switch is one element.
  const int result = RunLinkJob(
      NoticeText::kWritingDevice, [&](MessageSink& messages, FrameLog* frame_log, ProgressNotice&) {
        // Each call builds a new link and reads the line settings at that moment, as the other
        // operations do.
        const fleet::LinkFactory links = [&](MessageSink& sink) {
          return std::make_unique<link::DeviceLink>(connection, NextLineProfile(), timings, sink, frame_log);
        };
        return fleet::ApplySchedule(*database_, *encoder, schedule::NowMinute(), schedule::LocalZoneOffset,
                                    false, links, messages, applied)
                       .Ok()
                   ? 0
                   : -1;
      });
  if (result != 0) {
    return std::nullopt;
  }
  // The job also answers 0 when nothing was due, and then no contact with the encoder is noted.
  if (applied.action != schedule::ApplyAction::kNothingDue) {
    keeping_.NoteContact();
  }
  return fleet::ScheduleAppliedText(applied);
}

// The log is created on first use and kept from then on. An operation that is already running
// stays without it, because RunLinkJob fetches the log at its start.
void ConfigMainDlg::ShowPortLog() {
  if (port_log_ == nullptr) {
    port_log_ = new controls::PortLog(controls::PortLogKind::kConfig, this);
  }
  port_log_->ShowLog();
}

void ConfigMainDlg::ShowAbout() {
  controls::CAboutDlg about(About(), this);
  about.exec();
}

void ConfigMainDlg::ShowProperties() {
  const database::NodeId node = model_->selected();
  EncoderPropRunner dialog(this);
  if (model_->RunPropertiesCommand(dialog)) {
    view_->Relabelled(node);
  }
}

// A folder given in the options goes before the default root. With neither there is no store, and
// the callers get an empty value.
std::optional<history::HistoryStore> ConfigMainDlg::HistoryStore() const {
  if (options_.history_folder) {
    return history::HistoryStore(*options_.history_folder);
  }
  if (const auto root = history::HistoryStore::DefaultRoot()) {
    return history::HistoryStore(*root);
  }
  return std::nullopt;
}

// Worked out from the selection at the moment of the call. The number 0 stands for the encoder's
// settings, a higher one for that preset.
std::optional<history::KeepingOperations::Subject> ConfigMainDlg::HistorySubject() const {
  const database::NodeId node = model_->selected();
  const std::optional<database::EncoderRef> encoder = tree_->EncoderOf(node);
  if (!encoder) {
    return std::nullopt;
  }
  const bool preset = tree_->KindOf(node) == database::NodeKind::kPreset;
  return history::KeepingOperations::Subject{*encoder, preset ? tree_->Node(node).preset_number : 0};
}

// Appends to the line instead of replacing it, so the operation's own result stays readable in
// front of the reason. It has to run after RunLinkJob, whose ShowStatus would overwrite it.
void ConfigMainDlg::ReportHistoryProblem(const std::string& reason) {
  // The store words its reasons in German, after the other core messages.
  ShowStatus(operation_label_->text() + QStringLiteral(" – ") + Text(reason));
}

// One overview is kept and shown again on later calls. Its options are copied when it is made,
// which is why OpenFolder throws it away.
overview::OverviewDlg& ConfigMainDlg::ShowOverview() {
  if (overview_ == nullptr) {
    overview::OverviewOptions options;
    options.database_folder = options_.folder;
    options.timings = options_.timings;
    options.remember_settings = options_.remember_settings;
    if (options_.history_folder) {
      options.history_folder = options_.history_folder;
    } else {
      options.history_folder = history::HistoryStore::DefaultRoot();
    }
    overview_ = new overview::OverviewDlg(options, this);
    // Folder names travel as bytes, so a name that is not valid UTF-8 still equals the folder in
    // the tree.
    connect(overview_, &overview::OverviewDlg::encoderChosen, this,
            [this](const QByteArray& location, const QByteArray& encoder) {
              SelectEncoder(location.toStdString(), encoder.toStdString());
            });
    overview_->resize(1000, 520);
  }
  overview_->show();
  overview_->raise();
  overview_->activateWindow();
  return *overview_;
}

// Matches by folder name, because the overview knows nothing of this tree's node ids. A name the
// tree does not have changes nothing.
void ConfigMainDlg::SelectEncoder(const std::string& location, const std::string& encoder) {
  for (const database::NodeId top : tree_->TopLevel()) {
    if (tree_->Node(top).folder != location) {
      continue;
    }
    for (const database::NodeId child : tree_->Node(top).children) {
      if (tree_->Node(child).folder == encoder) {
        view_->SelectNode(child);
        raise();
        activateWindow();
        return;
      }
    }
  }
}

void ConfigMainDlg::CompareNode() {
  const std::optional<history::KeepingOperations::Subject> subject = HistorySubject();
  link::ConnectionSettings connection;
  // SaveNode stands last, so nothing is written when an earlier condition fails. After it the
  // window's values are in the file before the dialog opens.
  if (runner_.Busy() || !subject || model_->ConnectionOfSelectedNode(connection) < 0 || !SaveNode()) {
    return;
  }
  const int preset = subject->preset;
  // Reads into the records the dialog passes in, so records_ and the values on the pages stay
  // untouched. With this window as its host, the read still runs behind the notice and reports on
  // the status line.
  const auto live_read = [this, connection, preset](device::ParameterRecords& into) {
    LinkOperations reader(into, *this, options_.timings.value_or(link::LinkTimings{}));
    history::KeepingOperations keeping(
        reader, into, HistoryStore(), [this] { return HistorySubject(); },
        [this](const std::string& reason) { ReportHistoryProblem(reason); });
    return preset > 0 ? keeping.ReadPreset(connection) : keeping.ReadDeviceSettings(connection);
  };
  const auto restore = [this, encoder = subject->encoder, preset](const std::vector<uint8_t>& image) {
    bool saved = false;
    // The size must match exactly, because a span of fixed length may not be built over fewer or
    // more bytes. An image of the wrong size leaves `saved` false.
    if (preset > 0 && image.size() == device::kPresetRecordSize) {
      device::PresetRecord record = device::PresetRecord::FromBytes(
          std::span<const uint8_t, device::kPresetRecordSize>(image.data(), image.size()));
      // The preset keeps the number of its file, whatever number the stored image carries;
      // LoadNodeFiles follows the same rule.
      record.PresetNumber = preset;
      saved = database_->SavePresetRecord(encoder, preset, record);
    } else if (preset == 0 && image.size() == device::kDeviceRecordSize) {
      saved = database_->SaveDeviceRecord(
          encoder, device::DeviceRecord::FromBytes(
                       std::span<const uint8_t, device::kDeviceRecordSize>(image.data(), image.size())));
    }
    if (!saved) {
      const QString reason = QString::fromLocal8Bit(std::strerror(errno));
      Warn(preset > 0 ? tr("Preset kann nicht gespeichert werden: %1").arg(reason)
                      : tr("Geräteeinstellungen können nicht gespeichert werden: %1").arg(reason));
      return false;
    }
    // Brings the restored file into the records and pages. Without this the window would still
    // hold the old values, and the next save would meet a file that changed under it.
    model_->ReloadNode();
    view_->ForgetRangeMarks();
    const QString what =
        preset > 0 ? tr("Preset %1 von %2").arg(preset).arg(Name(encoder.location + "/" + encoder.encoder))
                   : tr("Einstellungen von %1").arg(Name(encoder.location + "/" + encoder.encoder));
    ShowStatus(tr("%1 aus dem Verlauf wiederhergestellt: die Datei weicht jetzt vom Encoder ab, bis Sie "
                  "„Senden“ drücken (%2)")
                   .arg(what, QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
    return true;
  };
  compare::CompareDlg dialog(*database_, subject->encoder, preset, HistoryStore(), live_read, restore, this);
  dialog.resize(760, 560);
  dialog.exec();
}

void ConfigMainDlg::OnContextMenu(const QPoint& position) {
  const database::NodeId node = view_->NodeAt(position);
  if (node != database::kNoNode && node != view_->CurrentNode()) {
    // A right click selects the node first. That runs the usual save and can be refused, so the
    // old node may still be the selected one afterwards.
    view_->SelectNode(node);
  }
  const std::optional<database::NodeKind> kind = tree_->KindOf(node);
  // Locations and encoders are folders of the database; presets are files.
  const bool folder = kind == database::NodeKind::kLocation || kind == database::NodeKind::kEncoder;
  QMenu menu(view_);
  menu.setObjectName(QStringLiteral("treeMenu"));
  QAction* properties = menu.addAction(tr("&Eigenschaften..."));
  // Works on the model's selection and not on the clicked node, so it is enabled when the two are
  // the same. "Vergleichen..." below needs the same test.
  properties->setEnabled(kind == database::NodeKind::kEncoder && model_->selected() == node);
  QAction* compare = menu.addAction(tr("&Vergleichen..."));
  compare->setObjectName(QStringLiteral("compareNode"));
  compare->setEnabled((kind == database::NodeKind::kEncoder || kind == database::NodeKind::kPreset) &&
                      model_->selected() == node);
  menu.addSeparator();
  QAction* new_location = menu.addAction(tr("Neuer &Standort..."));
  QAction* new_encoder = menu.addAction(tr("Neuer E&ncoder..."));
  // Off on the empty part of the tree, where there is no location to put the encoder in; a new
  // location can be made there.
  new_encoder->setEnabled(kind.has_value());
  QAction* rename = menu.addAction(tr("&Umbenennen..."));
  rename->setEnabled(folder);
  QAction* remove = menu.addAction(tr("Ent&fernen..."));
  remove->setEnabled(folder);
  connect(properties, &QAction::triggered, this, &ConfigMainDlg::ShowProperties);
  connect(compare, &QAction::triggered, this, &ConfigMainDlg::CompareNode);
  connect(new_location, &QAction::triggered, this, &ConfigMainDlg::NewLocation);
  connect(new_encoder, &QAction::triggered, this, [this, node] { NewEncoder(node); });
  connect(rename, &QAction::triggered, this, [this, node] { RenameNode(node); });
  connect(remove, &QAction::triggered, this, [this, node] { RemoveNode(node); });
  menu.exec(view_->viewport()->mapToGlobal(position + QPoint(10, 0)));
}

// Start forgets the selection without saving, so callers with values to keep must run
// LeaveSelectedNode first. If the encoder is empty or not found its location is selected, and if
// the location is not found nothing is.
void ConfigMainDlg::Rebuild(const std::string& location, const std::string& encoder) {
  model_->Start();
  view_->Fill(*tree_);
  for (const database::NodeId top : tree_->TopLevel()) {
    if (tree_->Node(top).folder != location) {
      continue;
    }
    database::NodeId target = top;
    for (const database::NodeId child : tree_->Node(top).children) {
      if (!encoder.empty() && tree_->Node(child).folder == encoder) {
        target = child;
      }
    }
    view_->SelectNode(target);
    return;
  }
}

void ConfigMainDlg::NewLocation() {
  bool ok = false;
  const QString name = AskFolderName(tr("Neuer Standort"), tr("Name des Standorts:"), QString(), false, ok);
  // Leaving comes after the question, so a cancelled dialog writes nothing, and before the edit,
  // because Rebuild drops the selection.
  if (!ok || !LeaveSelectedNode()) {
    return;
  }
  const std::string location = name.toStdString();
  if (const database::EditMessage problem = database::CreateLocation(*database_, location); !problem.Done()) {
    Warn(Translated(problem));
    return;
  }
  Rebuild(location);
}

void ConfigMainDlg::NewEncoder(database::NodeId node) {
  if (!tree_->IsNode(node)) {
    return;
  }
  database::NodeId location = node;
  // Climbs to the node without a parent, so the command works from any level: from a preset over
  // its encoder to the location.
  while (tree_->Node(location).parent != database::kNoNode) {
    location = tree_->Node(location).parent;
  }
  const std::string location_name = tree_->Node(location).folder;
  bool ok = false;
  const QString name = AskFolderName(
      tr("Neuer Encoder"), tr("Name des Encoders in '%1':").arg(Name(location_name)), QString(), true, ok);
  if (!ok || !LeaveSelectedNode()) {
    return;
  }
  const std::string encoder = name.toStdString();
  if (const database::EditMessage problem = database::CreateEncoder(*database_, {location_name, encoder});
      !problem.Done()) {
    Warn(Translated(problem));
    return;
  }
  Rebuild(location_name, encoder);
  // A new encoder needs its connection before it can be read.
  ShowProperties();
}

// The text returned counts only when `ok` comes back true; after a cancel it is whatever stood in
// the field.
QString ConfigMainDlg::AskFolderName(const QString& title, const QString& label, const QString& initial,
                                     bool encoder, bool& ok) {
  QInputDialog dialog(this);
  dialog.setObjectName(QStringLiteral("folderName"));
  dialog.setWindowTitle(title);
  dialog.setLabelText(label);
  dialog.setTextValue(initial);
  // A character the database refuses cannot be confirmed: the typed name
  // stays in the field to be mended, and the line under it says why. The
  // other refusals (a name that exists) come as a box after OK.
  const auto check = [&dialog, &label, encoder](const QString& text) {
    const std::string name = text.toStdString();
    const std::optional<database::NameProblem> problem = database::CheckFolderName(name, encoder);
    const bool refused = problem == database::NameProblem::kLeavesFolder ||
                         problem == database::NameProblem::kInvalidCharacter ||
                         problem == database::NameProblem::kDash;
    dialog.setLabelText(
        refused ? label + QLatin1Char('\n') + Translated(database::NameProblemText(*problem, name)) : label);
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>(); buttons != nullptr) {
      if (QPushButton* confirm = buttons->button(QDialogButtonBox::Ok); confirm != nullptr) {
        confirm->setEnabled(!refused);
      }
    }
  };
  // Connected after the initial text was set, so that text is not checked until the user changes
  // it. The check holds `dialog` and `label` by reference, which is sound because exec() returns
  // before either goes away.
  connect(&dialog, &QInputDialog::textValueChanged, &dialog, check);
  ok = dialog.exec() == QDialog::Accepted;
  return dialog.textValue();
}

void ConfigMainDlg::RenameNode(database::NodeId node) {
  const std::optional<database::NodeKind> kind = tree_->KindOf(node);
  if (kind != database::NodeKind::kLocation && kind != database::NodeKind::kEncoder) {
    return;
  }
  const bool is_location = kind == database::NodeKind::kLocation;
  const database::TreeNode& shown = tree_->Node(node);
  // Copies, because `shown` refers into the tree and Rebuild builds that anew while the names are
  // still needed.
  const std::string old_name = shown.folder;
  const std::string location = is_location ? shown.folder : tree_->Node(shown.parent).folder;
  bool ok = false;
  const QString name = AskFolderName(tr("Umbenennen"), tr("Neuer Name für '%1':").arg(Name(old_name)),
                                     Name(old_name), !is_location, ok);
  // A name shown in Latin-1 and left as it was shown is left as it is.
  if (!ok || name.toStdString() == old_name || name == Name(old_name) || !LeaveSelectedNode()) {
    return;
  }
  const std::string new_name = name.toStdString();
  // The shown node was saved just before, so its values are in the folder when the folder gets its
  // new name.
  const database::EditMessage problem =
      is_location ? database::RenameLocation(*database_, old_name, new_name)
                  : database::RenameEncoder(*database_, {location, old_name}, new_name);
  if (!problem.Done()) {
    Warn(Translated(problem));
    return;
  }
  // A renamed location is selected under its new name, a renamed encoder under its unchanged
  // location.
  Rebuild(is_location ? new_name : location, is_location ? std::string() : new_name);
}

void ConfigMainDlg::RemoveNode(database::NodeId node) {
  const std::optional<database::NodeKind> kind = tree_->KindOf(node);
  if (kind != database::NodeKind::kLocation && kind != database::NodeKind::kEncoder) {
    return;
  }
  const bool is_location = kind == database::NodeKind::kLocation;
  const database::TreeNode& shown = tree_->Node(node);
  const std::string name = shown.folder;
  const std::string location = is_location ? shown.folder : tree_->Node(shown.parent).folder;
  // Empty when the database has no path for the encoder; the test after the question then stops
  // the removal.
  const std::filesystem::path folder =
      is_location ? database_->Root() / name
                  : database_->EncoderFolder({location, name}).value_or(std::filesystem::path());
  const auto answer = QMessageBox::question(
      this, tr("Entfernen"),
      tr("Soll '%1' gelöscht werden?\nDer Ordner wird in den Papierkorb verschoben.").arg(Name(name)));
  // Leaving the node first writes its values, so a removed folder that holds the shown node goes
  // to the trash with them. A refused save stops the removal.
  if (answer != QMessageBox::Yes || folder.empty() || !LeaveSelectedNode()) {
    return;
  }
  // Never a plain delete: a site's presets must stay recoverable.
  if (!QFile::moveToTrash(QString::fromStdString(folder.string()))) {
    Warn(tr("'%1' kann nicht in den Papierkorb verschoben werden.").arg(Name(name)));
    // The folder is still there, so the same node is selected again.
    Rebuild(location, is_location ? std::string() : name);
    return;
  }
  // After a removed encoder its location is selected. After a removed location the empty name
  // matches no folder and nothing is selected.
  Rebuild(is_location ? std::string() : location);
}

controls::AboutText ConfigMainDlg::About() {
  return {tr("Info über TarvoConfig"), QStringLiteral(":/icons/tarvo-config.svg"), tr("Programmsymbol"),
          MainWindowTitle(), tr("Konfiguration von Tarvo FM-Stereo-Encodern")};
}

}  // namespace tarvo::shell
