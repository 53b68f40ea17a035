// tarvoctl keeping the history of the database's encoders, run as a process
// against in-process simulated encoders: what is kept for which command,
// what is left out, and that a history that cannot be kept never fails the
// command.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "config/device/records.h"
#include "row_name.h"
#include "support/loopback.h"
#include "support/sample_records.h"
#include "support/simulator.h"
#include "support/temporary_folder.h"
#include "tools/sim/encoder.h"

namespace tarvo::ctl {
namespace {

namespace fs = std::filesystem;
using tarvo::test_support::ReadFile;
using tarvo::test_support::WriteBytes;
using test_support::ChildProcess;
using test_support::Outcome;

// Turns record bytes into a string, so that they compare directly with the contents ReadFile
// returns. The iterator pair keeps zero bytes, which a C string would end at.
std::string Text(std::span<const uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// One simulated encoder in this process, so the test can see what it holds.
struct SimulatedEncoder {
  sim::Encoder encoder;
  // Has to stay below the encoder: it is built from a reference to it, and members are destroyed
  // in reverse order, so the servers are gone before the encoder is.
  test_support::SimulatorServers servers{encoder};
};

// Gives each test its own database, configuration, ports and data folder below one temporary
// folder. Tests start or add encoders first, then run tarvoctl to its end and look at the files it
// left and at the encoder's state.
class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with an empty
    // base path. The data folder is deliberately not among those created here, because some tests
    // check that the tool did not make it.
    ASSERT_FALSE(folder_.path().empty());
    dir_ = folder_.path();
    fs::create_directories(dir_ / "config");
    fs::create_directories(dir_ / "ports");
  }

  std::map<std::string, std::string> Environment() const {
    // The three variables point the tool into the temporary folder, so neither the user's own
    // settings nor their history can influence a test or be changed by it.
    return {{"XDG_CONFIG_HOME", (dir_ / "config").string()},
            {"TARVO_PORTS_DIR", (dir_ / "ports").string()},
            {"XDG_DATA_HOME", data_home_.string()}};
  }

  // A simulated encoder on a loopback port; answers it.
  sim::Encoder& StartEncoder(const std::string& name) {
    // The map owns each encoder through a pointer, so the reference handed out stays valid while
    // more encoders are added. Starting a second one under the same name destroys the first and
    // leaves earlier references to it dangling.
    auto& simulated = encoders_[name];
    simulated = std::make_unique<SimulatedEncoder>();
    // An EXPECT, since the ASSERT macros can only be used in functions returning void. The port is
    // known once the server listens, so the database entry is written after this.
    EXPECT_TRUE(simulated->servers.ServeTcp());
    AddEncoder(name, std::to_string(simulated->servers.TcpPort()));
    return simulated->encoder;
  }

  // LOCATION/ENCODER in the database with tcp.txt naming the port.
  void AddEncoder(const std::string& name, const std::string& tcp_port) {
    // The slash in the name makes two folder levels, location and encoder, and create_directories
    // makes both.
    const fs::path folder = dir_ / "LocationData" / name;
    fs::create_directories(folder);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a later Run starts the tool.
    std::ofstream(folder / "tcp.txt", std::ios::binary) << "127.0.0.1\r\n"
                                                        << tcp_port << "\r\nTCP/IP\r\n3\r\n1\r\n";
  }

  // Runs the tool with the temporary folder as its working directory, so relative arguments such
  // as "in.dat" or "out" land below dir_, and waits for its end before answering.
  Outcome Run(const std::vector<std::string>& args) {
    ChildProcess tool(TARVOCTL, args, Environment(), dir_);
    return tool.Finish();
  }

  fs::path HistoryOf(const std::string& name) const { return data_home_ / "tarvo-tools" / "history" / name; }

  // The entries' file names and contents, oldest first.
  std::vector<std::pair<std::string, std::string>> Entries(const std::string& name) const {
    std::vector<std::pair<std::string, std::string>> entries;
    // An encoder without a history folder counts as having no entries; the directory iterator
    // would throw on a missing folder.
    if (!fs::exists(HistoryOf(name))) {
      return entries;
    }
    for (const auto& file : fs::directory_iterator(HistoryOf(name))) {
      // The folder also holds last-seen, which is no entry and is left out here by its missing
      // extension.
      if (file.path().extension() == ".dat") {
        entries.emplace_back(file.path().filename().string(), ReadFile(file.path()));
      }
    }
    // Directory order is unspecified. The names begin with a fixed-width time, so sorting by name
    // is sorting by age; with equal times a name without the _NN suffix comes first, as '-' sorts
    // before '_'.
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  std::vector<std::string> EntryNames(const std::string& name) const {
    std::vector<std::string> names;
    for (const auto& [file, content] : Entries(name)) {
      names.push_back(file);
    }
    return names;
  }

  test_support::TemporaryFolder folder_{"tarvoctl-history"};
  fs::path dir_;
  // Initialised from folder_, so it must be declared after it. It cannot use dir_, which is still
  // empty until SetUp runs.
  fs::path data_home_ = folder_.path() / "data";
  std::map<std::string, std::unique_ptr<SimulatedEncoder>> encoders_;
};

// Matches the time that begins an entry's file name, with an optional two-digit suffix. The suffix
// is a capture group, so groups in a pattern that appends to this one are counted from 2.
const std::string kTime = R"(\d{8}T\d{6}\.\d{3}Z(_\d\d)?)";

// Follows one preset from the input file to the encoder and the history. The file says preset 1
// and the command says 3, and --set changes a level on the way, so an entry copied from the input
// file would not pass.
TEST_F(HistoryTest, ASendKeepsWhatTheEncoderReceived) {
  sim::Encoder& encoder = StartEncoder("Hochberg/Enc1");
  device::PresetRecord preset = test_support::InRangePreset();
  preset.MaxDeviation = 62.5;
  preset.InputSource = 2;
  preset.PresetNumber = 1;  // the command's number wins
  WriteBytes(dir_ / "in.dat", preset.ToBytes());
  const Outcome outcome =
      Run({"--encoder", "Hochberg/Enc1", "write-preset", "3", "in.dat", "--set", "HeadphoneLevel=-12.5"});
  ASSERT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_EQ(outcome.out + outcome.err, "");

  const auto entries = Entries("Hochberg/Enc1");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(std::regex_match(entries[0].first, std::regex(kTime + "-sent-preset-3\\.dat")))
      << entries[0].first;
  // The simulator's presets count from zero, so preset 3 is at index 2. The tool has ended by now,
  // so the state includes the whole send.
  const device::PresetRecord received = encoder.State().presets[2];
  EXPECT_EQ(received.HeadphoneLevel, -12.5) << "the change by --set went out";
  EXPECT_EQ(entries[0].second, Text(received.ToBytes())) << "the entry is what the encoder got";
  EXPECT_TRUE(fs::exists(HistoryOf("Hochberg/Enc1") / "last-seen"));
}

TEST_F(HistoryTest, AReadThatFindsNothingNewKeepsOnlyTheTime) {
  StartEncoder("Hochberg/Enc1");
  ASSERT_EQ(Run({"--encoder", "Hochberg/Enc1", "read-device"}).exit, 0);
  const auto first = Entries("Hochberg/Enc1");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(std::regex_match(first[0].first, std::regex(kTime + "-read-device\\.dat"))) << first[0].first;
  EXPECT_EQ(first[0].second.size(), device::kDeviceRecordSize);
  // The content is compared later, not the file's modification time, so the second read has to
  // write a different text.
  const std::string seen = ReadFile(HistoryOf("Hochberg/Enc1") / "last-seen");

  const Outcome again = Run({"--encoder", "Hochberg/Enc1", "read-device"});
  ASSERT_EQ(again.exit, 0) << again.err;
  EXPECT_EQ(again.err, "");
  // Compares names as well as bytes, so an entry replaced by an identical one under a newer time
  // would fail too.
  EXPECT_EQ(Entries("Hochberg/Enc1"), first);
  EXPECT_NE(ReadFile(HistoryOf("Hochberg/Enc1") / "last-seen"), seen) << "the contact is noted";
}

struct NothingKeptRow {
  std::string name;
  std::vector<std::string> global;  // before the command; "TCP" stands for --tcp to the encoder
  std::vector<std::string> command;
};

// GoogleTest finds this by the row's namespace and prints the name instead of the raw bytes of the
// parameter.
void PrintTo(const NothingKeptRow& row, std::ostream* out) {
  *out << row.name;
}

// Covers both ways to end up without a history: switched off by --no-history, or an encoder
// addressed by --tcp.
class NothingKeptTest : public HistoryTest, public ::testing::WithParamInterface<NothingKeptRow> {};

TEST_P(NothingKeptTest, LeavesTheDataFolderAlone) {
  StartEncoder("Hochberg/Enc1");
  // The port is chosen at run time, after the rows were written, which is why they carry a
  // placeholder that is replaced in the loop below.
  const std::string tcp = "127.0.0.1:" + std::to_string(encoders_["Hochberg/Enc1"]->servers.TcpPort());
  std::vector<std::string> args;
  for (const std::string& word : GetParam().global) {
    args.push_back(word == "TCP" ? tcp : word);
  }
  args.insert(args.end(), GetParam().command.begin(), GetParam().command.end());
  const Outcome outcome = Run(args);
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  // Nothing in the fixture creates this folder, so its existence could only come from the tool.
  EXPECT_FALSE(fs::exists(data_home_)) << "nothing made in the data folder";
}

// In the --tcp rows the address is that of Hochberg/Enc1, which is in the database, and still
// nothing is kept: the tool must not trace an address back to a database name.
INSTANTIATE_TEST_SUITE_P(
    Rows, NothingKeptTest,
    ::testing::Values(
        NothingKeptRow{
            "no history asked for", {"--no-history", "--encoder", "Hochberg/Enc1"}, {"read-device"}},
        NothingKeptRow{"no history for a backup of all", {"--no-history"}, {"backup", "--all", "out"}},
        NothingKeptRow{"no history for the clocks of all", {"--no-history"}, {"get-clock", "--all"}},
        NothingKeptRow{"tcp has no place in the database", {"--tcp", "TCP"}, {"read-preset", "1"}},
        NothingKeptRow{"tcp backup", {"--tcp", "TCP"}, {"backup", "out"}},
        NothingKeptRow{"tcp clock", {"--tcp", "TCP"}, {"set-clock"}}),
    test_support::RowName());

TEST_F(HistoryTest, ClockCommandsNoteTheContactOnly) {
  StartEncoder("Hochberg/Enc1");
  StartEncoder("Hochberg/Enc2");
  ASSERT_EQ(Run({"--encoder", "Hochberg/Enc1", "get-clock"}).exit, 0);
  EXPECT_TRUE(fs::exists(HistoryOf("Hochberg/Enc1") / "last-seen"));
  // Checked before the run over all encoders, which gives the second one its last-seen file as
  // well.
  EXPECT_FALSE(fs::exists(HistoryOf("Hochberg/Enc2")));
  ASSERT_EQ(Run({"set-clock", "--all"}).exit, 0);
  for (const char* name : {"Hochberg/Enc1", "Hochberg/Enc2"}) {
    EXPECT_TRUE(fs::exists(HistoryOf(name) / "last-seen")) << name;
    EXPECT_TRUE(Entries(name).empty()) << name;
  }
}

// ---------------------------------------------------------------------------
// A history that cannot be kept: one line, and the command's own status.

struct UnkeptRow {
  std::string name;
  bool needs_permissions;  // a read-only folder binds no one running as root
  // Makes the data folder unusable; answers the path the message names.
  fs::path (*spoil)(const fs::path& data_home);
  std::vector<std::string> command;
};

void PrintTo(const UnkeptRow& row, std::ostream* out) {
  *out << row.name;
}

// Mode 0500 lets the owner list and enter the folder but create nothing in it. The first thing to
// fail is therefore making the subfolder, and that is the path the message names.
fs::path ReadOnlyFolder(const fs::path& data_home) {
  fs::create_directories(data_home);
  fs::permissions(data_home, static_cast<fs::perms>(0500));
  return data_home / "tarvo-tools";
}

// Puts a file where the data folder itself belongs, which stops root as well. The message then
// names the data folder, not a path below it.
fs::path FileInTheWay(const fs::path& data_home) {
  test_support::WriteFile(data_home, "a file, not a folder");
  return data_home;
}

class UnkeptTest : public HistoryTest, public ::testing::WithParamInterface<UnkeptRow> {};

TEST_P(UnkeptTest, IsOneLineAndNoFailure) {
  const UnkeptRow& row = GetParam();
  if (row.needs_permissions && ::geteuid() == 0) {
    GTEST_SKIP() << "root writes into read-only folders";
  }
  StartEncoder("Hochberg/Enc1");
  WriteBytes(dir_ / "in.dat", test_support::InRangePreset().ToBytes());
  // Spoiled after the encoder and the input file are ready; both live outside the data folder, so
  // the history is the only thing that can fail.
  const fs::path named = row.spoil(data_home_);
  const Outcome outcome = Run(row.command);
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  // The returned path tells the two cases apart: FileInTheWay returns the data folder itself,
  // ReadOnlyFolder a path below it.
  const std::string reason = named == data_home_ ? "Not a directory" : "Permission denied";
  // Compares the whole of stderr, so a backup with nine records to keep must still complain once
  // and not nine times.
  EXPECT_EQ(outcome.err, "tarvoctl: Verlauf nicht gespeichert: " + named.string() + ": " + reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UnkeptTest,
    ::testing::Values(
        UnkeptRow{"read only folder",
                  true,
                  ReadOnlyFolder,
                  {"--encoder", "Hochberg/Enc1", "write-preset", "1", "in.dat"}},
        UnkeptRow{"file in the way",
                  false,
                  FileInTheWay,
                  {"--encoder", "Hochberg/Enc1", "write-preset", "1", "in.dat"}},
        UnkeptRow{"file in the way of nine records",
                  false,
                  FileInTheWay,
                  {"--encoder", "Hochberg/Enc1", "backup", "out"}},
        UnkeptRow{"file in the way of a fleet", false, FileInTheWay, {"backup", "--all", "out"}},
        UnkeptRow{"read only folder for a clock", true, ReadOnlyFolder, {"get-clock", "--all"}}),
    test_support::RowName());

TEST_F(HistoryTest, NoFolderForTheHistoryIsOneLineAndNoFailure) {
  StartEncoder("Hochberg/Enc1");
  std::map<std::string, std::string> environment = Environment();
  // The XDG rules have relative paths ignored, so this counts as not set, and the empty HOME
  // leaves nothing to fall back on. Had the path been used, it would have appeared below the
  // working directory, which the last check looks at.
  environment["XDG_DATA_HOME"] = "relative/ignored";
  environment["HOME"] = "";
  ChildProcess tool(TARVOCTL, {"--encoder", "Hochberg/Enc1", "backup", "out"}, environment, dir_);
  const Outcome outcome = tool.Finish();
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_EQ(
      outcome.err,
      "tarvoctl: Verlauf nicht gespeichert: kein Ordner dafür (weder XDG_DATA_HOME noch HOME gesetzt)\n");
  EXPECT_FALSE(fs::exists(dir_ / "relative"));
}

TEST_F(HistoryTest, AHistoryThatCannotBeReadSaysWhyInsteadOfNoEntries) {
  // A file where the encoder's folder belongs reads as a folder that cannot
  // be listed, also for a root that ignores permission bits.
  fs::create_directories(HistoryOf("Hochberg"));
  test_support::WriteFile(HistoryOf("Hochberg/Enc1"), "not a folder");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"history", "Hochberg/Enc1"}, {"history", "Hochberg/Enc1", "--json"}}) {
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.exit, 1) << args.back();
    // With --json too, stdout stays empty: an "[]" here would claim that the encoder has no
    // entries, when they could not be read.
    EXPECT_EQ(outcome.out, "") << args.back();
    EXPECT_EQ(outcome.err,
              "Verlauf nicht lesbar: " + HistoryOf("Hochberg/Enc1").string() + ": Not a directory\n")
        << args.back();
  }
}

// ---------------------------------------------------------------------------
// Backups of the whole database and the listing.

TEST_F(HistoryTest, BackupOfAllKeepsNineRecordsPerEncoderOnce) {
  StartEncoder("Hochberg/Enc1");
  sim::Encoder& second = StartEncoder("Talstation/Studio");
  // Index 4 is preset 5. With its own value there, an entry filed under the wrong encoder by the
  // two parallel jobs can show up in the comparison with the backup's files.
  second.Modify([](sim::EncoderState& state) { state.presets[4].MaxDeviation = 50.0; });
  AddEncoder("Hochberg/Zu", std::to_string(test_support::ClosedLoopbackPort()));

  const Outcome outcome = Run({"--answer-timeout", "300", "backup", "--all", "--jobs", "2", "out"});
  EXPECT_EQ(outcome.exit, 1) << "one encoder does not answer";
  for (const std::string name : {"Hochberg/Enc1", "Talstation/Studio"}) {
    SCOPED_TRACE(name);
    const auto entries = Entries(name);
    // Eight presets and the device record.
    ASSERT_EQ(entries.size(), 9u);
    std::vector<std::string> records;
    for (const auto& [file, content] : entries) {
      std::smatch match;
      ASSERT_TRUE(std::regex_match(file, match, std::regex(kTime + "-read-(preset-[1-8]|device)\\.dat")))
          << file;
      // Group 1 is the optional suffix inside kTime, so the record's name is group 2.
      records.push_back(match[2]);
      // The entry is the backup's file of the same record.
      const std::string backup =
          match[2] == "device" ? "device.dat" : "Preset-" + file.substr(file.size() - 5, 1) + ".dat";
      // The fifth character from the end is the digit before ".dat": a name ending in
      // "-read-preset-3.dat" is compared with Preset-3.dat.
      EXPECT_EQ(content, ReadFile(dir_ / "out" / name / backup)) << file;
    }
    // Entries come in the order of their times; sorting by record leaves the reading order out of
    // this check.
    std::sort(records.begin(), records.end());
    EXPECT_EQ(records, (std::vector<std::string>{"device", "preset-1", "preset-2", "preset-3", "preset-4",
                                                 "preset-5", "preset-6", "preset-7", "preset-8"}));
  }
  EXPECT_FALSE(fs::exists(HistoryOf("Hochberg/Zu"))) << "an encoder that did not answer has no history";

  // Read again unchanged: nothing new but the time.
  const auto before = EntryNames("Hochberg/Enc1");
  // The closed port makes this run fail as well, hence 1. A new entry would bring a new file name,
  // so comparing the names is enough.
  ASSERT_EQ(Run({"--answer-timeout", "300", "backup", "--all", "again"}).exit, 1);
  EXPECT_EQ(EntryNames("Hochberg/Enc1"), before);
}

TEST_F(HistoryTest, RestoreKeepsEveryRecordSent) {
  StartEncoder("Hochberg/Enc1");
  ASSERT_EQ(Run({"--encoder", "Hochberg/Enc1", "backup", "saved"}).exit, 0);
  const auto read = Entries("Hochberg/Enc1");
  ASSERT_EQ(read.size(), 9u);
  const Outcome outcome = Run({"--encoder", "Hochberg/Enc1", "restore", "saved"});
  ASSERT_EQ(outcome.exit, 0) << outcome.err;
  const auto entries = Entries("Hochberg/Enc1");
  ASSERT_EQ(entries.size(), 18u) << "sends are kept even when they change nothing";
  // Oldest first: the nine reads, then the nine sends with the same bytes.
  for (size_t index = 0; index < read.size(); ++index) {
    // With nine reads, entry 9 + index is the send that matches read number index. The expected
    // name is the read's with its time cut off and "read" replaced, "-read-preset-1.dat" becoming
    // "-sent-preset-1.dat", so restore must also send in the order backup read.
    const std::string& sent = entries[read.size() + index].first;
    EXPECT_EQ(entries[index], read[index]);
    EXPECT_EQ(sent.substr(sent.find("-sent-")),
              read[index].first.substr(read[index].first.find("-read-")).replace(1, 4, "sent"))
        << sent;
    EXPECT_EQ(entries[read.size() + index].second, read[index].second) << sent;
  }
}

TEST_F(HistoryTest, HistoryListsTheEntriesNewestFirst) {
  StartEncoder("Hochberg/Enc1");
  WriteBytes(dir_ / "in.dat", test_support::InRangePreset().ToBytes());
  WriteBytes(dir_ / "device.dat", device::DeviceRecord{}.ToBytes());
  // Three commands that each leave one entry, in a known order: a preset sent, the device read,
  // the device sent. The expectations below list them in reverse.
  for (const std::vector<std::string>& command : {std::vector<std::string>{"write-preset", "2", "in.dat"},
                                                  {"read-device"},
                                                  {"write-device", "device.dat"}}) {
    std::vector<std::string> args = {"--encoder", "Hochberg/Enc1"};
    args.insert(args.end(), command.begin(), command.end());
    ASSERT_EQ(Run(args).exit, 0) << command[0];
  }
  auto names = EntryNames("Hochberg/Enc1");
  ASSERT_EQ(names.size(), 3u);
  std::reverse(names.begin(), names.end());

  Outcome outcome = Run({"history", "Hochberg/Enc1"});
  ASSERT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  const std::string time = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";
  const std::vector<std::string> words = {"gesendet  Gerät", "gelesen  Gerät", "gesendet  Preset 2"};
  std::istringstream lines(outcome.out);
  std::string line;
  for (size_t index = 0; index < names.size(); ++index) {
    ASSERT_TRUE(std::getline(lines, line));
    // Dropping the four characters of ".dat" turns the file name into the id that the listing
    // shows.
    const std::string id = names[index].substr(0, names[index].size() - 4);
    EXPECT_TRUE(std::regex_match(line, std::regex(id + "  " + time + "  " + words[index]))) << line;
  }
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_TRUE(std::regex_match(line, std::regex("zuletzt gesehen: " + time))) << line;
  // Nothing may follow the line with the last contact.
  EXPECT_FALSE(std::getline(lines, line)) << line;

  outcome = Run({"history", "Hochberg/Enc1", "--json"});
  ASSERT_EQ(outcome.exit, 0) << outcome.err;
  const auto json = nlohmann::json::parse(outcome.out);
  // The array holds the entries alone; the last contact appears only in the plain listing.
  ASSERT_EQ(json.size(), names.size());
  for (size_t index = 0; index < names.size(); ++index) {
    const auto& entry = json[index];
    EXPECT_EQ(entry["id"].get<std::string>() + ".dat", names[index]);
    EXPECT_EQ(entry["file"], (HistoryOf("Hochberg/Enc1") / names[index]).string());
    EXPECT_TRUE(std::regex_match(entry["time"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
        << entry["time"];
  }
  EXPECT_EQ(json[0]["direction"], "sent");
  EXPECT_EQ(json[0]["record"], "device");
  // The key is there for a device record too, with null instead of a number.
  EXPECT_TRUE(json[0]["preset"].is_null());
  EXPECT_EQ(json[1]["direction"], "read");
  EXPECT_EQ(json[2]["record"], "preset");
  EXPECT_EQ(json[2]["preset"], 2);
}

struct ListingRow {
  std::string name;
  std::vector<std::string> args;
  int exit;
  std::string out;
  // Must match the whole of stderr: an empty pattern demands silence, and since '.' does not match
  // a line break, ".*\n" allows no second line.
  std::string err;  // a regex
};

void PrintTo(const ListingRow& row, std::ostream* out) {
  *out << row.name;
}

class ListingTest : public HistoryTest, public ::testing::WithParamInterface<ListingRow> {};

// No simulator is started, so the answer has to come from the database and the history folder
// alone.
TEST_P(ListingTest, AnswersWithoutEntries) {
  // In the database, never read: no entries, and no mistake either.
  AddEncoder("Hochberg/Neu", "1");
  const Outcome outcome = Run(GetParam().args);
  EXPECT_EQ(outcome.exit, GetParam().exit);
  EXPECT_EQ(outcome.out, GetParam().out);
  EXPECT_TRUE(std::regex_match(outcome.err, std::regex(GetParam().err))) << outcome.err;
}

// The status tells the cases apart: 0 for a known encoder without entries, 1 for a well-formed
// name found nowhere, 2 for a wrong call. "../Hochberg" has two parts like a proper name but is
// refused as a wrong call, so the argument cannot lead out of the history folder.
INSTANTIATE_TEST_SUITE_P(
    Rows, ListingTest,
    ::testing::Values(
        ListingRow{"unknown encoder", {"history", "Hochberg/Neu"}, 0, "keine Einträge\n", ""},
        ListingRow{"unknown encoder as json", {"history", "Hochberg/Neu", "--json"}, 0, "[]\n", ""},
        // Neither in the database nor in the history: mistyped, or the wrong database.
        ListingRow{
            "not in the database",
            {"history", "Berg/Z"},
            1,
            "",
            "tarvoctl: Berg/Z is not an encoder of the database '.*LocationData' and has no history.*\n"},
        ListingRow{"not in the database as json",
                   {"history", "Berg/Z", "--json"},
                   1,
                   "",
                   "tarvoctl: Berg/Z is not.*\n"},
        ListingRow{
            "no encoder", {"history", "Hochberg"}, 2, "", "tarvoctl: history wants LOCATION/ENCODER.*\n"},
        ListingRow{"leading outside", {"history", "../Hochberg"}, 2, "", "tarvoctl: history wants.*\n"},
        ListingRow{"no argument", {"history"}, 2, "", "tarvoctl: history: missing argument.*\n"}),
    test_support::RowName());

}  // namespace
}  // namespace tarvo::ctl
