// tarvoctl diff and audit run as processes against simulated encoders served
// from this process (so a test can change an encoder behind tarvoctl's back)
// on loopback TCP ports and a pseudo-terminal shared by two encoders.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "config/database/location_database.h"
#include "config/device/records.h"
#include "config/history/history_store.h"
#include "row_name.h"
#include "support/loopback.h"
#include "support/simulator.h"
#include "support/temporary_folder.h"
#include "tools/sim/encoder.h"

namespace tarvo::ctl {
namespace {

namespace fs = std::filesystem;
using tarvo::test_support::ClosedLoopbackPort;
using tarvo::test_support::CountLines;
using tarvo::test_support::FilesBelow;
using tarvo::test_support::ReadFile;
using tarvo::test_support::WriteBytes;
using test_support::ChildProcess;
using test_support::Outcome;

// Short enough for the silent encoder, long enough for a busy machine
// running sanitizers.
const std::string kShortWait = "1000";

// Gives each test a temporary folder as the tool's world: settings, serial port links, history
// and, once a test adds encoders, a LocationData database. A test starts simulators with ServeTcp
// or ServeSerial, enters them in the database with AddEncoder, then calls Run and checks exit
// code, stdout and stderr. The simulators live in this process, so a test can alter an encoder's
// state between two runs, while the tool is a new process each time and carries nothing over
// except files.
class CompareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty path would make the folders below relative to the test's working directory, so the
    // test ends here instead.
    ASSERT_FALSE(folder_.path().empty());
    dir_ = folder_.path();
    for (const char* sub : {"config", "ports", "data"}) {
      fs::create_directories(dir_ / sub);
    }
  }

  // The servers were built on the encoders, so they go first. The members' declaration order gives
  // the same sequence on destruction, and folder_, declared before both, outlives them.
  void TearDown() override { servers_.clear(); }

  // The history goes to data/, outside the database, so the database's
  // files can be checked byte for byte.
  std::map<std::string, std::string> Environment() const {
    // ChildProcess lets these entries override inherited ones, so the settings and history of
    // whoever runs the tests stay out of play. The tests open the history themselves under
    // data/tarvo-tools/history, which has to match XDG_DATA_HOME here.
    return {{"XDG_CONFIG_HOME", (dir_ / "config").string()},
            {"TARVO_PORTS_DIR", (dir_ / "ports").string()},
            {"XDG_DATA_HOME", (dir_ / "data").string()}};
  }

  // A simulated encoder of this process on a free loopback port.
  sim::Encoder& ServeTcp(int& port) {
    // The vector owns the encoder through a pointer, so the returned reference stays valid when
    // later calls make the vector grow.
    sim::Encoder& encoder = *encoders_.emplace_back(std::make_unique<sim::Encoder>());
    auto& server = *servers_.emplace_back(std::make_unique<test_support::SimulatorServers>(encoder));
    // ASSERT_TRUE can't be used in a function that returns a value. After a failure here the test
    // goes on and fails again at its first connection.
    EXPECT_TRUE(server.ServeTcp());
    port = server.TcpPort();
    return encoder;
  }

  // The port name is served in the same ports folder that Environment hands to the tool, which is
  // how a name such as COM5 in a tcp.txt finds this simulator.
  sim::Encoder& ServeSerial(const std::string& port_name) {
    sim::Encoder& encoder = *encoders_.emplace_back(std::make_unique<sim::Encoder>());
    auto& server = *servers_.emplace_back(std::make_unique<test_support::SimulatorServers>(encoder));
    EXPECT_TRUE(server.ServeSerial(port_name, (dir_ / "ports").string()));
    return encoder;
  }

  // LOCATION/ENCODER with a tcp.txt naming the TCP port or the COM port.
  void AddEncoder(const std::string& name, int tcp_port, const std::string& port_name = "TCP/IP") {
    // The name holds a slash, so "Hochberg/Enc1" becomes two folder levels, location and encoder.
    const fs::path folder = dir_ / "LocationData" / name;
    fs::create_directories(folder);
    // Binary mode keeps the CRLF line ends exactly as written. The stream is a temporary, so the
    // file is flushed and closed at the end of this statement, before a tool can read it.
    std::ofstream(folder / "tcp.txt", std::ios::binary) << "127.0.0.1\r\n"
                                                        << tcp_port << "\r\n"
                                                        << port_name << "\r\n3\r\n1\r\n";
  }

  // Running in dir_ lets tests name files relatively, and those names reappear unchanged in column
  // headings and messages.
  Outcome Run(const std::vector<std::string>& args) { return RunIn(dir_, args); }

  // Blocks until the tool ends, or kills it after Finish's 60 seconds and returns exit -1, which
  // no test expects. The simulators must therefore answer without help from the calling thread.
  Outcome RunIn(const fs::path& cwd, const std::vector<std::string>& args) {
    ChildProcess tool(TARVOCTL, args, Environment(), cwd);
    return tool.Finish();
  }

  test_support::TemporaryFolder folder_{"tarvoctl-compare"};
  fs::path dir_;

 private:
  // Must stay declared before servers_, so that on destruction the servers are gone before the
  // encoders they were given.
  std::vector<std::unique_ptr<sim::Encoder>> encoders_;
  std::vector<std::unique_ptr<test_support::SimulatorServers>> servers_;
};

// ---------------------------------------------------------------------------
// diff

TEST_F(CompareTest, DiffOfAFileAndTheLivePresetShowsWhatAnotherClientChanged) {
  int port = 0;
  ServeTcp(port);
  const std::vector<std::string> tcp = {"--tcp", "127.0.0.1:" + std::to_string(port)};
  // Global options have to stand before the command word, so the connection is inserted at the
  // front. The command is taken by value because it is changed here.
  const auto run = [&](std::vector<std::string> command) {
    command.insert(command.begin(), tcp.begin(), tcp.end());
    return Run(command);
  };
  // Takes the baseline from the encoder itself, so the first diff compares a record with its own
  // copy and any output would be a mistake of diff.
  ASSERT_EQ(run({"read-preset", "3", "-o", "Preset-3.dat"}).exit, 0);
  Outcome outcome = run({"diff", "Preset-3.dat", "preset", "3"});
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_EQ(outcome.out + outcome.err, "") << "equal records print nothing, as diff(1)";

  // Another client lowers the deviation limit.
  ASSERT_EQ(run({"write-preset", "3", "Preset-3.dat", "--set", "MaxDeviation=70"}).exit, 0);
  outcome = run({"diff", "Preset-3.dat", "preset", "3"});
  EXPECT_EQ(outcome.exit, 1) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  // Each column is as wide as its longest cell plus two spaces: "Preset-3.dat" has 12 characters,
  // so the 8 of "75.0 kHz" are followed by 6 spaces. The last column isn't padded.
  EXPECT_EQ(outcome.out,
            "Seite      Feld           Preset-3.dat  preset 3\n"
            "Begrenzer  maximaler Hub  75.0 kHz      70.0 kHz\n");

  // The operands are swapped against the runs above, so "a" is now the live 70.0 kHz and "b" the
  // file's 75.0 kHz. This shows that the sides follow the order of the arguments, not file before
  // encoder.
  outcome = run({"diff", "preset", "3", "Preset-3.dat", "--json"});
  EXPECT_EQ(outcome.exit, 1) << outcome.err;
  const auto json = nlohmann::json::parse(outcome.out);
  EXPECT_EQ(json["same"], false);
  // The outer braces make an array of one element, the inner ones its object. Comparing the whole
  // array also proves that no second field is reported.
  EXPECT_EQ(json["fields"], (nlohmann::json{{{"page", "Begrenzer"},
                                             {"label", "maximaler Hub"},
                                             {"key", "MaxDeviation"},
                                             {"a", "70.0 kHz"},
                                             {"b", "75.0 kHz"},
                                             {"differs", true},
                                             {"hidden", false}}}));

  // Every field, the one that differs marked; the two delays and the
  // reserved bytes under their line.
  outcome = run({"diff", "Preset-3.dat", "preset", "3", "--all"});
  EXPECT_EQ(outcome.exit, 1);
  std::istringstream lines(outcome.out);
  std::string line;
  std::vector<std::string> marked;
  bool hidden_part = false;
  while (std::getline(lines, line)) {
    // Stays true once the heading has been seen, whatever lines follow it.
    hidden_part = hidden_part || line == "Nicht angezeigte Felder:";
    if (line.starts_with("* ")) {
      marked.push_back(line);
    }
  }
  EXPECT_TRUE(hidden_part) << outcome.out;
  ASSERT_EQ(marked.size(), 1u) << outcome.out;
  // The gaps are matched loosely because with --all the widths depend on the other fields listed,
  // not just on this row.
  EXPECT_TRUE(std::regex_match(marked[0], std::regex(R"(\* Begrenzer +maximaler Hub +75\.0 kHz +70\.0 kHz)")))
      << marked[0];
  // A lower bound, so adding a field to the records doesn't break the test, while a listing of
  // just the differences would.
  EXPECT_GT(CountLines(outcome.out), 25);
}

// Two preset files, shown in the level unit of the device.dat beside the
// first: the files alone decide, no encoder is asked.
struct FileDiffRow {
  std::string name;
  bool device_beside;  // a device.dat in dBu beside the first file
  // A plain function pointer, so the rows can use lambdas only as long as these capture nothing.
  void (*change)(device::PresetRecord&);
  int exit;
  std::string out;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of the bytes of the struct.
void PrintTo(const FileDiffRow& row, std::ostream* out) {
  *out << row.name;
}

class FileDiffTest : public CompareTest, public ::testing::WithParamInterface<FileDiffRow> {};

TEST_P(FileDiffTest, ShowsTheFieldsAsThePagesWould) {
  const FileDiffRow& row = GetParam();
  device::PresetRecord preset;
  preset.InputLevel = 40.0;
  preset.MaxDeviation = 75.0;
  WriteBytes(dir_ / "site" / "a.dat", preset.ToBytes());
  // The first file is already written, so the two differ in exactly what the row changes.
  GetParam().change(preset);
  WriteBytes(dir_ / "other" / "b.dat", preset.ToBytes());
  device::DeviceRecord unit_dbu;
  unit_dbu.LevelUnit = 1;
  // Sets the reference for dBu: a level of 40 kHz is shown as 6.0 dBu. Twice the level adds
  // 20*log10(2), about 6.02 dB, so the row with 80 kHz expects 12.0 dBu.
  unit_dbu.Sensitivity40k = 6.0;
  if (row.device_beside) {
    WriteBytes(dir_ / "site" / "device.dat", unit_dbu.ToBytes());
  }
  // Beside the second file only: never looked at.
  WriteBytes(dir_ / "other" / "device.dat", unit_dbu.ToBytes());
  const Outcome outcome = Run({"diff", "site/a.dat", "other/b.dat"});
  EXPECT_EQ(outcome.exit, row.exit) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, row.out);
}

// The exit code follows the displayed fields: a difference in a hidden field alone is printed
// under its own heading but still gives 0. The kHz row runs with a dBu device.dat beside the
// second file, so it would fail if that file were consulted.
INSTANTIATE_TEST_SUITE_P(
    Rows, FileDiffTest,
    ::testing::Values(FileDiffRow{"equal", false, [](device::PresetRecord&) {}, 0, ""},
                      FileDiffRow{"level_in_khz_without_a_device_file", false,
                                  [](device::PresetRecord& p) { p.InputLevel = 80.0; }, 1,
                                  "Seite    Feld   site/a.dat  other/b.dat\n"
                                  "Eingang  Pegel  40.0 kHz    80.0 kHz\n"},
                      FileDiffRow{"level_in_dbu_of_the_device_file_beside_the_first", true,
                                  [](device::PresetRecord& p) { p.InputLevel = 80.0; }, 1,
                                  "Seite    Feld   site/a.dat  other/b.dat\n"
                                  "Eingang  Pegel  6.0 dBu     12.0 dBu\n"},
                      FileDiffRow{"only_a_hidden_field_differs", false,
                                  [](device::PresetRecord& p) { p.DelayAnalogDigital = 12; }, 0,
                                  "Seite    Feld                  site/a.dat  other/b.dat\n"
                                  "Nicht angezeigte Felder:\n"
                                  "Eingang  Delay analog/digital  0 Sekunden  12 Sekunden\n"}),
    tarvo::test_support::RowName{});

TEST_F(CompareTest, DiffOfTwoDeviceRecordsAndOfAHistoryEntry) {
  device::DeviceRecord english;
  english.Language = 0;
  // Copied before the change, so Language is the one field that can differ: 0 is shown as
  // Englisch, 1 as Deutsch.
  device::DeviceRecord german = english;
  german.Language = 1;
  WriteBytes(dir_ / "english.dat", english.ToBytes());
  WriteBytes(dir_ / "german.dat", german.ToBytes());
  Outcome outcome = Run({"diff", "english.dat", "german.dat"});
  EXPECT_EQ(outcome.exit, 1) << outcome.err;
  EXPECT_EQ(outcome.out,
            "Seite          Feld     english.dat  german.dat\n"
            "Einstellungen  Sprache  Englisch     Deutsch\n");

  // An entry of the history, addressed as LOCATION/ENCODER@ID.
  const history::HistoryStore store(dir_ / "data" / "tarvo-tools" / "history");
  // The test writes the entry straight into the store the tool will open. Record 0 stands for the
  // device record, 1 and up for presets, and an empty message means it was kept.
  ASSERT_EQ(
      store.Keep({"Hochberg", "Enc1"}, history::Direction::kRead, history::RecordId{0}, german.ToBytes())
          .Message(),
      "");
  const auto entries = store.List({"Hochberg", "Enc1"});
  ASSERT_EQ(entries.size(), 1u);
  // The store assigns the id, so the entry has to be listed before it can be addressed.
  const std::string entry = "Hochberg/Enc1@" + entries[0].id;
  outcome = Run({"diff", entry, "german.dat"});
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  // Here the history entry is the second operand, so its Deutsch must appear as "b".
  outcome = Run({"diff", "english.dat", entry, "--json"});
  EXPECT_EQ(outcome.exit, 1) << outcome.err;
  const auto json = nlohmann::json::parse(outcome.out);
  ASSERT_EQ(json["fields"].size(), 1u) << outcome.out;
  EXPECT_EQ(json["fields"][0]["key"], "Language");
  EXPECT_EQ(json["fields"][0]["b"], "Deutsch");
}

// Status 2 for every trouble, a failed read included, and nothing on stdout
// a script could take for a difference.
struct TroubleRow {
  std::string name;
  std::vector<std::string> args;  // PORT stands for a loopback port nobody listens on
  std::string message_part;
};

void PrintTo(const TroubleRow& row, std::ostream* out) {
  *out << row.name;
}

class DiffTroubleTest : public CompareTest, public ::testing::WithParamInterface<TroubleRow> {};

// All files are created for each row, so a row fails for the reason it names and not because
// another operand is missing.
TEST_P(DiffTroubleTest, ExitsWithTwoAndOneLine) {
  WriteBytes(dir_ / "a.dat", device::PresetRecord{}.ToBytes());
  WriteBytes(dir_ / "device.dat", device::DeviceRecord{}.ToBytes());
  std::ofstream(dir_ / "short.dat") << "too short";
  // The sizes are chosen for the messages: "too short" has 9 bytes, and 297 is one more than a
  // device record.
  std::ofstream(dir_ / "long.dat") << std::string(297, 'x');
  std::ofstream(dir_ / "big.dat") << std::string(50'000, 'x');
  // Placed before the row's words because it is a global option.
  std::vector<std::string> args = {"--answer-timeout", "200"};
  for (std::string word : GetParam().args) {
    if (const size_t at = word.find("PORT"); at != std::string::npos) {
      word.replace(at, 4, std::to_string(ClosedLoopbackPort()));
    }
    args.push_back(word);
  }
  const Outcome outcome = Run(args);
  EXPECT_EQ(outcome.exit, 2);
  EXPECT_EQ(outcome.out, "");
  // Counts newlines, so the message must also end with one.
  EXPECT_EQ(CountLines(outcome.err), 1) << outcome.err;
  EXPECT_NE(outcome.err.find(GetParam().message_part), std::string::npos) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DiffTroubleTest,
    ::testing::Values(
        TroubleRow{
            "preset_against_device_file", {"diff", "a.dat", "device.dat"}, "not a preset with a device"},
        // Refused before connecting: the closed port would say otherwise.
        TroubleRow{"preset_against_live_device",
                   {"--tcp", "127.0.0.1:PORT", "diff", "a.dat", "device"},
                   "not a preset with a device"},
        TroubleRow{
            "file_of_another_size", {"diff", "a.dat", "short.dat"}, "'short.dat' has 9 bytes; diff knows"},
        // The reads stop one byte beyond a device record; the message still
        // names the file's real size.
        TroubleRow{"one_byte_beyond_a_device_record",
                   {"diff", "a.dat", "long.dat"},
                   "'long.dat' has 297 bytes; diff knows"},
        TroubleRow{"file_far_beyond_any_record", {"diff", "big.dat", "a.dat"}, "'big.dat' has 50000 bytes"},
        TroubleRow{
            "missing_file", {"diff", "none.dat", "a.dat"}, "Datei 'none.dat' kann nicht geöffnet werden!"},
        TroubleRow{"three_records", {"diff", "a.dat", "a.dat", "a.dat"}, "diff compares two records"},
        TroubleRow{
            "live_record_without_a_connection", {"diff", "a.dat", "preset", "1"}, "needs a connection"},
        TroubleRow{"preset_without_number", {"diff", "a.dat", "preset"}, "preset wants a number"},
        TroubleRow{"preset_nine", {"--tcp", "127.0.0.1:PORT", "diff", "a.dat", "preset", "9"}, "not '9'"},
        TroubleRow{"unreachable_encoder",
                   {"--tcp", "127.0.0.1:PORT", "diff", "a.dat", "preset", "1"},
                   "Keine Verbindung zu '127.0.0.1/127.0.0.1'"},
        TroubleRow{
            "unknown_history_entry", {"diff", "Hochberg/Enc1@nope", "a.dat"}, "no history entry 'nope'"}),
    tarvo::test_support::RowName{});

// ---------------------------------------------------------------------------
// audit --all

TEST_F(CompareTest, AuditReportsTheChangedEncoderAndTheFailureAndWritesNothing) {
  int port = 0;
  ServeTcp(port);
  AddEncoder("Hochberg/Enc1", port);
  // ServeTcp overwrites port, so each encoder must be entered in the database before the next one
  // is served.
  sim::Encoder& changed = ServeTcp(port);
  AddEncoder("Hochberg/Enc2", port);
  sim::Encoder& silent = ServeTcp(port);
  AddEncoder("Hochberg/Stumm", port);
  // One simulator stands behind both COM5 entries, so they hold the same records and both must
  // come out OK, also when several jobs want the one line at once.
  sim::Encoder& shared = ServeSerial("COM5");
  AddEncoder("Talstation/Seriell1", 0, "COM5");
  AddEncoder("Talstation/Seriell2", 0, "COM5");
  // The database's files as the encoders hold them now.
  ASSERT_EQ(Run({"backup", "--all", "--jobs", "4", "LocationData"}).exit, 0);

  // Set after the backup, which needs this encoder to answer, as it must succeed for the files to
  // exist.
  silent.SetFaults(sim::FaultPlan({{sim::FaultKind::kNoAck}, {sim::FaultKind::kNoAnswer}}));
  changed.Modify([](sim::EncoderState& state) {
    // The array counts from zero, so index 2 is Preset-3.
    state.presets[2].MaxDeviation = 70.0;
    state.device.Language = 0;
  });
  fs::remove(dir_ / "LocationData" / "Hochberg" / "Enc2" / "Preset-8.dat");
  // Taken after the file was removed, so the comparisons below would also notice an audit that put
  // Preset-8.dat back.
  const auto database = FilesBelow(dir_ / "LocationData");
  const sim::EncoderState shared_before = shared.State();

  // The expected text is the same for both values: the report keeps the database's order, however
  // the parallel jobs finish.
  for (const std::string jobs : {"1", "4"}) {
    SCOPED_TRACE("--jobs " + jobs);
    Outcome outcome = Run({"--answer-timeout", kShortWait, "audit", "--all", "--jobs", jobs});
    EXPECT_EQ(outcome.exit, 1);
    // The three differences are one preset field, one missing file counted as a single difference,
    // and one device field. The summary's OK means the encoder could be read: Enc2 is among the 4
    // although it differs, and just the silent one has failed.
    EXPECT_EQ(
        outcome.out,
        "Hochberg/Enc1: OK\n"
        "Hochberg/Enc2: 3 abweichende Felder: Preset-3 maximaler Hub: Datei 75.0 kHz, Encoder 70.0 kHz; "
        "Preset-8: Datei fehlt; Gerät Sprache: Datei Deutsch, Encoder Englisch\n"
        "Talstation/Seriell1: OK\n"
        "Talstation/Seriell2: OK\n"
        "5 encoders: 4 OK, 1 failed; 1 differs from the database\n");
    EXPECT_EQ(outcome.err, "Hochberg/Stumm: Keine Antwort vom Gerät ( Timeout )!\n");
    EXPECT_TRUE(FilesBelow(dir_ / "LocationData") == database)
        << "the database must stay as it was, byte for byte";
  }

  const Outcome outcome = Run({"--answer-timeout", kShortWait, "audit", "--all", "--jobs", "8", "--json"});
  EXPECT_EQ(outcome.exit, 1);
  const auto json = nlohmann::json::parse(outcome.out);
  ASSERT_EQ(json.size(), 5u) << outcome.out;
  std::vector<std::string> names;
  for (const auto& encoder : json) {
    names.push_back(encoder["encoder"]);
  }
  // In JSON the silent encoder keeps its place in the order, while the text report moves it to
  // stderr. The indexes used below depend on this.
  EXPECT_EQ(names, (std::vector<std::string>{"Hochberg/Enc1", "Hochberg/Enc2", "Hochberg/Stumm",
                                             "Talstation/Seriell1", "Talstation/Seriell2"}));
  // Unlike the text summary, "ok" here is false for an encoder that was read but differs.
  EXPECT_EQ(json[1]["ok"], false);
  EXPECT_EQ(json[1]["differing"], 3);
  ASSERT_EQ(json[1]["fields"].size(), 3u);
  EXPECT_EQ(json[1]["fields"][0]["record"], "preset-3");
  EXPECT_EQ(json[1]["fields"][1]["record"], "preset-8");
  EXPECT_EQ(json[1]["fields"][2], (nlohmann::json{{"record", "device"},
                                                  {"label", "Sprache"},
                                                  {"key", "Language"},
                                                  {"file", "Deutsch"},
                                                  {"encoder", "Englisch"},
                                                  {"hidden", false}}));
  EXPECT_EQ(json[2]["error"], "Keine Antwort vom Gerät ( Timeout )!");
  // An encoder without differences still carries each key, with a null error and an empty array,
  // so a script needn't test for their presence.
  EXPECT_EQ(json[3], (nlohmann::json{{"encoder", "Talstation/Seriell1"},
                                     {"ok", true},
                                     {"error", nullptr},
                                     {"differing", 0},
                                     {"fields", nlohmann::json::array()}}));
  EXPECT_TRUE(FilesBelow(dir_ / "LocationData") == database);

  // Nothing was sent either.
  const sim::EncoderState shared_after = shared.State();
  EXPECT_TRUE(shared_after.presets == shared_before.presets && shared_after.device == shared_before.device);

  // The reads went into the history, where diff finds the changed preset.
  const history::HistoryStore store(dir_ / "data" / "tarvo-tools" / "history");
  std::optional<history::HistoryEntry> newest;
  // The first match counts as the newest, which relies on List giving newer entries first. An
  // entry from before the change would hold 75.0 kHz and leave the diff below with nothing to
  // show.
  for (const history::HistoryEntry& entry : store.List({"Hochberg", "Enc2"})) {
    if (entry.record == history::RecordId{3} && entry.direction == history::Direction::kRead) {
      newest = entry;
      break;
    }
  }
  // Has to be an ASSERT, because newest is dereferenced just below.
  ASSERT_TRUE(newest.has_value());
  const Outcome diff =
      Run({"diff", "LocationData/Hochberg/Enc2/Preset-3.dat", "Hochberg/Enc2@" + newest->id});
  EXPECT_EQ(diff.exit, 1) << diff.err;
  EXPECT_TRUE(
      std::regex_search(diff.out, std::regex("\nBegrenzer +maximaler Hub +75\\.0 kHz +70\\.0 kHz\n$")))
      << diff.out;
}

TEST_F(CompareTest, DiffKeepsWhatItReadsOfADatabaseEncoder) {
  int port = 0;
  ServeTcp(port);
  AddEncoder("Hochberg/Enc1", port);
  WriteBytes(dir_ / "a.dat", device::PresetRecord{}.ToBytes());
  // Addressing the encoder by its database name instead of --tcp gives the read a location and
  // encoder under which the history can file it.
  const Outcome outcome = Run({"--encoder", "Hochberg/Enc1", "diff", "a.dat", "preset", "2"});
  EXPECT_EQ(outcome.exit, 1) << outcome.err;
  std::vector<int> kept;
  for (const history::HistoryEntry& entry :
       history::HistoryStore(dir_ / "data" / "tarvo-tools" / "history").List({"Hochberg", "Enc1"})) {
    EXPECT_EQ(entry.direction, history::Direction::kRead);
    kept.push_back(entry.record.preset);
  }
  // Sorted so that the check doesn't depend on the order in which the two records were read or
  // listed.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<int>{0, 2})) << "preset 2, and the device record it was shown with";
}

TEST_F(CompareTest, AuditTakesTheDatabaseFolderAsItsArgument) {
  int port = 0;
  ServeTcp(port);
  AddEncoder("Hochberg/Enc1", port);
  ASSERT_EQ(Run({"backup", "--all", "LocationData"}).exit, 0);
  fs::create_directories(dir_ / "elsewhere");
  // Run from a folder without a database, so success depends on the argument. It names the folder
  // that holds LocationData, not LocationData itself.
  const Outcome outcome = RunIn(dir_ / "elsewhere", {"audit", "--all", dir_.string()});
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "Hochberg/Enc1: OK\n1 encoder: 1 OK, 0 failed\n");
}

TEST_F(CompareTest, AuditUsageErrors) {
  // Makes "." a valid database, so those rows fail by their arguments and not for want of
  // encoders. Nothing needs to listen on the port, as each row is expected to end in a usage
  // error.
  AddEncoder("Hochberg/Enc1", 1);
  fs::create_directories(dir_ / "empty");
  struct Row {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Row> rows = {
      {{"audit"}, "audit works on the whole database: --all"},
      {{"audit", "--jobs", "2", "."}, "audit works on the whole database: --all"},
      {{"--db", dir_.string(), "audit", "--all", "."}, "either as LOCATIONDATA or with --db"},
      {{"--tcp", "127.0.0.1:1", "audit", "--all"}, "audit --all takes every encoder's own connection"},
      {{"audit", "--all", "--jobs", "0"}, "--jobs wants 1 to 256"},
      {{"audit", "--all", "empty"}, "no encoders below"},
      {{"audit", "--all", ".", "other"}, "unexpected argument 'other'"},
  };
  for (const Row& row : rows) {
    const Outcome outcome = Run(row.args);
    // The rows share one test, so the expected text is added to the failure message to tell which
    // one failed.
    EXPECT_EQ(outcome.exit, 2) << row.says;
    EXPECT_EQ(outcome.out, "") << row.says;
    EXPECT_NE(outcome.err.find(row.says), std::string::npos) << outcome.err;
  }
}

TEST_F(CompareTest, HelpNamesBothCommands) {
  const Outcome tool = Run({"--help"});
  EXPECT_EQ(tool.exit, 0);
  for (const std::string command : {"diff", "audit"}) {
    // The newline and two spaces tie the match to the start of a line in the command list, and the
    // space after the name keeps a longer word from matching.
    EXPECT_NE(tool.out.find("\n  " + command + " "), std::string::npos) << command;
    const Outcome help = Run({command, "--help"});
    EXPECT_EQ(help.exit, 0) << command;
    EXPECT_TRUE(help.out.starts_with("usage: tarvoctl [GLOBAL OPTIONS] " + command + " ")) << help.out;
  }
}

}  // namespace
}  // namespace tarvo::ctl
