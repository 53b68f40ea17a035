// Every window of both programs, shown offscreen in German and in English, as
// a screen reader and a keyboard user meet it: each focusable control has a
// name (its own or its buddy label's), item views expose the texts of their
// rows and cells, no two mnemonics of one window share a letter, and the Tab
// key never jumps back up or to the left on the page. The main window counts
// together with the page it shows, so it is looked at once per page.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/compare/qt/compare_dlg.h"
#include "config/history/history_store.h"
#include "config/measure/qt/modulation_dlg.h"
#include "config/overview/qt/overview_dlg.h"
#include "config/pages/qt/property_sheet.h"
#include "config/shell/qt/config_main_dlg.h"
#include "config/shell/qt/encoder_prop_dlg.h"
#include "config/shell/qt/location_tree_view.h"
#include "controls/qt/app_language.h"
#include "controls/qt/edit_value_dlg.h"
#include "controls/qt/port_log.h"
#include "controls/qt/warning_box.h"
#include "setup/qt/check_conn.h"
#include "setup/qt/data_com.h"
#include "setup/qt/function_dlg.h"
#include "setup/qt/port_settings.h"
#include "setup/qt/setup_main_dlg.h"
#include "setup/store/qt/settings_store.h"
#include "support/temporary_folder.h"
#include "support/window_test_support.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using test_support::WaitFor;

// What a window of a row needs around it: a database with one encoder, the
// setup program's settings, and a place to keep the windows until the row
// is done.
class Scene {
 public:
  Scene() {
    const fs::path encoder = work_.path() / "LocationData" / "Berg" / "Enc1";
    fs::create_directories(encoder);
    // Nobody listens there; no row talks to the encoder.
    test_support::WriteFile(encoder / "tcp.txt", "127.0.0.1\r\n9\r\nTCP/IP\r\n3\r\n1\r\n");
    settings_.WriteText("ComPort", "COM66");
    qputenv("TARVO_PORTS_DIR", QByteArray::fromStdString(work_.File("ports")));
  }

  template <typename W>
  W& Keep(std::unique_ptr<W> window) {
    W& kept = *window;
    windows_.push_back(std::move(window));
    return kept;
  }

  // TarvoConfig's main window on `kind` of node ("location", "encoder",
  // "preset") with tab `page` current; "service" adds the correction page.
  shell::ConfigMainDlg& ConfigWindow(const std::string& kind, int page, bool service = false) {
    if (service) {
      test_support::WriteFile(work_.path() / "setup.txt", "");
    }
    shell::MainWindowOptions options;
    options.folder = work_.path();
    options.remember_settings = false;
    auto& window = Keep(std::make_unique<shell::ConfigMainDlg>(options));
    window.show();
    const database::LocationTree& tree = window.Tree();
    database::NodeId node = tree.TopLevel()[0];
    if (kind != "location") {
      node = tree.Node(node).children[0];
    }
    if (kind == "preset") {
      node = tree.Node(node).children[0];
    }
    window.TreeView().expandAll();
    window.TreeView().SelectNode(node);
    window.Sheet().setCurrentIndex(page);
    return window;
  }

  setup::SetupWindowOptions SetupOptions() {
    setup::SetupWindowOptions options;
    options.store = &settings_;
    options.working_directory = work_.path();
    return options;
  }

  setup::SettingsStore& Settings() { return settings_; }

  // The encoder overview of the scene's database.
  overview::OverviewDlg& OverviewWindow() {
    overview::OverviewOptions options;
    options.database_folder = work_.path();
    options.remember_settings = false;
    auto& dialog = Keep(std::make_unique<overview::OverviewDlg>(options));
    dialog.show();
    return dialog;
  }

  // The comparison of preset 1 with a history entry that differs in one
  // field, compared.
  compare::CompareDlg& CompareWindow() {
    const database::EncoderRef encoder{"Berg", "Enc1"};
    EXPECT_TRUE(database_.SavePresetRecord(encoder, 1, device::PresetRecord{}));
    const history::HistoryStore history(work_.path() / "history");
    device::PresetRecord kept;
    kept.MaxDeviation = 75.0;
    EXPECT_EQ(
        history.Keep(encoder, history::Direction::kRead, history::RecordId{1}, kept.ToBytes()).Message(), "");
    auto& dialog = Keep(std::make_unique<compare::CompareDlg>(
        database_, encoder, 1, history, [](device::ParameterRecords&) { return -1; },
        [](const std::vector<uint8_t>&) { return false; }));
    dialog.show();
    dialog.findChild<QAbstractButton*>(QStringLiteral("sourceHistory"))->click();
    dialog.Compare();
    return dialog;
  }

 private:
  test_support::TemporaryFolder work_{"tarvo-accessibility"};
  setup::QtSettingsStore settings_{work_.File("TarvoSetup.conf")};
  database::LocationDatabase database_{work_.path()};
  std::vector<std::unique_ptr<QWidget>> windows_;
};

template <typename W>
W& Shown(Scene& scene, std::unique_ptr<W> window) {
  W& kept = scene.Keep(std::move(window));
  kept.show();
  return kept;
}

struct WindowRow {
  const char* name;
  // Builds the window in the state to look at and shows it.
  std::function<QWidget&(Scene&)> open;
};

void PrintTo(const WindowRow& row, std::ostream* out) {
  *out << row.name;
}

const WindowRow kWindows[] = {
    {"ConfigMainLocation", [](Scene& s) -> QWidget& { return s.ConfigWindow("location", 0); }},
    {"ConfigMainSettingsPage", [](Scene& s) -> QWidget& { return s.ConfigWindow("encoder", 0); }},
    {"ConfigMainClockPage", [](Scene& s) -> QWidget& { return s.ConfigWindow("encoder", 1); }},
    {"ConfigMainInterfacesPage", [](Scene& s) -> QWidget& { return s.ConfigWindow("encoder", 2); }},
    {"ConfigMainCorrectionPage", [](Scene& s) -> QWidget& { return s.ConfigWindow("encoder", 3, true); }},
    {"ConfigMainInputPage", [](Scene& s) -> QWidget& { return s.ConfigWindow("preset", 0); }},
    {"ConfigMainOutputPage", [](Scene& s) -> QWidget& { return s.ConfigWindow("preset", 1); }},
    {"ConfigMainLimiterPage", [](Scene& s) -> QWidget& { return s.ConfigWindow("preset", 2); }},
    {"ConfigMainModMonitorPage", [](Scene& s) -> QWidget& { return s.ConfigWindow("preset", 3); }},
    {"ConfigMainModePage", [](Scene& s) -> QWidget& { return s.ConfigWindow("preset", 4); }},
    {"ConfigMainTestPage", [](Scene& s) -> QWidget& { return s.ConfigWindow("preset", 5); }},
    {"EncoderProperties",
     [](Scene& s) -> QWidget& {
       auto& dialog = Shown(s, std::make_unique<shell::EncoderPropDlg>());
       dialog.SetValues(link::ConnectionSettings{});
       return dialog;
     }},
    {"Compare", [](Scene& s) -> QWidget& { return s.CompareWindow(); }},
    {"Overview", [](Scene& s) -> QWidget& { return s.OverviewWindow(); }},
    {"ConfigAbout",
     [](Scene& s) -> QWidget& {
       return Shown(s, std::make_unique<controls::CAboutDlg>(shell::ConfigMainDlg::About()));
     }},
    {"ConfigPortLog",
     [](Scene& s) -> QWidget& {
       auto& log = Shown(s, std::make_unique<controls::PortLog>(controls::PortLogKind::kConfig));
       const uint8_t frame[] = {0xFE, 0x00, 0x17, 0xFF};
       log.ShowLog();
       log.Feed().LogFrame(FrameDirection::kSent, frame);
       return log;
     }},
    {"Measurement",
     [](Scene& s) -> QWidget& {
       static controls::WarningBox warnings(nullptr);
       return Shown(s, std::make_unique<measure::CModulationDlg>(link::ConnectionSettings{},
                                                                 link::LineProfile{}, warnings, nullptr));
     }},
    {"EditValue",
     [](Scene& s) -> QWidget& {
       auto& dialog = Shown(s, std::make_unique<controls::CEditValueDlg>());
       dialog.SetTexts(QStringLiteral("Korrekturwert"), QStringLiteral("1.5"));
       return dialog;
     }},
    {"SetupMainLeds",
     [](Scene& s) -> QWidget& {
       return Shown(s, std::make_unique<setup::COrvelSetupDlg>(s.SetupOptions()));
     }},
    {"SetupMainInputs",
     [](Scene& s) -> QWidget& {
       auto& window = Shown(s, std::make_unique<setup::COrvelSetupDlg>(s.SetupOptions()));
       window.Tabs().setCurrentIndex(2);
       return window;
     }},
    {"SetupFunctions", [](Scene& s) -> QWidget& { return Shown(s, std::make_unique<setup::FunctionDlg>()); }},
    {"SetupSend",
     [](Scene& s) -> QWidget& {
       setup::AssignmentTable table;
       table.SetStartingValues();
       auto& dialog =
           Shown(s, std::make_unique<setup::DataCom>(table, s.Settings(), setup::LinkTiming{}, nullptr));
       // The port cannot be opened: one line in the list to look at.
       dialog.GroupBox(setup::GROUP_LED).setChecked(true);
       dialog.StartSending();
       EXPECT_TRUE(WaitFor([&] { return !dialog.Sending(); }));
       return dialog;
     }},
    {"SetupConnectionTest",
     [](Scene& s) -> QWidget& {
       auto& dialog = Shown(
           s, std::make_unique<setup::CheckConn>(s.Settings(), setup::LinkTiming{}, setup::TestTiming{}));
       EXPECT_TRUE(WaitFor([&] { return !dialog.Testing(); }));
       return dialog;
     }},
    {"SetupPortSettings",
     [](Scene& s) -> QWidget& {
       // A port the list has, so no warning comes up over the dialog.
       s.Settings().WriteText("ComPort", "COM2");
       return Shown(s, std::make_unique<setup::PortSettings>(s.Settings()));
     }},
    {"SetupAbout",
     [](Scene& s) -> QWidget& {
       return Shown(s, std::make_unique<controls::CAboutDlg>(setup::COrvelSetupDlg::About()));
     }},
    {"SetupPortLog",
     [](Scene& s) -> QWidget& {
       auto& log = Shown(s, std::make_unique<controls::PortLog>(controls::PortLogKind::kSetup));
       log.ShowLog();
       return log;
     }},
};

// ---------------------------------------------------------------------------
// What the checks look at

QString Describe(QAccessibleInterface* iface) {
  QObject* object = iface->object();
  QString what =
      object != nullptr ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("item");
  if (object != nullptr && !object->objectName().isEmpty()) {
    what += QStringLiteral(" '%1'").arg(object->objectName());
  }
  return what + QStringLiteral(" (role %1)").arg(static_cast<int>(iface->role()));
}

// The text an item view shows at a row and column as the user sees the rows
// (a tree counts its expanded rows from the top).
QString ShownText(const QAbstractItemView& view, int row, int column) {
  if (const auto* tree = qobject_cast<const QTreeView*>(&view)) {
    QModelIndex index = view.model()->index(0, 0);
    for (int i = 0; i < row && index.isValid(); ++i) {
      index = tree->indexBelow(index);
    }
    return index.siblingAtColumn(column).data().toString();
  }
  return view.model()->index(row, column).data().toString();
}

// A name a screen reader gives the control: its own, or the label that
// names it (Qt reports a buddy label as a "labelled by" relation, and names
// some controls, combo boxes among them, by their value instead).
bool HasName(QAccessibleInterface* iface) {
  if (auto* widget = qobject_cast<QWidget*>(iface->object());
      widget != nullptr && !widget->accessibleName().isEmpty()) {
    return true;
  }
  if (!iface->relations(QAccessible::Label).isEmpty()) {
    return true;
  }
  switch (iface->role()) {
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
      return false;  // their text is the value, not a name
    default:
      return !iface->text(QAccessible::Name).trimmed().isEmpty();
  }
}

void CollectProblems(QAccessibleInterface* iface, QStringList& problems, int depth = 0) {
  if (iface == nullptr || depth > 40) {
    return;
  }
  const QAccessible::State state = iface->state();
  if (state.invisible) {
    return;
  }
  if (QAccessibleTableInterface* table = iface->tableInterface()) {
    if (auto* view = qobject_cast<QAbstractItemView*>(iface->object())) {
      for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
          QAccessibleInterface* cell = table->cellAt(row, column);
          const QString shown = ShownText(*view, row, column);
          const QString told = cell != nullptr ? cell->text(QAccessible::Name) : QString();
          if (told != shown) {
            problems << QStringLiteral("%1 cell %2,%3 tells '%4' but shows '%5'")
                            .arg(Describe(iface))
                            .arg(row)
                            .arg(column)
                            .arg(told, shown);
          }
        }
      }
      if (!HasName(iface)) {
        problems << Describe(iface) + QStringLiteral(" has no name");
      }
      return;  // the cells were looked at above
    }
  }
  if (state.focusable && iface->object() != nullptr && !HasName(iface)) {
    problems << Describe(iface) + QStringLiteral(" has no name");
  }
  for (int i = 0; i < iface->childCount(); ++i) {
    CollectProblems(iface->child(i), problems, depth + 1);
  }
}

// Every mnemonic of the window: buttons, buddy labels, group boxes, tabs and
// the menu bar, of the controls shown (Qt ignores hidden ones).
std::multimap<QString, QString> Mnemonics(QWidget& window) {
  std::multimap<QString, QString> found;
  const auto add = [&found](const QString& text) {
    const QKeySequence key = QKeySequence::mnemonic(text);
    if (!key.isEmpty()) {
      found.emplace(key.toString(), text);
    }
  };
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->window() != &window || !widget->isVisible()) {
      continue;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      add(button->text());
    } else if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && label->buddy() != nullptr) {
      add(label->text());
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      add(group->title());
    } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
      for (int i = 0; i < tabs->count(); ++i) {
        add(tabs->tabText(i));
      }
    } else if (auto* menus = qobject_cast<QMenuBar*>(widget)) {
      for (QAction* menu : menus->actions()) {
        add(menu->text());
      }
    }
  }
  return found;
}

// The controls the Tab key visits, in its order: a control that hands its
// focus to another (a spin box to its line, a tab widget to its tab bar)
// counts as that other one.
std::vector<QWidget*> TabChain(QWidget& window) {
  std::vector<QWidget*> chain;
  for (QWidget* widget = window.nextInFocusChain(); widget != &window; widget = widget->nextInFocusChain()) {
    if (widget->window() == &window && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
        widget->isVisible() && widget->focusProxy() == nullptr) {
      chain.push_back(widget);
    }
  }
  return chain;
}

QRect Place(QWidget* widget, QWidget& window) {
  return {widget->mapTo(&window, QPoint(0, 0)), widget->size()};
}

QString Name(QWidget* widget) {
  return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                        : widget->objectName();
}

// A step of the Tab key that goes back: to a control wholly above that does
// not start a column further right, or to one wholly left in the same line.
bool GoesBack(const QRect& from, const QRect& to) {
  const bool new_column = to.left() >= from.right();
  if (to.bottom() < from.top()) {
    return !new_column;
  }
  const bool same_line = to.top() <= from.bottom() && from.top() <= to.bottom();
  return same_line && to.right() < from.left();
}

// ---------------------------------------------------------------------------

class AccessibilityTest : public ::testing::TestWithParam<std::tuple<WindowRow, const char*>> {
 protected:
  void SetUp() override {
    language_ = std::get<1>(GetParam());
    saved_language_ = qgetenv("LANGUAGE");
    qputenv("LANGUAGE", language_);
    controls::InstallTranslation(*QCoreApplication::instance());
    // Offscreen there is no bridge asking; interfaces are made on request.
    QAccessible::setActive(true);
  }
  void TearDown() override {
    scene_.reset();
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
    qputenv("LANGUAGE", saved_language_);
  }

  QWidget& Open() {
    QWidget& window = std::get<0>(GetParam()).open(*scene_);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    return window;
  }

  const char* language_ = "de";
  QByteArray saved_language_;
  // No row means to raise a box; should one come up, it must not hang the run.
  test_support::ModalBoxes boxes_;
  std::unique_ptr<Scene> scene_ = std::make_unique<Scene>();
};

TEST_P(AccessibilityTest, EveryControlHasANameAndItemsTellTheirText) {
  QWidget& window = Open();
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(root->text(QAccessible::Name).isEmpty()) << "the window has no name";
  QStringList problems;
  CollectProblems(root, problems);
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
}

TEST_P(AccessibilityTest, NoTwoMnemonicsShareALetter) {
  QWidget& window = Open();
  const auto mnemonics = Mnemonics(window);
  QStringList clashes;
  for (auto it = mnemonics.begin(); it != mnemonics.end(); it = mnemonics.upper_bound(it->first)) {
    if (mnemonics.count(it->first) > 1) {
      QStringList texts;
      for (auto [first, last] = mnemonics.equal_range(it->first); first != last; ++first) {
        texts << first->second;
      }
      clashes << QStringLiteral("%1: %2").arg(it->first, texts.join(QStringLiteral(", ")));
    }
  }
  EXPECT_TRUE(clashes.isEmpty()) << clashes.join(QStringLiteral("\n")).toStdString();
}

TEST_P(AccessibilityTest, TabOrderFollowsThePage) {
  QWidget& window = Open();
  const std::vector<QWidget*> chain = TabChain(window);
  if (chain.empty()) {
    GTEST_SKIP() << "the window has no control the Tab key visits";
  }
  QStringList backwards;
  for (std::size_t i = 1; i < chain.size(); ++i) {
    const QRect from = Place(chain[i - 1], window);
    const QRect to = Place(chain[i], window);
    if (GoesBack(from, to)) {
      backwards << QStringLiteral("%1 -> %2").arg(Name(chain[i - 1]), Name(chain[i]));
    }
  }
  EXPECT_TRUE(backwards.isEmpty()) << backwards.join(QStringLiteral("\n")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, AccessibilityTest,
                         ::testing::Combine(::testing::ValuesIn(kWindows), ::testing::Values("de", "en")),
                         [](const auto& row) {
                           return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param);
                         });

}  // namespace
}  // namespace tarvo
