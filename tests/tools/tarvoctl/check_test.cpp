// tarvoctl check, and the metrics of check, get-clock --all and audit --all,
// run as processes against simulated encoders of this process: a plain one,
// one whose clock is 30 s ahead, one with a preset changed behind the
// database's back, and a silent one.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "child_process.h"
#include "config/database/location_database.h"
#include "exposition_format.h"
#include "row_name.h"
#include "support/simulator.h"
#include "support/temporary_folder.h"
#include "tools/sim/encoder.h"

namespace tarvo::ctl {
namespace {

namespace fs = std::filesystem;
using test_support::ChildProcess;
using test_support::FilesBelow;
using test_support::Outcome;
using test_support::ReadExposition;

// Starts tarvoctl as a child process against four simulated encoders and compares its exit status,
// output and files with what their prepared states call for. World serves the encoders over TCP
// and writes the database folders that name their ports; Run adds the common options and waits for
// the tool to end. The parameter rows cover single runs by status and first line, while the other
// tests look at the full report, the metrics and the handling of the output file. A World is
// shared within a suite, so tests that write files use folders of their own below it.
const std::string kShortWait = "1000";

// Set up once for the whole suite: every test only reads the encoders.
class CheckTest : public ::testing::Test {
 protected:
  // GoogleTest calls this once per suite, and the two parameterized fixtures derived from this one
  // form suites of their own. Each suite thus gets a fresh World, while files left by one test
  // stay visible to later tests of the same suite.
  static void SetUpTestSuite() { world_ = new World(); }
  static void TearDownTestSuite() {
    delete world_;
    world_ = nullptr;
  }

  struct World {
    World() {
      dir = folder.path();
      fs::create_directories(dir / "data");
      Serve("Hochberg", "Enc1");
      // Moves the clock 30 s past the host time that Serve set: beyond the default warning limit
      // of 10 s, short of the critical limit of 60 s.
      Serve("Hochberg", "Vorlaut").Modify([](sim::EncoderState& state) {
        state.clock = sim::AdvanceClock(state.clock, std::chrono::seconds(30));
      });
      sim::Encoder& changed = Serve("Hochberg", "Geaendert");
      // Index 2 is preset number 3. Serve has saved the files by now, so they still hold 75.0 kHz
      // while the encoder holds 70.0 kHz, which gives an audit exactly one differing field to
      // report.
      changed.Modify([](sim::EncoderState& state) { state.presets[2].MaxDeviation = 70.0; });
      // The port still accepts connections, but requests get neither acknowledgement nor answer.
      // The tool therefore runs into its answer timeout and not into a refused connection.
      Serve("Talstation", "Stumm")
          .SetFaults(sim::FaultPlan({{sim::FaultKind::kNoAck}, {sim::FaultKind::kNoAnswer}}));
    }

    // An encoder in the database "all" and in a database of its own named
    // after it, its files as it holds its settings now.
    sim::Encoder& Serve(const std::string& location, const std::string& name) {
      // Held by pointer so that the encoder keeps its address when the vector grows; both the
      // server and the caller go on using a reference to it.
      sim::Encoder& encoder = *encoders.emplace_back(std::make_unique<sim::Encoder>());
      // Starting from the host's time makes a drift near 0 s the normal case, unless the caller
      // changes the clock afterwards.
      encoder.Modify([](sim::EncoderState& state) { state.clock = sim::HostClock(); });
      auto& server = *servers.emplace_back(std::make_unique<test_support::SimulatorServers>(encoder));
      EXPECT_TRUE(server.ServeTcp());
      ports[name] = server.TcpPort();
      // A copy taken before the caller gets the encoder back. Later calls of Modify change the
      // encoder but not the files written from this copy, and the audit tests depend on that gap.
      const sim::EncoderState state = encoder.State();
      // The folder "all" collects the four encoders. The folder named after the encoder holds it
      // alone, so that a row can run --all and still get a report on one encoder.
      for (const fs::path& db : {dir / "all", dir / name}) {
        const fs::path place = db / "LocationData" / location / name;
        fs::create_directories(place);
        // The port is known once the server runs, so ServeTcp has to come before this. Binary mode
        // keeps the CR LF line ends as they are written here.
        std::ofstream(place / "tcp.txt", std::ios::binary) << "127.0.0.1\r\n"
                                                           << server.TcpPort() << "\r\nTCP/IP\r\n3\r\n1\r\n";
        const database::LocationDatabase database(db);
        const database::EncoderRef ref{location, name};
        for (int number = 1; number <= 8; ++number) {
          // Preset numbers count from 1 and the array from 0: number 3 is saved from presets[2].
          EXPECT_TRUE(database.SavePresetRecord(ref, number, state.presets[static_cast<size_t>(number - 1)]));
        }
        EXPECT_TRUE(database.SaveDeviceRecord(ref, state.device));
      }
      return encoder;
    }

    // Members are destroyed from last to first, so the servers go before the encoders they refer
    // to, and the folder goes after both.
    test_support::TemporaryFolder folder{"tarvoctl-check"};
    fs::path dir;
    std::map<std::string, int> ports;
    std::vector<std::unique_ptr<sim::Encoder>> encoders;
    std::vector<std::unique_ptr<test_support::SimulatorServers>> servers;
  };

  // tarvoctl with the database `db` (a folder below the suite's) and the
  // history in data/.
  static Outcome Run(const std::string& db, std::vector<std::string> args) {
    // Global options have to stand before the command, hence the insertion at the front. A row's
    // own global options, such as --encoder, come next and still precede the command.
    args.insert(args.begin(), {"--answer-timeout", kShortWait, "--db", (world_->dir / db).string()});
    // XDG_DATA_HOME sends any history into the suite's folder, where a test can look for it, and
    // keeps it out of the data of the user who runs the tests.
    ChildProcess tool(TARVOCTL, args, {{"XDG_DATA_HOME", (world_->dir / "data").string()}}, world_->dir);
    return tool.Finish();
  }

  // Without a line break, find gives npos and the whole text comes back; empty output stays empty.
  static std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

  static World* world_;
};

CheckTest::World* CheckTest::world_ = nullptr;

// The exit status goes with the word on the first line: 0 is OK, 1 WARNING, 2 CRITICAL and 3
// UNKNOWN, as monitoring plugins report them.
struct CheckRow {
  std::string name;
  std::string db;
  std::vector<std::string> args;
  int exit;
  std::string first_line;  // a regular expression
};

// GoogleTest finds this through the namespace of the row type and prints the name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const CheckRow& row, std::ostream* out) {
  *out << row.name;
}

// CheckTest already derives from ::testing::Test, so the parameter comes from the interface class;
// TestWithParam would add a second Test base.
class CheckExitTest : public CheckTest, public ::testing::WithParamInterface<CheckRow> {};

TEST_P(CheckExitTest, ExitStatusAndFirstLine) {
  const CheckRow& row = GetParam();
  const Outcome outcome = Run(row.db, row.args);
  EXPECT_EQ(outcome.exit, row.exit) << outcome.out << outcome.err;
  // regex_match has to fit the entire line, so additional text before or after the expected
  // message fails the row as well.
  EXPECT_TRUE(std::regex_match(FirstLine(outcome.out), std::regex(row.first_line))) << outcome.out;
}

// Clocks are read while they run: a second either way is the machine's.
INSTANTIATE_TEST_SUITE_P(
    Encoders, CheckExitTest,
    ::testing::Values(
        CheckRow{"plain", "Enc1", {"check", "--all"}, 0, R"(TARVO OK - 1 encoder, max drift [01] s)"},
        CheckRow{"plain_audited",
                 "Enc1",
                 {"check", "--all", "--audit"},
                 0,
                 R"(TARVO OK - 1 encoder, max drift [01] s)"},
        CheckRow{"ahead",
                 "Vorlaut",
                 {"check", "--all"},
                 1,
                 R"(TARVO WARNING - Hochberg/Vorlaut: drift \+(29|30|31) s \(limit 10 s\))"},
        CheckRow{"ahead_within_wider_limits",
                 "Vorlaut",
                 {"check", "--all", "--warn-drift", "40"},
                 0,
                 R"(TARVO OK - 1 encoder, max drift (29|30|31) s)"},
        CheckRow{"ahead_past_narrower_limits",
                 "Vorlaut",
                 {"check", "--all", "--warn-drift", "5", "--crit-drift", "20"},
                 2,
                 R"(TARVO CRITICAL - Hochberg/Vorlaut: drift \+(29|30|31) s \(limit 20 s\))"},
        CheckRow{"changed_unaudited",
                 "Geaendert",
                 {"check", "--all"},
                 0,
                 R"(TARVO OK - 1 encoder, max drift [01] s)"},
        CheckRow{
            "changed_audited",
            "Geaendert",
            {"check", "--all", "--audit"},
            1,
            R"(TARVO WARNING - Hochberg/Geaendert: 1 abweichendes Feld: Preset-3 maximaler Hub: Datei 75\.0 kHz, Encoder 70\.0 kHz)"},
        CheckRow{"silent",
                 "Stumm",
                 {"check", "--all"},
                 2,
                 R"(TARVO CRITICAL - Talstation/Stumm: Keine Antwort vom Gerät \( Timeout \)!)"},
        CheckRow{"one_encoder_by_name",
                 "all",
                 {"--encoder", "Hochberg/Geaendert", "check", "--audit"},
                 1,
                 R"(TARVO WARNING - Hochberg/Geaendert: 1 abweichendes Feld: .*)"},
        // A check that cannot be made says why on stdout's first line too,
        // the line a monitoring system shows.
        CheckRow{"usage_thresholds_crossed",
                 "all",
                 {"check", "--all", "--warn-drift", "70"},
                 3,
                 "TARVO UNKNOWN - --warn-drift 70 is above --crit-drift 60"},
        CheckRow{"usage_unknown_option",
                 "all",
                 {"check", "--all", "--loud"},
                 3,
                 "TARVO UNKNOWN - check: unknown option '--loud' for this command"},
        CheckRow{
            "usage_no_encoders", "data", {"check", "--all"}, 3, "TARVO UNKNOWN - no encoders below '.*'"},
        CheckRow{"usage_audit_without_database",
                 "all",
                 {"--tcp", "127.0.0.1:1", "check", "--audit"},
                 3,
                 "TARVO UNKNOWN - --audit holds the encoder against its files in the database: .*"},
        CheckRow{"usage_output_without_format",
                 "all",
                 {"check", "--all", "--output", "x"},
                 3,
                 "TARVO UNKNOWN - --output goes with --format prometheus"},
        CheckRow{"usage_global_option_after_command",
                 "all",
                 {"check", "--all", "--no-history"},
                 3,
                 "TARVO UNKNOWN - check: unknown option '--no-history' for this command; --no-history is a "
                 "global option and goes before the command: "
                 "tarvoctl .* --no-history check --all"},
        CheckRow{"usage_wrong_global_option",
                 "all",
                 {"--speed", "fast", "check", "--all"},
                 3,
                 "TARVO UNKNOWN - speed 'fast' is not a number of baud"},
        CheckRow{"usage_unknown_global_option",
                 "all",
                 {"--loud", "check", "--all"},
                 3,
                 "TARVO UNKNOWN - unknown option '--loud'"},
        CheckRow{"no_such_encoder",
                 "all",
                 {"--encoder", "Hochberg/Fehlt", "check"},
                 3,
                 "TARVO UNKNOWN - .*Hochberg/Fehlt/tcp.txt.*"}),
    test_support::RowName{});

// The whole database at once, in its order: every detail line and the performance data,
// read by a strict expression; nothing written anywhere.
TEST_F(CheckTest, WholeDatabaseWritesNothing) {
  // Taken before the run, to be compared with the same folder afterwards.
  const auto database = FilesBelow(world_->dir / "all");
  const Outcome outcome = Run("all", {"check", "--all", "--audit", "--jobs", "4"});
  EXPECT_EQ(outcome.exit, 2) << outcome.err;
  EXPECT_EQ(outcome.err, "") << "a plugin's output is stdout alone";
  // The worst encoder gives the headline, and the other two with problems are counted behind it.
  // Four jobs may finish in any order, yet the detail lines must come in database order. The last
  // line holds six values: a drift and a count of differing fields for each of the three encoders
  // that answer, none for the silent one.
  const std::regex expected(
      "TARVO CRITICAL - Talstation/Stumm: Keine Antwort vom Gerät \\( Timeout \\)! \\(2 more of 4 encoders "
      "with "
      "problems\\)\n"
      "Hochberg/Enc1: OK, drift [-+]?[01] s, settings as in the database\n"
      "Hochberg/Geaendert: WARNING, drift [-+]?[01] s, 1 abweichendes Feld: Preset-3 maximaler Hub: Datei "
      "75\\.0 "
      "kHz, Encoder 70\\.0 kHz\n"
      "Hochberg/Vorlaut: WARNING, drift \\+(29|30|31) s, settings as in the database\n"
      "Talstation/Stumm: CRITICAL, Keine Antwort vom Gerät \\( Timeout \\)!\n"
      "\\|( '[^'=]+'=-?[0-9]+(s;-10:10;-60:60|;0;;0)){6}\n");
  EXPECT_TRUE(std::regex_match(outcome.out, expected)) << outcome.out;
  // The expression above accepts any numbers in the performance data, so these two searches tie
  // the drift and the count to their encoders.
  EXPECT_TRUE(std::regex_search(outcome.out, std::regex(" 'Hochberg/Vorlaut drift'=(29|30|31)s;")));
  EXPECT_TRUE(std::regex_search(outcome.out, std::regex(" 'Hochberg/Geaendert differing'=1;0;;0")));
  EXPECT_TRUE(FilesBelow(world_->dir / "all") == database);
  // The data folder is shared by the runs of this suite, so history left by an earlier one would
  // fail here too.
  EXPECT_TRUE(FilesBelow(world_->dir / "data").empty()) << "no history of a check";
}

// Picks one metric out of the exposition text, keyed like "Hochberg/Enc1". A metric that is absent
// gives an empty map, which the tests use to show that a command does not report it. A sample
// without either label makes at() throw.
std::map<std::string, double> Samples(const std::string& text, const std::string& metric) {
  std::map<std::string, double> values;
  for (const auto& sample : ReadExposition(text).samples) {
    if (sample.name == metric) {
      values[sample.labels.at("location") + "/" + sample.labels.at("encoder")] = sample.value;
    }
  }
  return values;
}

TEST_F(CheckTest, MetricsOfCheckGetClockAndAudit) {
  // Read once before the three runs; the 60 s allowed further down cover the time they take.
  const double now = static_cast<double>(std::time(nullptr));
  struct Case {
    std::vector<std::string> args;
    int exit;
    bool drift;
    bool differing;
  };
  // With the silent encoder in the database, check ends with 2 for CRITICAL, while get-clock and
  // audit end with 1. The two flags say which metric the command must report and, when false, must
  // leave out.
  for (const Case& c :
       {Case{{"check", "--all", "--audit", "--jobs", "4", "--format", "prometheus"}, 2, true, true},
        Case{{"get-clock", "--all", "--jobs", "4", "--format", "prometheus"}, 1, true, false},
        Case{{"audit", "--all", "--jobs", "4", "--format", "prometheus"}, 1, false, true}}) {
    SCOPED_TRACE(c.args[0]);
    const Outcome outcome = Run("all", c.args);
    EXPECT_EQ(outcome.exit, c.exit) << outcome.err;
    const auto reading = ReadExposition(outcome.out);
    EXPECT_TRUE(reading.problems.empty()) << ::testing::PrintToString(reading.problems) << outcome.out;
    EXPECT_EQ(Samples(outcome.out, "tarvo_encoder_up"),
              (std::map<std::string, double>{{"Hochberg/Enc1", 1},
                                             {"Hochberg/Vorlaut", 1},
                                             {"Hochberg/Geaendert", 1},
                                             {"Talstation/Stumm", 0}}));
    const auto drift = Samples(outcome.out, "tarvo_clock_drift_seconds");
    if (c.drift) {
      // Three and not four: the encoder that does not answer gets no drift sample, rather than a
      // misleading 0. Stopping here on a wrong size also keeps the at() calls below from throwing
      // in the usual failures.
      ASSERT_EQ(drift.size(), 3u) << outcome.out;
      EXPECT_NEAR(drift.at("Hochberg/Vorlaut"), 30, 1);
      EXPECT_NEAR(drift.at("Hochberg/Enc1"), 0, 1);
    } else {
      EXPECT_TRUE(drift.empty());
    }
    const auto differing = Samples(outcome.out, "tarvo_settings_differing_fields");
    if (c.differing) {
      EXPECT_EQ(differing, (std::map<std::string, double>{
                               {"Hochberg/Enc1", 0}, {"Hochberg/Vorlaut", 0}, {"Hochberg/Geaendert", 1}}));
    } else {
      EXPECT_TRUE(differing.empty());
    }
    for (const auto& [encoder, when] : Samples(outcome.out, "tarvo_last_check_timestamp_seconds")) {
      EXPECT_NEAR(when, now, 60) << encoder;
    }
  }
}

// --output replaces the file whole or not at all.
TEST_F(CheckTest, OutputFileIsReplacedWholeOrNotAtAll) {
  const fs::path metrics = world_->dir / "textfile" / "tarvo.prom";
  fs::create_directories(metrics.parent_path());
  const std::vector<std::string> args = {"check",      "--all",    "--format",
                                         "prometheus", "--output", metrics.string()};

  Outcome outcome = Run("Enc1", args);
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  // With --output the metrics go to the file, and stdout stays empty.
  EXPECT_EQ(outcome.out, "");
  const std::string written = test_support::ReadFile(metrics);
  EXPECT_TRUE(ReadExposition(written).problems.empty()) << written;
  EXPECT_EQ(Samples(written, "tarvo_encoder_up"), (std::map<std::string, double>{{"Hochberg/Enc1", 1}}));

  // A disk that fills up after 100 bytes: the write of the new file fails
  // half way. The child inherits the limit, and an ignored SIGXFSZ, so the
  // write fails instead of killing it.
  const std::map<std::string, std::string> before = FilesBelow(metrics.parent_path());
  // The limit applies to this whole process, so the old value is kept and put back as soon as the
  // child has started.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* const old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Lowers the soft limit and leaves the hard one, because an unprivileged process may raise the
  // soft limit again up to the hard one.
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Built by hand and not through Run, which would wait for the tool while the limit still held
  // here. The database "all" would also give other metrics than the first run, so an unchanged
  // file shows that nothing was replaced.
  std::vector<std::string> full_args = {"--db", (world_->dir / "all").string(), "--answer-timeout",
                                        kShortWait};
  full_args.insert(full_args.end(), args.begin(), args.end());
  ChildProcess tool(TARVOCTL, full_args, {{"XDG_DATA_HOME", (world_->dir / "data").string()}}, world_->dir);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  outcome = tool.Finish();
  EXPECT_EQ(outcome.exit, 3) << outcome.out << outcome.err;
  EXPECT_NE(outcome.err.find("tarvo.prom"), std::string::npos) << outcome.err;
  EXPECT_TRUE(std::regex_match(outcome.out, std::regex("TARVO UNKNOWN - .*tarvo\\.prom.*\n"))) << outcome.out;
  // The maps are taken over the folder, so a leftover temporary file would show up as well as a
  // changed metrics file.
  EXPECT_TRUE(FilesBelow(metrics.parent_path()) == before) << "the old file intact, nothing left beside it";

  // A folder that is not there.
  outcome = Run("Enc1", {"check", "--all", "--format", "prometheus", "--output",
                         (world_->dir / "nowhere" / "m.prom").string()});
  EXPECT_EQ(outcome.exit, 3);
  EXPECT_TRUE(outcome.out.starts_with("TARVO UNKNOWN - ")) << outcome.out;
  // The missing folder is an error to report; the tool must not create it.
  EXPECT_FALSE(fs::exists(world_->dir / "nowhere"));
}

// A database this user may not read is no empty database: the monitoring
// system is told which folder refused, not "no encoders".
TEST_F(CheckTest, UnreadableDatabaseSaysSo) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root reads every folder";
  }
  const fs::path locked = world_->dir / "locked";
  fs::create_directories(locked / "LocationData" / "Hochberg" / "Enc1");
  // Leaves the owner write permission alone, so the folder exists but cannot be listed.
  fs::permissions(locked / "LocationData", fs::perms::owner_write, fs::perm_options::replace);
  const Outcome outcome = Run("locked", {"check", "--all"});
  // Put back before the checks, since the temporary folder cannot be cleared while this one
  // refuses to be listed.
  fs::permissions(locked / "LocationData", fs::perms::owner_all, fs::perm_options::replace);
  EXPECT_EQ(outcome.exit, 3);
  EXPECT_TRUE(std::regex_match(
      FirstLine(outcome.out), std::regex("TARVO UNKNOWN - '.*locked/LocationData' cannot be read: permission "
                                         "denied .*")))
      << outcome.out;
}

// --output never writes through a symbolic link into a file elsewhere, nor
// makes the file a dangling link names.
struct OutputLinkRow {
  std::string name;
  bool target_exists;
};
void PrintTo(const OutputLinkRow& row, std::ostream* out) {
  *out << row.name;
}

class CheckOutputLinkTest : public CheckTest, public ::testing::WithParamInterface<OutputLinkRow> {};

TEST_P(CheckOutputLinkTest, IsRefusedWithTheReasonAndTheLinkedFileStays) {
  // The fixture's folder is shared by the rows.
  const std::string row = GetParam().target_exists ? "existing" : "dangling";
  // Gives each row its own paths, such as kept-existing/device.dat and kept-dangling/device.dat.
  const fs::path record = world_->dir / ("kept-" + row) / "device.dat";
  // Created for the dangling row too: with the folder in place, a write through the link could
  // succeed and make the file, which the check on its existence would then notice.
  fs::create_directories(record.parent_path());
  if (GetParam().target_exists) {
    test_support::WriteFile(record, "record bytes");
  }
  const fs::path metrics = world_->dir / ("textfile-" + row) / "tarvo.prom";
  fs::create_directories(metrics.parent_path());
  fs::create_symlink(record, metrics);
  const Outcome outcome =
      Run("Enc1", {"check", "--all", "--format", "prometheus", "--output", metrics.string()});
  EXPECT_EQ(outcome.exit, 3) << outcome.err;
  EXPECT_NE(outcome.err.find("symbolischer Link auf '" + record.string() + "'"), std::string::npos)
      << outcome.err;
  // Covers both rows: the existing record is still there, and the dangling link's target has not
  // come into being.
  EXPECT_EQ(fs::exists(record), GetParam().target_exists);
  if (GetParam().target_exists) {
    EXPECT_EQ(test_support::ReadFile(record), "record bytes");
  }
  // Renaming a finished file onto this path would spare the record but replace the link, so the
  // link itself is checked too.
  EXPECT_TRUE(fs::is_symlink(metrics));
}

// GoogleTest accepts letters, digits and underscores in parameter names, and these row names
// contain spaces, so the test names come from RowName.
INSTANTIATE_TEST_SUITE_P(Rows, CheckOutputLinkTest,
                         ::testing::Values(OutputLinkRow{"a link to a record file", true},
                                           OutputLinkRow{"a dangling link", false}),
                         test_support::RowName());

}  // namespace
}  // namespace tarvo::ctl
