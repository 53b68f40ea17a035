// TarvoConfig's window on a database that others change meanwhile: folders
// and files changed on disk while it is shown, and an encoder whose
// connection another program holds.
#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "common/file_save.h"
#include "config/database/folder_scan.h"
#include "config/link/connection_lock.h"
#include "config/overview/qt/overview_dlg.h"
#include "config/pages/qt/property_sheet.h"
#include "config_window_fixture.h"
#include "support/environment_guard.h"
#include "support/sample_records.h"
#include "support/screenshot.h"
#include "support/window_test_support.h"

namespace tarvo::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using database::NodePath;
using test_support::ModalBoxes;
using test_support::WaitFor;
using test_support::WriteFile;

NodePath At(std::string location, std::string encoder = {}, int preset = 0) {
  return {std::move(location), std::move(encoder), preset};
}

// Hochberg with Enc1 and Enc2, Tal with EncA; the follower gathers briefly
// and looks by itself only when a test asks it to.
class SharedWindowTest : public test_support::ConfigWindowFixture {
 protected:
  void SetUp() override {
    ConfigWindowFixture::SetUp();
    environment_.Set("TARVO_LOCK_DIR", (work_.path() / "locks").string());
    fs::create_directories(work_.path() / "locks");
    AddEncoder("Hochberg", "Enc1");
    AddEncoder("Hochberg", "Enc2");
    AddEncoder("Tal", "EncA");
    Window().Follower().SetIntervals(20ms, 1h);
  }

  fs::path Data() const { return work_.path() / "LocationData"; }

  database::NodeId Node(const NodePath& path) { return database::FindNode(Window().Tree(), path); }
  void Show(const NodePath& path) { Select(Node(path)); }
  std::optional<NodePath> Shown() { return database::PathOfNode(Window().Tree(), Selected()); }
  bool Unfolded(const NodePath& path) {
    const database::NodeId node = Node(path);
    return node != database::kNoNode && Window().TreeView().isExpanded(Window().TreeView().Index(node));
  }

  // "Hochberg: Enc1 Enc2 | Tal: EncA", as the view shows the tree.
  std::string Listing() {
    const database::LocationTree& tree = Window().Tree();
    std::string text;
    for (const database::NodeId location : tree.TopLevel()) {
      text += (text.empty() ? "" : " | ") + tree.Node(location).folder + ":";
      for (const database::NodeId encoder : tree.Node(location).children) {
        text += " " + tree.Node(encoder).folder;
      }
    }
    return text;
  }

  // A preset file as another program writes it: replaced in one step.
  void WritePreset(const std::string& encoder, int number, double pilot_level) {
    device::PresetRecord preset = test_support::InRangePreset({}, number);
    preset.PilotLevel = pilot_level;
    const auto image = preset.ToBytes();
    ASSERT_TRUE(common::SaveFile(Data() / "Hochberg" / encoder / database::PresetFileName(number), image));
  }

  QString Status() { return Window().StatusText(); }

  test_support::EnvironmentGuard environment_;
};

struct FollowRow {
  const char* name;
  NodePath shown;
  std::vector<NodePath> unfolded;
  std::function<void(const fs::path& data)> change;
  std::string listing;                       // the tree afterwards
  std::optional<NodePath> shown_afterwards;  // nothing: none selected
  std::vector<NodePath> unfolded_afterwards;
  QStringList boxes;
};

class FollowFoldersTable : public SharedWindowTest, public testing::WithParamInterface<FollowRow> {};

TEST_P(FollowFoldersTable, TreeFollowsKeepingSelectionAndUnfoldedNodes) {
  const FollowRow& row = GetParam();
  ModalBoxes boxes;
  for (const NodePath& path : row.unfolded) {
    Window().TreeView().setExpanded(Window().TreeView().Index(Node(path)), true);
  }
  Show(row.shown);
  ASSERT_EQ(Shown(), row.shown);
  row.change(Data());
  EXPECT_TRUE(WaitFor([&] { return Listing() == row.listing; })) << Listing();
  EXPECT_TRUE(WaitFor([&] { return boxes.texts.size() >= row.boxes.size(); }));
  EXPECT_EQ(Shown(), row.shown_afterwards);
  for (const NodePath& path : row.unfolded_afterwards) {
    EXPECT_TRUE(Unfolded(path)) << path.location << "/" << path.encoder;
  }
  EXPECT_EQ(boxes.texts, row.boxes);
}

INSTANTIATE_TEST_SUITE_P(
    SharedWindow, FollowFoldersTable,
    testing::Values(FollowRow{"encoder_added",
                              At("Hochberg", "Enc1", 6),
                              {At("Hochberg"), At("Hochberg", "Enc1"), At("Tal")},
                              [](const fs::path& data) {
                                fs::create_directories(data / "Hochberg" / "Enc3");
                              },
                              "Hochberg: Enc1 Enc2 Enc3 | Tal: EncA",
                              At("Hochberg", "Enc1", 6),
                              {At("Hochberg"), At("Hochberg", "Enc1"), At("Tal")},
                              {}},
                    FollowRow{"location_added",
                              At("Tal", "EncA"),
                              {At("Hochberg"), At("Tal")},
                              [](const fs::path& data) { fs::create_directories(data / "Berg" / "Enc1"); },
                              "Berg: Enc1 | Hochberg: Enc1 Enc2 | Tal: EncA",
                              At("Tal", "EncA"),
                              {At("Hochberg"), At("Tal")},
                              {}},
                    FollowRow{"other_encoder_removed",
                              At("Hochberg", "Enc1"),
                              {At("Hochberg"), At("Tal")},
                              [](const fs::path& data) { fs::remove_all(data / "Hochberg" / "Enc2"); },
                              "Hochberg: Enc1 | Tal: EncA",
                              At("Hochberg", "Enc1"),
                              {At("Hochberg"), At("Tal")},
                              {}},
                    // The shown node goes with its folder's new name.
                    FollowRow{"shown_encoder_renamed",
                              At("Hochberg", "Enc1", 6),
                              {At("Hochberg"), At("Hochberg", "Enc1")},
                              [](const fs::path& data) {
                                fs::rename(data / "Hochberg" / "Enc1", data / "Hochberg" / "Enc9");
                              },
                              "Hochberg: Enc2 Enc9 | Tal: EncA",
                              At("Hochberg", "Enc9", 6),
                              {At("Hochberg"), At("Hochberg", "Enc9")},
                              {}},
                    FollowRow{"location_renamed",
                              At("Hochberg", "Enc2"),
                              {At("Hochberg"), At("Tal"), At("Tal", "EncA")},
                              [](const fs::path& data) { fs::rename(data / "Tal", data / "Talstation"); },
                              "Hochberg: Enc1 Enc2 | Talstation: EncA",
                              At("Hochberg", "Enc2"),
                              {At("Hochberg"), At("Talstation"), At("Talstation", "EncA")},
                              {}},
                    FollowRow{"shown_encoder_removed",
                              At("Hochberg", "Enc1", 3),
                              {At("Hochberg"), At("Tal")},
                              [](const fs::path& data) { fs::remove_all(data / "Hochberg" / "Enc1"); },
                              "Hochberg: Enc2 | Tal: EncA",
                              At("Hochberg"),
                              {At("Hochberg"), At("Tal")},
                              {QStringLiteral("Hochberg/Enc1 ist nicht mehr in der Datenbank.")}},
                    FollowRow{"shown_location_removed",
                              At("Tal"),
                              {At("Hochberg"), At("Tal")},
                              [](const fs::path& data) { fs::remove_all(data / "Tal"); },
                              "Hochberg: Enc1 Enc2",
                              std::nullopt,
                              {At("Hochberg")},
                              {QStringLiteral("Tal ist nicht mehr in der Datenbank.")}}),
    [](const testing::TestParamInfo<FollowRow>& row) { return std::string(row.param.name); });

// A folder without LocationData yet: the first location made outside (by
// tarvoctl, by a colleague) appears without waiting for the periodic look.
TEST_F(SharedWindowTest, TheFirstLocationOfANewDatabaseAppears) {
  fs::remove_all(Data());
  Window().OpenFolder(work_.path());
  Window().Follower().SetIntervals(20ms, 1h);
  ASSERT_EQ(Listing(), "");
  AddEncoder("Berg", "Enc1");
  EXPECT_TRUE(WaitFor([&] { return Listing() == "Berg: Enc1"; })) << Listing();
}

// The window's edits of a preset whose encoder was renamed meanwhile are
// saved into the new folder, not refused as a file gone or changed; also
// when another of its files was written in the same moment.
TEST_F(SharedWindowTest, EditsOfARenamedEncoderAreSavedInItsNewFolder) {
  for (const bool file_written_too : {false, true}) {
    SCOPED_TRACE(file_written_too ? "a file written in the same moment" : "renamed alone");
    const std::string old_name = file_written_too ? "Enc9" : "Enc1";
    const std::string new_name = file_written_too ? "Enc7" : "Enc9";
    Window().Follower().SetIntervals(150ms, 1h);
    WritePreset(old_name, 6, 6.8);
    Window().Follower().LookNow();
    Show(At("Hochberg", old_name, 6));
    Window().Records().preset.PilotLevel = 7.3;
    Window().Sheet().RefreshActivePage();
    fs::rename(Data() / "Hochberg" / old_name, Data() / "Hochberg" / new_name);
    if (file_written_too) {
      WriteFile(Data() / "Hochberg" / new_name / "tcp.txt", "TCP/IP\r\n127.0.0.1\r\n1\r\n3\r\n0\r\n");
    }
    ASSERT_TRUE(WaitFor([&] { return Shown() == At("Hochberg", new_name, 6); }));
    ModalBoxes boxes;
    Show(At("Hochberg", "Enc2"));
    EXPECT_EQ(Shown(), (At("Hochberg", "Enc2")));
    device::PresetRecord saved;
    database::LocationDatabase database(work_.path());
    ASSERT_TRUE(database.LoadPresetRecord({"Hochberg", new_name}, 6, saved));
    EXPECT_DOUBLE_EQ(saved.PilotLevel, 7.3);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
  }
}

// Many changes in a row are looked at once, when they are over: one reload,
// one status line, the last state shown.
TEST_F(SharedWindowTest, ABurstOfChangesGivesOneReload) {
  Window().Follower().SetIntervals(150ms, 1h);
  WritePreset("Enc1", 6, 6.8);
  Window().Follower().LookNow();
  Show(At("Hochberg", "Enc1", 6));
  ASSERT_DOUBLE_EQ(Window().Records().preset.PilotLevel, 6.8);
  const int looks = Window().Follower().Looks();
  for (int step = 1; step <= 8; ++step) {
    WritePreset("Enc1", 6, 6.8 + step * 0.1);
    WriteFile(Data() / "Hochberg" / "Enc1" / "notes.txt", std::to_string(step));
  }
  ASSERT_TRUE(WaitFor([&] { return !Status().isEmpty(); }));
  EXPECT_EQ(Status(), QStringLiteral("Preset 6 von Hochberg/Enc1 wurde außerhalb geändert und neu geladen"));
  EXPECT_DOUBLE_EQ(Window().Records().preset.PilotLevel, 7.6);
  EXPECT_GT(Window().Follower().Notifications(), 1);
  EXPECT_EQ(Window().Follower().Looks(), looks + 1);
}

// An encoder's settings changed outside (a read by tarvoctl) are shown too.
TEST_F(SharedWindowTest, AShownEncoderReloadsItsSettings) {
  Show(At("Hochberg", "Enc1"));
  device::DeviceRecord device;
  device.ActivePreset = 5;
  ASSERT_TRUE(database::LocationDatabase(work_.path()).SaveDeviceRecord({"Hochberg", "Enc1"}, device));
  ASSERT_TRUE(WaitFor([&] { return !Status().isEmpty(); }));
  EXPECT_EQ(Status(),
            QStringLiteral("Einstellungen von Hochberg/Enc1 wurden außerhalb geändert und neu geladen"));
  EXPECT_EQ(Window().Records().device.ActivePreset, 5);
}

// The shown preset's file deleted outside: the line says so instead of
// claiming a reload, and the values stay shown.
TEST_F(SharedWindowTest, AShownFileDeletedOutsideIsSaidAndItsValuesStay) {
  WritePreset("Enc1", 6, 6.8);
  Window().Follower().LookNow();
  Show(At("Hochberg", "Enc1", 6));
  fs::remove(Data() / "Hochberg" / "Enc1" / database::PresetFileName(6));
  ASSERT_TRUE(WaitFor([&] { return !Status().isEmpty(); }));
  EXPECT_EQ(Status(), QStringLiteral("Die Datei von Preset 6 von Hochberg/Enc1 wurde außerhalb gelöscht; die "
                                     "Werte bleiben gezeigt"));
  EXPECT_DOUBLE_EQ(Window().Records().preset.PilotLevel, 6.8);
}

// With edits of its own the window keeps them: nothing on disk or in the
// window is overwritten, and no status line claims a reload.
TEST_F(SharedWindowTest, AShownNodeWithEditsIsNotReloaded) {
  WritePreset("Enc1", 6, 6.8);
  Window().Follower().LookNow();
  Show(At("Hochberg", "Enc1", 6));
  Window().Records().preset.PilotLevel = 7.0;
  Window().Sheet().RefreshActivePage();
  const int looks = Window().Follower().Looks();
  WritePreset("Enc1", 6, 7.3);
  ASSERT_TRUE(WaitFor([&] { return Window().Follower().Looks() > looks; }));
  EXPECT_DOUBLE_EQ(Window().Records().preset.PilotLevel, 7.0);
  EXPECT_TRUE(Status().isEmpty()) << Status().toStdString();
  device::PresetRecord on_disk;
  ASSERT_TRUE(database::LocationDatabase(work_.path()).LoadPresetRecord({"Hochberg", "Enc1"}, 6, on_disk));
  EXPECT_DOUBLE_EQ(on_disk.PilotLevel, 7.3);
}

// A file written in place in a folder nobody watches the files of sends no
// notification (nor does a remote change on a network drive): the periodic
// look finds it. Here the connection of an encoder not shown changes its
// label.
TEST_F(SharedWindowTest, ThePeriodicLookFindsWhatNoNotificationSaid) {
  Show(At("Hochberg", "Enc1"));
  const database::NodeId enc2 = Node(At("Hochberg", "Enc2"));
  const QString before = Window().TreeView().Label(enc2);
  const int notifications = Window().Follower().Notifications();
  {
    std::ofstream file(Data() / "Hochberg" / "Enc2" / "tcp.txt", std::ios::binary | std::ios::trunc);
    file << "\r\n\r\nCOM7\r\n3\r\n1\r\n";
  }
  QApplication::processEvents();
  EXPECT_EQ(Window().Follower().Notifications(), notifications);
  EXPECT_EQ(Window().TreeView().Label(enc2), before);
  Window().Follower().SetIntervals(20ms, 50ms);
  EXPECT_TRUE(WaitFor([&] {
    return Window().TreeView().Label(Node(At("Hochberg", "Enc2"))) == QStringLiteral("Enc2 - COM7");
  }));
  EXPECT_EQ(Shown(), (At("Hochberg", "Enc1")));
}

// The open overview lists the encoders as they are on disk, the chosen row
// staying chosen.
TEST_F(SharedWindowTest, TheOverviewFollowsAddedAndRemovedEncoders) {
  overview::OverviewDlg& overview = Window().ShowOverview();
  const auto names = [&overview] {
    std::vector<std::string> listed;
    for (const overview::OverviewRow& row : overview.Table().Rows()) {
      listed.push_back(row.encoder.name);
    }
    return listed;
  };
  ASSERT_EQ(names(), (std::vector<std::string>{"Hochberg/Enc1", "Hochberg/Enc2", "Tal/EncA"}));
  overview.View().selectRow(0);
  fs::remove_all(Data() / "Hochberg" / "Enc2");
  AddEncoder("Berg", "Enc7");
  EXPECT_TRUE(WaitFor([&] { return names().size() == 3 && names()[0] == "Berg/Enc7"; }));
  EXPECT_EQ(names(), (std::vector<std::string>{"Berg/Enc7", "Hochberg/Enc1", "Tal/EncA"}));
  const QModelIndexList chosen = overview.View().selectionModel()->selectedRows();
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen[0].row(), 1);
  EXPECT_EQ(chosen[0].data().toString(), QStringLiteral("Hochberg"));
}

// A renamed encoder's row goes on under its new name with what the last run
// found, and stays chosen; so does an encoder of a renamed location.
TEST_F(SharedWindowTest, TheOverviewKeepsARenamedEncodersRow) {
  overview::OverviewDlg& overview = Window().ShowOverview();
  ASSERT_TRUE(overview.StartRun(overview::RunKind::kRefresh));
  ASSERT_TRUE(WaitFor([&] { return !overview.Running(); }, 30'000));
  const auto state_of = [&overview](const std::string& name) -> std::optional<overview::RowState> {
    for (const overview::OverviewRow& row : overview.Table().Rows()) {
      if (row.encoder.name == name) {
        return row.state;
      }
    }
    return std::nullopt;
  };
  ASSERT_EQ(state_of("Hochberg/Enc1"), overview::RowState::kOk);
  ASSERT_EQ(state_of("Tal/EncA"), overview::RowState::kOk);
  overview.View().selectRow(0);
  fs::rename(Data() / "Hochberg" / "Enc1", Data() / "Hochberg" / "Enc0");
  fs::rename(Data() / "Tal", Data() / "Talstation");
  EXPECT_TRUE(WaitFor([&] { return state_of("Hochberg/Enc0").has_value(); }));
  EXPECT_EQ(state_of("Hochberg/Enc0"), overview::RowState::kOk);
  EXPECT_EQ(state_of("Talstation/EncA"), overview::RowState::kOk);
  EXPECT_EQ(state_of("Hochberg/Enc1"), std::nullopt);
  const QModelIndexList chosen = overview.View().selectionModel()->selectedRows();
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(overview.Table().Rows()[static_cast<std::size_t>(chosen[0].row())].encoder.name, "Hochberg/Enc0");
}

// While another program holds the encoder's connection the notice says who
// and waits; when it lets go the read goes on.
TEST_F(SharedWindowTest, TheNoticeNamesTheProgramHoldingTheEncoder) {
  const int other = static_cast<int>(::getppid());
  std::string program;
  std::ifstream comm(fs::path("/proc") / std::to_string(other) / "comm");
  std::getline(comm, program);
  const fs::path lock =
      work_.path() / "locks" / link::TcpLockName("127.0.0.1", std::to_string(server_->Port()));
  char line[16];
  std::snprintf(line, sizeof line, "%10d\n", other);
  WriteFile(lock, line);
  Show(At("Hochberg", "Enc1", 1));
  QString waiting;
  QTimer watch;
  QElapsedTimer clock;
  clock.start();
  QObject::connect(&watch, &QTimer::timeout, [&] {
    StatusNoticeDlg& notice = Window().Runner().Notice();
    if (notice.isVisible() && notice.Text().startsWith(QStringLiteral("Wartet"))) {
      waiting = notice.Text();
      test_support::SaveScreenshot(notice, QStringLiteral("status_notice_waiting_for_lock"));
    }
    // The other program lets go (at the latest after five seconds).
    if (!waiting.isEmpty() || clock.elapsed() > 5000) {
      watch.stop();
      fs::remove(lock);
    }
  });
  watch.start(10);
  Window().ReadNode();
  EXPECT_EQ(waiting, QStringLiteral("Wartet auf Hochberg/Enc1 (benutzt von %1, PID %2)…")
                         .arg(QString::fromStdString(program))
                         .arg(other));
  EXPECT_TRUE(Status().startsWith(QStringLiteral("Preset 1 von Hochberg/Enc1 gelesen")))
      << Status().toStdString();
}

// A lock folder that cannot be made, even by root (it would lie below a
// plain file), is said once; every operation goes on without the lock.
TEST_F(SharedWindowTest, AnUnusableLockFolderIsSaidOnceAndReadsGoOn) {
  WriteFile(work_.path() / "plain-file", "");
  environment_.Set("TARVO_LOCK_DIR", (work_.path() / "plain-file" / "locks").string());
  ModalBoxes boxes;
  for (const int preset : {1, 2}) {
    Show({"Hochberg", "Enc1", preset});
    Window().ReadNode();
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Preset %1 von Hochberg/Enc1 gelesen").arg(preset)))
        << Status().toStdString();
  }
  ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(boxes.texts[0].startsWith(
      QStringLiteral("Sperrordner '%1' nicht beschreibbar")
          .arg(QString::fromStdString((work_.path() / "plain-file" / "locks").string()))))
      << boxes.texts[0].toStdString();
}

}  // namespace
}  // namespace tarvo::shell
