// "Vergleichen..." and the history from the main window, against the encoder
// simulator in the same process: a live comparison lists what another client
// changed, a send is kept byte for byte, a kept state can be put back into
// the file, and a history that cannot be written never fails a send.
#include "config/compare/qt/compare_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "config/history/history_store.h"
#include "config/shell/qt/config_main_dlg.h"
#include "config_window_fixture.h"
#include "support/sample_records.h"
#include "support/temporary_folder.h"
#include "support/window_test_support.h"

namespace tarvo::shell {
namespace {

namespace fs = std::filesystem;
using test_support::ModalBoxes;

std::vector<uint8_t> Bytes(const device::PresetRecord& record) {
  const auto image = record.ToBytes();
  return {image.begin(), image.end()};
}

class CompareWindowTest : public test_support::ConfigWindowFixture {
 protected:
  void SetUp() override {
    ConfigWindowFixture::SetUp();
    AddEncoder("Berg", "Enc1");
    ASSERT_TRUE(Database().SavePresetRecord(kEncoder, 3, saved_));
  }

  database::LocationDatabase Database() const { return database::LocationDatabase(work_.path()); }
  std::vector<uint8_t> PresetFile() const {
    const std::string content = test_support::ReadFile(EncoderFile("Berg", "Enc1", "Preset-3.dat"));
    return {content.begin(), content.end()};
  }
  database::NodeId Preset3() {
    const database::LocationTree& tree = Window().Tree();
    const database::NodeId encoder = tree.Node(tree.TopLevel()[0]).children.at(0);
    return tree.Node(encoder).children.at(2);
  }

  // Opens the comparison of the selected node, runs `steps` on it once it is
  // up and closes it.
  void CompareWith(const std::function<void(compare::CompareDlg&)>& steps) {
    ModalBoxes boxes;
    bool handled = false;
    boxes.other = [&](QWidget* modal) {
      auto* dialog = qobject_cast<compare::CompareDlg*>(modal);
      if (dialog == nullptr || handled) {
        return false;
      }
      handled = true;
      // Not from inside the boxes' own timer: the steps open boxes of their own.
      QTimer::singleShot(0, dialog, [&steps, dialog] {
        steps(*dialog);
        dialog->reject();
      });
      return true;
    };
    Window().CompareNode();
    EXPECT_TRUE(handled);
  }

  const database::EncoderRef kEncoder{"Berg", "Enc1"};
  const device::PresetRecord saved_ = test_support::InRangePreset({}, 3);
};

TEST_F(CompareWindowTest, LiveComparisonListsWhatAnotherClientChangedAndChangesNothing) {
  encoder_.Modify([this](sim::EncoderState& state) {
    state.presets[2] = saved_;
    state.presets[2].MaxDeviation = 65.0;
  });
  Select(Preset3());
  const std::vector<uint8_t> before = PresetFile();
  QStringList rows;
  QString summary;
  CompareWith([&](compare::CompareDlg& dialog) {
    dialog.Compare();
    rows = dialog.RowTexts();
    summary = dialog.Summary();
  });
  EXPECT_EQ(rows, QStringList{QStringLiteral("maximaler Hub: 70.0 kHz | 65.0 kHz")});
  EXPECT_EQ(summary, QStringLiteral("1 Feld unterscheidet sich."));
  EXPECT_EQ(PresetFile(), before);
  EXPECT_DOUBLE_EQ(Window().Records().preset.MaxDeviation, 70.0);
  // The live read is a read like any other: it is kept.
  const auto entries = history::HistoryStore(history_folder_).List(kEncoder);
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_EQ(entries[0].direction, history::Direction::kRead);
  EXPECT_EQ(entries[0].record, history::RecordId{3});
}

TEST_F(CompareWindowTest, ASendIsKeptAndAKeptStateCanBePutBackIntoTheFile) {
  Select(Preset3());
  ModalBoxes boxes;
  Click("send");
  const history::HistoryStore history(history_folder_);
  const auto entries = history.List(kEncoder);
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_EQ(entries[0].direction, history::Direction::kSent);
  const auto kept = history.Load(entries[0]);
  ASSERT_TRUE(kept);
  // What was sent is what the file held when "Senden" saved it.
  EXPECT_EQ(*kept, Bytes(saved_));
  EXPECT_EQ(*kept, PresetFile());
  EXPECT_DOUBLE_EQ(encoder_.State().presets[2].MaxDeviation, 70.0);
  const std::vector<uint8_t> on_the_encoder = Bytes(encoder_.State().presets[2]);

  // Someone changes the file afterwards.
  device::PresetRecord changed = saved_;
  changed.MaxDeviation = 50.0;
  ASSERT_TRUE(Database().SavePresetRecord(kEncoder, 3, changed));
  Window().Model().ReloadNode();

  QStringList rows;
  QString after_restore;
  CompareWith([&](compare::CompareDlg& dialog) {
    dialog.findChild<QRadioButton*>(QStringLiteral("sourceHistory"))->setChecked(true);
    dialog.Compare();
    rows = dialog.RowTexts();
    dialog.RestoreEntry();  // the question is answered "Übernehmen"
    after_restore = dialog.Summary();
  });
  EXPECT_EQ(rows, QStringList{QStringLiteral("maximaler Hub: 50.0 kHz | 70.0 kHz")});
  EXPECT_EQ(after_restore, QStringLiteral("Keine Unterschiede."));
  EXPECT_EQ(PresetFile(), Bytes(saved_));
  EXPECT_DOUBLE_EQ(Window().Records().preset.MaxDeviation, 70.0);
  // Put back, not sent: the encoder still holds what it held.
  EXPECT_EQ(Bytes(encoder_.State().presets[2]), on_the_encoder);
  // The status line says what was put back and that it is not sent yet.
  const QString line = Window().findChild<QLabel*>(QStringLiteral("lastOperation"))->text();
  EXPECT_TRUE(
      line.startsWith(QStringLiteral("Preset 3 von Berg/Enc1 aus dem Verlauf wiederhergestellt: die "
                                     "Datei weicht jetzt vom Encoder ab")))
      << line.toStdString();
}

// "Alle Felder" on a device record: the 80 reserved bytes are cut to their
// first eight, so the columns after them stay in view.
TEST_F(CompareWindowTest, AllFieldsOfADeviceRecordKeepTheReservedBytesShort) {
  const database::LocationTree& tree = Window().Tree();
  Select(tree.Node(tree.TopLevel()[0]).children.at(0));
  QStringList rows;
  CompareWith([&rows](compare::CompareDlg& dialog) {
    dialog.findChild<QCheckBox*>(QStringLiteral("allFields"))->setChecked(true);
    dialog.Compare();
    rows = dialog.RowTexts();
  });
  // The long run, cut: "00 00 00 00 00 00 00 00 … (80 Bytes)".
  const auto cut = std::find_if(rows.begin(), rows.end(), [](const QString& row) {
    return row.startsWith(QStringLiteral("Reserviert (Bytes ")) && row.contains(QStringLiteral(" Bytes)"));
  });
  EXPECT_NE(cut, rows.end()) << rows.join(QStringLiteral("\n")).toStdString();
  for (const QString& row : rows) {
    EXPECT_LT(row.size(), 120) << row.toStdString();
  }
}

TEST_F(CompareWindowTest, AHistoryThatCannotBeWrittenNeverFailsTheSend) {
  // A file where the history's folder would go: fails as root too.
  history_folder_ = work_.path() / "blocked";
  test_support::WriteFile(history_folder_, "in the way");
  Select(Preset3());
  ModalBoxes boxes;
  Click("send");
  const QString line = Find<QLabel>("lastOperation")->text();
  EXPECT_TRUE(line.startsWith(QStringLiteral("Preset 3 an Berg/Enc1 gesendet ("))) << line.toStdString();
  EXPECT_TRUE(line.contains(QStringLiteral("Verlauf nicht gespeichert"))) << line.toStdString();
  EXPECT_DOUBLE_EQ(encoder_.State().presets[2].MaxDeviation, 70.0);
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('|')).toStdString();
}

}  // namespace
}  // namespace tarvo::shell
