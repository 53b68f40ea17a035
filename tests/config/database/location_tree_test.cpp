/*
 * The tests follow the tree from the folders on disk to labelled nodes and back to the folder
 * behind a label. Build() reads the locations, encoders and connection files; after that, nodes
 * are reached by NodeId. The tree remembers the last connection numbers it read, so the order of
 * reads shows in the result for an encoder without tcp.txt. A fake dialog answers the properties
 * command, which has to write the file before the label may change.
 */
#include "config/database/location_tree.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/database/database_test_support.h"

namespace tarvo::database {
namespace {

using link::ConnectionSettings;
using test_support::ReadFile;
using test_support::TempWorkingDirectory;
using test_support::WriteFile;
namespace fs = std::filesystem;

struct CutRow {
  std::string label;
  std::string folder;
};

// The quotes keep an empty label visible in the test output.
std::ostream& operator<<(std::ostream& out, const CutRow& row) {
  return out << '"' << row.label << '"';
}

class LabelToFolder : public testing::TestWithParam<CutRow> {};

TEST_P(LabelToFolder, CutsBeforeTheLastDash) {
  EXPECT_EQ(FolderNameFromLabel(GetParam().label), GetParam().folder);
}

// The blanks before the dash go too, so "A - B - COM1" gives "A - B". Cutting at the last dash
// keeps earlier ones as part of the folder name, and a label without a dash is taken whole.
INSTANTIATE_TEST_SUITE_P(LocationTree, LabelToFolder,
                         testing::Values(CutRow{"Enc1 - 192.168.0.5", "Enc1"}, CutRow{"Enc1", "Enc1"},
                                         CutRow{"Enc1 - COM1", "Enc1"}, CutRow{"Enc1 - ", "Enc1"},
                                         CutRow{"A - B - COM1", "A - B"}, CutRow{"- COM1", ""},
                                         CutRow{"", ""}));

TEST(EncoderLabel, ShowsAddressForTcpAndPortOtherwise) {
  // The braces hold port name, address, TCP port, speed and acknowledge. The port name decides
  // which of the first two is shown.
  EXPECT_EQ(EncoderLabel("Enc1", {"TCP/IP", "10.0.0.7", "4001", 3, 1}), "Enc1 - 10.0.0.7");
  EXPECT_EQ(EncoderLabel("Enc1", {"COM3", "10.0.0.7", "4001", 3, 1}), "Enc1 - COM3");
  // Only the exact spelling selects TCP.
  EXPECT_EQ(EncoderLabel("Enc1", {"tcp/ip", "10.0.0.7", "", 3, 1}), "Enc1 - tcp/ip");
}

TEST(EncoderLabel, IsCutToItsLimitAtACharacterBoundary) {
  // 46 + 2 bytes for the name and 3 for " - " use up the limit, so nothing of "COM1" fits any
  // more.
  const std::string name = std::string(46, 'x') + "\xC3\xA4";  // 46 letters and "ä"
  const std::string label = EncoderLabel(name, {"COM1", "", "", 3, 1});
  EXPECT_EQ(label, name + " - ");  // exactly 51 bytes
  // Here the name alone has 52 bytes. A cut at 51 would split the two-byte letter, so the label
  // ends one byte earlier, at 50.
  const std::string longer = EncoderLabel(std::string(50, 'y') + "\xC3\xA4", {"COM1", "", "", 3, 1});
  EXPECT_EQ(longer, std::string(50, 'y'));  // the "ä" would need bytes 51 and 52
  EXPECT_LE(longer.size(), kMaxEncoderLabelLength);
}

// Plays the user: ok chooses between OK and Cancel, and answer holds what was typed in.
class FakeDialog : public EncoderPropertiesDialog {
 public:
  bool Run(ConnectionSettings& values) override {
    ++runs;
    // Copied before the answer overwrites it, so a test can check what the command put into the
    // dialog.
    shown = values;
    if (ok) {
      values = answer;
    }
    return ok;
  }

  bool ok = true;
  ConnectionSettings answer;
  ConnectionSettings shown;
  int runs = 0;
};

class TreeOnDisk : public testing::Test {
 protected:
  // Three encoders under Berg cover TCP, a serial port and a missing tcp.txt, and Alm has no
  // encoder at all. Build() comes last because it takes the labels from the files as they are at
  // that moment.
  void SetUp() override {
    WriteFile(work.MakeEncoder("Berg", "Enc1") / "tcp.txt", "192.168.0.5\r\n4001\r\nTCP/IP\r\n3\r\n1\r\n");
    // "enc2" sorts behind "Empty" and "Enc1", so its 4 and 0 are the last numbers read during
    // Build(). Two tests below rely on that.
    WriteFile(work.MakeEncoder("Berg", "enc2") / "tcp.txt", "0.0.0.0\n\nCOM1\n4\n0\n");
    work.MakeEncoder("Berg", "Empty");
    fs::create_directories(work.Data() / "Alm");
    tree.Build();
  }

  // Looks at one level only: the children of parent, or the top level when parent is kNoNode.
  // Gives kNoNode if no label matches, so a misspelled parent label makes the search start at the
  // top level.
  NodeId Find(const std::string& label, NodeId parent = kNoNode) const {
    // The top-level branch creates a temporary vector; binding it to a const reference keeps it
    // alive for the loop.
    const auto& ids = parent == kNoNode ? std::vector<NodeId>(tree.TopLevel().begin(), tree.TopLevel().end())
                                        : tree.Node(parent).children;
    for (const NodeId id : ids) {
      if (tree.Node(id).label == label) {
        return id;
      }
    }
    return kNoNode;
  }

  std::vector<std::string> Labels(const std::vector<NodeId>& ids) const {
    std::vector<std::string> labels;
    for (const NodeId id : ids) {
      labels.push_back(tree.Node(id).label);
    }
    return labels;
  }

  // The order matters: the database is built from the path of work and the tree from the database,
  // and they are destroyed in reverse.
  TempWorkingDirectory work;
  LocationDatabase database{work.path()};
  LocationTree tree{database};
};

TEST_F(TreeOnDisk, BuildsLocationsEncodersAndPresets) {
  EXPECT_EQ(Labels({tree.TopLevel().begin(), tree.TopLevel().end()}),
            (std::vector<std::string>{"Alm", "Berg"}));
  const NodeId alm = Find("Alm");
  EXPECT_TRUE(tree.Node(alm).children.empty());  // a location without encoders is a leaf
  EXPECT_EQ(tree.Depth(alm), 1);
  EXPECT_EQ(tree.ImageIndex(alm), kLocationImage);

  const NodeId berg = Find("Berg");
  // "Empty" has no connection file and so no port name, and its label is the bare folder name
  // without " - ".
  EXPECT_EQ(Labels(tree.Node(berg).children),
            (std::vector<std::string>{"Empty", "Enc1 - 192.168.0.5", "enc2 - COM1"}));

  const NodeId empty = Find("Empty", berg);
  EXPECT_EQ(tree.Depth(empty), 2);
  EXPECT_EQ(tree.ImageIndex(empty), kEncoderImage);
  EXPECT_EQ(Labels(tree.Node(empty).children),
            (std::vector<std::string>{"Preset-1", "Preset-2", "Preset-3", "Preset-4", "Preset-5", "Preset-6",
                                      "Preset-7", "Preset-8"}));
  // Index 4 is Preset-5. Its encoder is found through the parent, while a location has none to
  // give.
  const NodeId preset = tree.Node(empty).children[4];
  EXPECT_EQ(tree.Depth(preset), 3);
  EXPECT_EQ(tree.ImageIndex(preset), kPresetImage);
  EXPECT_EQ(tree.EncoderOf(preset), (EncoderRef{"Berg", "Empty"}));
  EXPECT_FALSE(tree.EncoderOf(berg).has_value());
}

TEST_F(TreeOnDisk, EncoderLabelResolvesToItsFolder) {
  const NodeId enc1 = Find("Enc1 - 192.168.0.5", Find("Berg"));
  ASSERT_NE(enc1, kNoNode);
  EXPECT_EQ(tree.EncoderOf(enc1), (EncoderRef{"Berg", "Enc1"}));
}

TEST_F(TreeOnDisk, ConnectionOfPresetIsItsEncodersReadAnew) {
  const NodeId enc1 = Find("Enc1 - 192.168.0.5", Find("Berg"));
  const NodeId preset = tree.Node(enc1).children[0];
  ConnectionSettings connection;
  // The result is the depth of the node: 3 for a preset, 2 for an encoder, 1 for a location, and
  // -1 for no node.
  EXPECT_EQ(tree.ConnectionOfNode(preset, connection), 3);
  EXPECT_EQ(connection, (ConnectionSettings{"TCP/IP", "192.168.0.5", "4001", 3, 1}));

  // Changes the file behind the tree without a new Build(). The next call has to return 4002, so
  // the values cannot come from the nodes.
  WriteFile(work.Data() / "Berg/Enc1/tcp.txt", "192.168.0.5\r\n4002\r\nTCP/IP\r\n3\r\n0\r\n");
  EXPECT_EQ(tree.ConnectionOfNode(preset, connection), 3);
  EXPECT_EQ(connection.TcpPort, "4002");
  EXPECT_EQ(connection.ReadAck, 0);
}

TEST_F(TreeOnDisk, ConnectionOfLocationOrNoNode) {
  ConnectionSettings connection{"x", "y", "z", 1, 1};
  EXPECT_EQ(tree.ConnectionOfNode(kNoNode, connection), -1);
  EXPECT_EQ(tree.ConnectionOfNode(Find("Alm"), connection), 1);
  // A location has no connection, so the texts the caller passed in are cleared.
  EXPECT_EQ(connection.PortName, "");
  EXPECT_EQ(connection.IpAddress, "");
}

TEST_F(TreeOnDisk, EncoderWithoutConnectionFileKeepsLastNumbersAndClearsTexts) {
  // enc2 was read last while building: SpeedIndex 4, ReadAck 0.
  ConnectionSettings connection;
  EXPECT_EQ(tree.ConnectionOfNode(Find("Empty", Find("Berg")), connection), 2);
  // The local settings start with 3 and 2, so 4 and 0 can only come from what the tree remembers.
  EXPECT_EQ(connection, (ConnectionSettings{"", "", "", 4, 0}));
}

struct PropertiesRow {
  std::string label;
  ConnectionSettings answer;
  std::string new_label;
  std::string file;
};

std::ostream& operator<<(std::ostream& out, const PropertiesRow& row) {
  return out << row.label;
}

// Takes WithParamInterface because TreeOnDisk already derives from testing::Test; TestWithParam
// would bring in that base a second time.
class PropertiesCommand : public TreeOnDisk, public testing::WithParamInterface<PropertiesRow> {};

TEST_P(PropertiesCommand, WritesConnectionFileAndRelabels) {
  const NodeId enc1 = Find("Enc1 - 192.168.0.5", Find("Berg"));
  FakeDialog dialog;
  dialog.answer = GetParam().answer;
  EXPECT_TRUE(tree.RunPropertiesCommand(enc1, dialog));
  // The dialog has to open with the values from the file, not with empty fields.
  EXPECT_EQ(dialog.shown, (ConnectionSettings{"TCP/IP", "192.168.0.5", "4001", 3, 1}));
  EXPECT_EQ(tree.Node(enc1).label, GetParam().new_label);
  EXPECT_EQ(ReadFile(work.Data() / "Berg/Enc1/tcp.txt"), GetParam().file);
  // The label has changed, but the folder found through it must still be Enc1.
  EXPECT_EQ(tree.EncoderOf(enc1), (EncoderRef{"Berg", "Enc1"}));
}

INSTANTIATE_TEST_SUITE_P(LocationTree, PropertiesCommand,
                         testing::Values(PropertiesRow{"serial port",
                                                       {"COM3", "192.168.0.5", "4001", 2, 0},
                                                       "Enc1 - COM3",
                                                       "192.168.0.5\r\n4001\r\nCOM3\r\n2\r\n0\r\n"},
                                         PropertiesRow{"TCP/IP",
                                                       {"TCP/IP", "10.0.0.7", "", 3, 1},
                                                       "Enc1 - 10.0.0.7",
                                                       "10.0.0.7\r\n\r\nTCP/IP\r\n3\r\n1\r\n"}));

TEST_F(TreeOnDisk, PropertiesOnEncoderWithoutFileStartsEmptyAndCreatesIt) {
  const NodeId empty = Find("Empty", Find("Berg"));
  FakeDialog dialog;
  dialog.answer = {"COM2", "127.0.0.1", "", 1, 1};
  EXPECT_TRUE(tree.RunPropertiesCommand(empty, dialog));
  // Empty texts, with the numbers left over from enc2, the last encoder read.
  EXPECT_EQ(dialog.shown, (ConnectionSettings{"", "", "", 4, 0}));
  EXPECT_EQ(tree.Node(empty).label, "Empty - COM2");
  EXPECT_EQ(ReadFile(work.Data() / "Berg/Empty/tcp.txt"), "127.0.0.1\r\n\r\nCOM2\r\n1\r\n1\r\n");
}

TEST_F(TreeOnDisk, CancelledPropertiesWriteNothing) {
  const NodeId enc1 = Find("Enc1 - 192.168.0.5", Find("Berg"));
  const std::string before = ReadFile(work.Data() / "Berg/Enc1/tcp.txt");
  FakeDialog dialog;
  dialog.ok = false;
  EXPECT_FALSE(tree.RunPropertiesCommand(enc1, dialog));
  // Shows that the dialog did open, so the unchanged label and file are due to the cancel.
  EXPECT_EQ(dialog.runs, 1);
  EXPECT_EQ(tree.Node(enc1).label, "Enc1 - 192.168.0.5");
  EXPECT_EQ(ReadFile(work.Data() / "Berg/Enc1/tcp.txt"), before);
}

TEST_F(TreeOnDisk, PropertiesOnlyForEncoders) {
  FakeDialog dialog;
  const NodeId enc1 = Find("Enc1 - 192.168.0.5", Find("Berg"));
  // No node, a location and a preset: each is turned away before the dialog opens, as the count of
  // 0 below confirms.
  for (const NodeId node : {kNoNode, Find("Alm"), tree.Node(enc1).children[0]}) {
    EXPECT_FALSE(tree.RunPropertiesCommand(node, dialog));
  }
  EXPECT_EQ(dialog.runs, 0);
}

TEST_F(TreeOnDisk, UnwritableConnectionFileKeepsTheLabel) {
  const NodeId enc1 = Find("Enc1 - 192.168.0.5", Find("Berg"));
  fs::remove(work.Data() / "Berg/Enc1/tcp.txt");
  // A folder with content in place of tcp.txt makes the write fail, even for root, whom file
  // permissions would not stop.
  fs::create_directories(work.Data() / "Berg/Enc1/tcp.txt/blocked");
  FakeDialog dialog;
  dialog.answer = {"COM3", "", "", 3, 1};
  EXPECT_FALSE(tree.RunPropertiesCommand(enc1, dialog));
  EXPECT_EQ(dialog.runs, 1);
  // The user had confirmed COM3, but the label must go on showing what is on disk.
  EXPECT_EQ(tree.Node(enc1).label, "Enc1 - 192.168.0.5");
}

TEST(LocationTree, RebuildReplacesTheNodes) {
  TempWorkingDirectory work;
  work.MakeEncoder("Berg", "Enc1");
  LocationDatabase database(work.path());
  LocationTree tree(database);
  tree.Build();
  tree.Build();
  EXPECT_EQ(tree.TopLevel().size(), 1u);
  // One location, one encoder and eight presets. A second Build() that added to the old nodes
  // would give 20.
  EXPECT_EQ(tree.NodeCount(), 1u + 1u + 8u);
}

}  // namespace
}  // namespace tarvo::database
