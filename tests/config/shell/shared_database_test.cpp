// Two windows on one database folder, as two TarvoConfig windows (or a
// window and a colleague's) are: no edit is lost without a question.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/database/database_test_support.h"
#include "config/shell/main_window_model.h"

namespace tarvo::shell {
namespace {

namespace fs = std::filesystem;
using test_support::AsText;
using test_support::ReadFile;
using test_support::TempWorkingDirectory;
using test_support::WriteFile;

class QuietSheet : public pages::PropertySheet {
 public:
  void ShowPresetPages() override {}
  void ShowEncoderPages(bool /*with_correction_page*/) override {}
  void ShowLocationPage() override {}
  void RefreshActivePage() override { ++refreshes; }
  // There is nothing to collect from a page, because the tests write straight into the records;
  // reporting success lets the model go on.
  bool StoreActivePage() override { return true; }
  bool ValidateActivePage() override { return true; }
  // Agreeing here means that a send which does not run was not turned down by the sheet.
  bool ConfirmSend() override { return true; }
  int refreshes = 0;
};

class NoButtons : public DataButtons {
 public:
  void EnableDataButtons(bool /*enabled*/) override {}
};

// Answers at once from a field the test sets, and logs every question in order, so a test can also
// prove that none was asked.
class ScriptedQuestion : public ChangedFileQuestion {
 public:
  ChangedFileAnswer Ask(const ChangedFile& file) override {
    asked.push_back(file.encoder.location + "/" + file.encoder.encoder + " " + file.file_name);
    return answer;
  }
  // Keeps both sides for the test to inspect. Until the first call compared_on_disk holds no
  // value, which is how SecondToLeave tells whether a comparison took place.
  void Compare(const ChangedFile& file) override {
    compared_on_disk = file.on_disk;
    compared_window = file.window_image;
  }
  // A test that sets no answer gets Cancel: the window stays on its node and the file is left as
  // it is.
  ChangedFileAnswer answer = ChangedFileAnswer::kCancel;
  std::vector<std::string> asked;
  database::FileContent compared_on_disk;
  std::vector<std::uint8_t> compared_window;
};

// One TarvoConfig window: its own tree, records and pages over the shared folder.
struct Window {
  // The model receives the address of question, so a Window must stay where it was built. Open
  // puts it on the heap, where handing on the unique_ptr does not move it.
  explicit Window(const database::LocationDatabase& shared) : database(shared), tree(shared) {
    model.SetChangedFileQuestion(&question);
    model.Start();
  }
  // Matches labels on two levels, location and then encoder. Preset 0 means the encoder node
  // itself; presets count from 1, so preset 6 is child 5, and at() throws if there are too few
  // children. A miss fails the test but still returns kNoNode.
  database::NodeId Find(const std::string& location, const std::string& encoder_label, int preset = 0) const {
    for (const database::NodeId top : tree.TopLevel()) {
      if (tree.Node(top).label != location) {
        continue;
      }
      for (const database::NodeId encoder : tree.Node(top).children) {
        if (tree.Node(encoder).label == encoder_label) {
          return preset == 0 ? encoder : tree.Node(encoder).children.at(static_cast<std::size_t>(preset - 1));
        }
      }
    }
    ADD_FAILURE() << "no node " << location << "/" << encoder_label;
    return database::kNoNode;
  }
  database::NodeId FindLocation(const std::string& location) const {
    for (const database::NodeId top : tree.TopLevel()) {
      if (tree.Node(top).label == location) {
        return top;
      }
    }
    ADD_FAILURE() << "no location " << location;
    return database::kNoNode;
  }
  // Keeps the two-step order of a selection: the model is first asked whether the current node may
  // be left, which can save or raise the question. Only on true is the new node announced, so
  // after false the old node stays selected.
  bool Select(database::NodeId node) {
    if (!model.OnSelectionChanging()) {
      return false;
    }
    model.OnSelectionChanged(node);
    return true;
  }

  // Only borrowed, so the database must outlive the window. In the fixture it is declared before
  // the two windows and is therefore destroyed after them.
  const database::LocationDatabase& database;
  database::LocationTree tree;
  device::ParameterRecords records;
  QuietSheet sheet;
  NoButtons buttons;
  ScriptedQuestion question;
  // Declared last, so it is built after the members passed to it and destroyed before them.
  MainWindowModel model{database, tree, records, sheet, buttons};
};

class TwoWindows : public testing::Test {
 protected:
  void SetUp() override {
    folder = work.MakeEncoder("Hochberg", "Enc1");
    work.MakeEncoder("Hochberg", "Enc2");
    // A location without an encoder: the tests select it just to leave the preset.
    fs::create_directories(work.Data() / "Alm");
    device::DeviceRecord device;
    device.Language = 1;
    WriteFile(folder / "device.dat", AsText(device.ToBytes()));
    original.PresetNumber = 6;
    original.PilotLevel = 6.8;
    original.InputLevel = 40.0;
    WriteFile(folder / "Preset-6.dat", AsText(original.ToBytes()));
    // Both windows open after the files are written, so they start from the same preset: pilot
    // level 6.8, input level 40.
    one = Open();
    two = Open();
  }

  std::unique_ptr<Window> Open() const { return std::make_unique<Window>(database); }
  // Reads the file afresh on each call into a new record, so the result shows the disk and not the
  // records of either window.
  device::PresetRecord PresetOnDisk() const {
    const std::string text = ReadFile(folder / "Preset-6.dat");
    device::PresetRecord record;
    record.ApplyBytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return record;
  }

  TempWorkingDirectory work;
  database::LocationDatabase database{work.path()};
  fs::path folder;
  device::PresetRecord original;
  std::unique_ptr<Window> one;
  std::unique_ptr<Window> two;
};

// Window 2 edits, window 1 only looked: window 1 leaving keeps window 2's value.
TEST_F(TwoWindows, LookingWindowLeavesAnotherWindowsEditOnDisk) {
  ASSERT_TRUE(one->Select(one->Find("Hochberg", "Enc1", 6)));
  ASSERT_TRUE(two->Select(two->Find("Hochberg", "Enc1", 6)));
  two->records.preset.PilotLevel = 7.3;
  ASSERT_TRUE(two->Select(two->FindLocation("Alm")));
  EXPECT_EQ(PresetOnDisk().PilotLevel, 7.3);

  // Window 1 still holds 6.8 in its records. Writing them on leaving without checking for edits
  // would put 6.8 back over 7.3.
  ASSERT_TRUE(one->Select(one->FindLocation("Alm")));
  EXPECT_EQ(PresetOnDisk().PilotLevel, 7.3);
  EXPECT_TRUE(one->question.asked.empty());
}

// Both edit different fields: the second to leave is asked, and each answer
// does what it says to the file and to the window.
struct AnswerRow {
  const char* name;
  ChangedFileAnswer answer;
  bool leaves;             // the selection may move on
  double pilot_on_disk;    // window 2 wrote 7.3, window 1 holds 6.8
  double input_on_disk;    // window 1 wrote 55, window 2 holds 40
  double input_in_window;  // what window 1 shows afterwards
  bool compared;
};

class SecondToLeave : public TwoWindows, public testing::WithParamInterface<AnswerRow> {};

TEST_P(SecondToLeave, IsAskedAndTheAnswerHolds) {
  const AnswerRow& row = GetParam();
  ASSERT_TRUE(one->Select(one->Find("Hochberg", "Enc1", 6)));
  ASSERT_TRUE(two->Select(two->Find("Hochberg", "Enc1", 6)));
  two->records.preset.PilotLevel = 7.3;
  one->records.preset.InputLevel = 55.0;
  // Window 2 leaves first and finds the file as it loaded it, so it writes 7.3 and 40 without a
  // question; window 1 now holds 6.8 and 55 against that.
  ASSERT_TRUE(two->Select(two->FindLocation("Alm")));

  one->question.answer = row.answer;
  EXPECT_EQ(one->Select(one->FindLocation("Alm")), row.leaves);
  EXPECT_EQ(one->question.asked, (std::vector<std::string>{"Hochberg/Enc1 Preset-6.dat"}));
  EXPECT_EQ(PresetOnDisk().PilotLevel, row.pilot_on_disk);
  EXPECT_EQ(PresetOnDisk().InputLevel, row.input_on_disk);
  EXPECT_EQ(one->records.preset.InputLevel, row.input_in_window);
  EXPECT_EQ(one->question.compared_on_disk.has_value(), row.compared);
  if (row.compared) {
    EXPECT_EQ(AsText(*one->question.compared_on_disk), ReadFile(folder / "Preset-6.dat"));
    EXPECT_EQ(AsText(one->question.compared_window), AsText(one->records.preset.ToBytes()));
  }
  if (!row.leaves) {
    // Reload also ends here: it refreshes the values but does not move on, so the user has to
    // select again.
    EXPECT_EQ(one->model.LastSaveFailure(), SaveFailure::kChangedOnDisk);
    EXPECT_EQ(one->model.selected(), one->Find("Hochberg", "Enc1", 6));
  }
}

// A preset is written whole, not field by field. Overwrite therefore stores window 1's 55 together
// with its old 6.8, and window 2's 7.3 is gone; the other three answers leave 7.3 and 40 on disk.
INSTANTIATE_TEST_SUITE_P(
    TwoWindows, SecondToLeave,
    testing::Values(AnswerRow{"Cancel", ChangedFileAnswer::kCancel, false, 7.3, 40.0, 55.0, false},
                    AnswerRow{"Compare", ChangedFileAnswer::kCompare, false, 7.3, 40.0, 55.0, true},
                    AnswerRow{"Reload", ChangedFileAnswer::kReload, false, 7.3, 40.0, 40.0, false},
                    AnswerRow{"Overwrite", ChangedFileAnswer::kOverwrite, true, 6.8, 55.0, 55.0, false}),
    [](const testing::TestParamInfo<AnswerRow>& row) { return std::string(row.param.name); });

TEST_F(TwoWindows, ReloadedWindowLeavesWithoutAnotherQuestion) {
  ASSERT_TRUE(one->Select(one->Find("Hochberg", "Enc1", 6)));
  one->records.preset.InputLevel = 55.0;
  device::PresetRecord outside = original;
  outside.PilotLevel = 7.3;
  WriteFile(folder / "Preset-6.dat", AsText(outside.ToBytes()));
  one->question.answer = ChangedFileAnswer::kReload;
  ASSERT_FALSE(one->Select(one->FindLocation("Alm")));
  EXPECT_EQ(one->records.preset.PilotLevel, 7.3);

  // With Cancel set, an unexpected second question would hold the window back, so leaving succeeds
  // only if the reloaded file counts as the new starting point.
  one->question.answer = ChangedFileAnswer::kCancel;
  EXPECT_TRUE(one->Select(one->FindLocation("Alm")));
  EXPECT_EQ(one->question.asked.size(), 1U);
  EXPECT_EQ(ReadFile(folder / "Preset-6.dat"), AsText(outside.ToBytes()));
}

TEST_F(TwoWindows, FileDeletedMeanwhileCountsAsChanged) {
  ASSERT_TRUE(one->Select(one->Find("Hochberg", "Enc1", 6)));
  one->records.preset.InputLevel = 55.0;
  fs::remove(folder / "Preset-6.dat");
  // The default Cancel applies: the window stays and the file is not made again. Only the
  // Overwrite below creates it anew from the window's values.
  EXPECT_FALSE(one->Select(one->FindLocation("Alm")));
  EXPECT_FALSE(fs::exists(folder / "Preset-6.dat"));

  one->question.answer = ChangedFileAnswer::kOverwrite;
  EXPECT_TRUE(one->Select(one->FindLocation("Alm")));
  EXPECT_EQ(PresetOnDisk().InputLevel, 55.0);
}

// Deleted while only shown: nothing to load again, so the values stay on the
// pages; a window that changed nothing leaves without making the file again
// (with edits, leaving asks: FileDeletedMeanwhileCountsAsChanged).
TEST_F(TwoWindows, FileDeletedWhileShownKeepsTheValuesAndStaysDeleted) {
  ASSERT_TRUE(one->Select(one->Find("Hochberg", "Enc1", 6)));
  fs::remove(folder / "Preset-6.dat");
  EXPECT_EQ(one->model.OnFilesChangedOutside(), OutsideChange::kFileGone);
  EXPECT_EQ(one->records.preset.PilotLevel, 6.8);

  EXPECT_TRUE(one->Select(one->FindLocation("Alm")));
  EXPECT_TRUE(one->question.asked.empty());
  EXPECT_FALSE(fs::exists(folder / "Preset-6.dat"));
}

// "Speichern" and "Senden" save first, so they ask as leaving does.
TEST_F(TwoWindows, SaveAndSendAskToo) {
  ASSERT_TRUE(one->Select(one->Find("Hochberg", "Enc1", 6)));
  one->records.preset.InputLevel = 55.0;
  device::PresetRecord outside = original;
  outside.PilotLevel = 7.3;
  WriteFile(folder / "Preset-6.dat", AsText(outside.ToBytes()));
  EXPECT_FALSE(one->model.SaveNode());

  // Counts the device operations. Each would return at least 1, so the -1 from SendNode cannot
  // come from one of them.
  class NoOperations : public device::EncoderOperations {
   public:
    int ReadDeviceSettings(const link::ConnectionSettings& /*c*/) override { return ++runs; }
    int ReadPreset(const link::ConnectionSettings& /*c*/) override { return ++runs; }
    int WriteDeviceSettings(const link::ConnectionSettings& /*c*/) override { return ++runs; }
    int WritePreset(const link::ConnectionSettings& /*c*/) override { return ++runs; }
    int runs = 0;
  } operations;
  EXPECT_EQ(one->model.SendNode(operations), -1);
  EXPECT_EQ(operations.runs, 0);
  // One question from SaveNode and one from SendNode: cancelling the first does not settle the
  // second.
  EXPECT_EQ(one->question.asked.size(), 2U);
  EXPECT_EQ(ReadFile(folder / "Preset-6.dat"), AsText(outside.ToBytes()));
}

TEST_F(TwoWindows, ShownNodeFollowsOutsideChangesUnlessItHoldsEdits) {
  const database::NodeId preset6 = one->Find("Hochberg", "Enc1", 6);
  ASSERT_TRUE(one->Select(preset6));
  EXPECT_EQ(one->model.OnFilesChangedOutside(), OutsideChange::kNone);

  device::PresetRecord outside = original;
  outside.PilotLevel = 7.3;
  WriteFile(folder / "Preset-6.dat", AsText(outside.ToBytes()));
  EXPECT_EQ(one->model.OnFilesChangedOutside(), OutsideChange::kReloaded);
  EXPECT_EQ(one->records.preset.PilotLevel, 7.3);
  // The reload made 7.3 the known state, so the same change is not reported twice.
  EXPECT_EQ(one->model.OnFilesChangedOutside(), OutsideChange::kNone);

  one->records.preset.InputLevel = 55.0;
  outside.PilotLevel = 8.0;
  WriteFile(folder / "Preset-6.dat", AsText(outside.ToBytes()));
  // With an edit pending the window takes nothing from the file: its own 55 stays, and the pilot
  // level remains 7.3 although the disk now says 8.0.
  EXPECT_EQ(one->model.OnFilesChangedOutside(), OutsideChange::kKeptValues);
  EXPECT_EQ(one->records.preset.InputLevel, 55.0);
  EXPECT_EQ(one->records.preset.PilotLevel, 7.3);
}

// A folder removed or renamed outside is reported as gone, not as a failed
// save, and writes nothing back (no folder is made again).
TEST_F(TwoWindows, EncoderFolderGoneIsReportedOnceAsGone) {
  struct Row {
    const char* name;
    void (*remove)(const fs::path& folder);
  };
  for (const Row& row :
       {Row{"removed", [](const fs::path& f) { fs::remove_all(f); }},
        Row{"renamed", [](const fs::path& f) { fs::rename(f, f.parent_path() / "Enc9"); }}}) {
    SCOPED_TRACE(row.name);
    // Each row removes or renames the folder, so each gets its own working directory, database and
    // window.
    TempWorkingDirectory shared;
    const fs::path enc2 = shared.MakeEncoder("Hochberg", "Enc2");
    const database::LocationDatabase db(shared.path());
    Window window(db);
    ASSERT_TRUE(window.Select(window.Find("Hochberg", "Enc2")));
    // A pending edit gives the window something to save; otherwise leaving without a write would
    // prove nothing.
    window.records.device.Language = 3;
    row.remove(enc2);

    EXPECT_EQ(window.model.OnFilesChangedOutside(), OutsideChange::kFolderGone);
    EXPECT_FALSE(window.Select(window.FindLocation("Hochberg")));
    EXPECT_EQ(window.model.LastSaveFailure(), SaveFailure::kFolderGone);
    ASSERT_TRUE(window.model.GoneEncoder().has_value());
    // The name is the one the window knew, also in the renamed row, where the folder is now Enc9.
    EXPECT_EQ(window.model.GoneEncoder()->encoder, "Enc2");
    EXPECT_FALSE(fs::exists(enc2));
    // Unlike a single deleted file, a missing folder raises no question; leaving is simply refused
    // with kFolderGone.
    EXPECT_TRUE(window.question.asked.empty());
  }
}

}  // namespace
}  // namespace tarvo::shell
