// tarvoctl run as a process against tarvo-encoder-sim run as a process: the
// commands' output, files and exit statuses, over TCP on loopback and over a
// pseudo-terminal serial port.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "config/database/location_database.h"
#include "config/device/records.h"
#include "config/link/connection_lock.h"
#include "config/link/posix/lock_file.h"
#include "controls/ping.h"
#include "row_name.h"
#include "setup/assignment_table.h"
#include "support/loopback.h"
#include "support/sample_records.h"
#include "support/temporary_folder.h"

namespace tarvo::ctl {
namespace {

namespace fs = std::filesystem;
using tarvo::test_support::ClosedLoopbackPort;
using tarvo::test_support::CountLines;
using tarvo::test_support::ReadFile;
using tarvo::test_support::WriteBytes;
using test_support::ChildProcess;
using test_support::Outcome;

// Short waits for the failure cases; a healthy exchange ends long before.
const std::string kShortWait = "200";

// Gives each test a temporary folder of its own in which the tool and the simulators both run,
// with the same environment. Because TARVO_PORTS_DIR is shared, a port that a simulator links as
// COM7 is the one that `--serial COM7` opens in the tool. Settings go below the same folder
// through XDG_CONFIG_HOME, so a test can read, prepare or compare the stored files there.
class TarvoctlTest : public ::testing::Test {
 protected:
  // The ASSERT stops the set-up before any path is built on an empty folder name, and gtest then
  // skips the test body. The ports folder has to exist before a test links a name into it, since
  // creating a symlink does not create its parent.
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    dir_ = folder_.path();
    fs::create_directories(dir_ / "config");
    fs::create_directories(dir_ / "ports");
  }

  void TearDown() override {
    // Runs before the members are destroyed, so the simulators have been told to stop while the
    // folder they work in is still held by folder_.
    for (auto& sim : sims_) {
      sim->Stop();
    }
    sims_.clear();
  }

  std::map<std::string, std::string> Environment() const {
    return {{"XDG_CONFIG_HOME", (dir_ / "config").string()}, {"TARVO_PORTS_DIR", (dir_ / "ports").string()}};
  }

  // A simulator on a free loopback TCP port; answers "127.0.0.1:PORT".
  std::string StartTcpSimulator(std::vector<std::string> options = {}) {
    // The transport goes in front of the caller's options. Port 0 lets the system pick a free
    // port, so several simulators can run side by side, and the real number is known only from the
    // line the simulator prints.
    options.insert(options.begin(), {"--tcp", "0"});
    const std::string line = StartSimulator(options);
    std::istringstream words(line);
    std::string kind, address;
    int port = 0;
    words >> kind >> address >> port;
    EXPECT_EQ(kind, "tcp") << line;
    return address + ":" + std::to_string(port);
  }

  // A simulator on a pseudo-terminal linked as `port_name` in the test's ports folder.
  void StartSerialSimulator(const std::string& port_name, std::vector<std::string> options = {}) {
    options.insert(options.begin(), {"--serial", port_name});
    const std::string line = StartSimulator(options);
    // rfind with position 0 compares only at the start of the line. The blank after the name
    // belongs to the comparison, so "serial COM70 ..." would not pass for COM7.
    EXPECT_EQ(line.rfind("serial " + port_name + " ", 0), 0u) << line;
  }

  // A port name whose link leads nowhere, so opening it fails on any machine.
  void MapToNothing(const std::string& port_name) {
    // The name is present in the ports folder but its target is missing. That differs from a name
    // with no entry there, which the COM66 test covers and for which another device is tried.
    fs::create_symlink(dir_ / "no-such-device", dir_ / "ports" / port_name);
  }

  // Running in dir_ lets the tests pass bare file names such as "in.dat" and lets the tool find a
  // location database in its working folder without --db.
  Outcome Run(const std::vector<std::string>& args) { return RunIn(dir_, args); }

  Outcome RunIn(const fs::path& cwd, const std::vector<std::string>& args) {
    ChildProcess tool(TARVOCTL, args, Environment(), cwd);
    return tool.Finish();
  }

  // The nine files of a backup folder, by name.
  std::map<std::string, std::string> BackupFiles(const fs::path& folder) const {
    // The result is keyed by the expected file names, so two folders can be compared with a single
    // ==, content included. Other files lying in the folder do not show up in the comparison.
    std::map<std::string, std::string> files;
    for (int number = 1; number <= database::kPresetCount; ++number) {
      files[database::PresetFileName(number)] = ReadFile(folder / database::PresetFileName(number));
    }
    files[std::string(database::kDeviceFileName)] = ReadFile(folder / database::kDeviceFileName);
    return files;
  }

  test_support::TemporaryFolder folder_{"tarvoctl-test"};
  fs::path dir_;

 private:
  std::string StartSimulator(const std::vector<std::string>& options) {
    // Waiting for the first line is what synchronises the test with the simulator: the line
    // carries the address or port name, so no command is started before it is there. Without a
    // newline, find gives npos and substr returns the whole text.
    sims_.push_back(std::make_unique<ChildProcess>(TARVO_ENCODER_SIM, options, Environment(), dir_));
    const std::string first = sims_.back()->ReadLines(1);
    return first.substr(0, first.find('\n'));
  }

  // Declared after folder_ and therefore destroyed before it, also when a test leaves early. The
  // pointers keep each ChildProcess at one place in memory while the vector grows.
  std::vector<std::unique_ptr<ChildProcess>> sims_;
};

// ---------------------------------------------------------------------------
// Main paths: what each reading command prints, over both transports.

enum class Transport { kTcp, kSerial };

struct MainPathRow {
  std::string name;
  Transport transport;
  std::vector<std::string> simulator;  // options beyond the transport
  std::vector<std::string> global;     // options beyond the connection
  std::vector<std::string> command;
  std::vector<std::string> expected;  // lines of stdout (a regex each)
};

// gtest finds this overload through the row's namespace and prints the name in place of a dump of
// the object's bytes when a row fails. The other row types below have the same overload for the
// same reason.
void PrintTo(const MainPathRow& row, std::ostream* out) {
  *out << row.name;
}

// A TEST_P and its table are tied together by the fixture class, so each table in the file needs a
// class of its own even where it adds nothing to TarvoctlTest.
class MainPathTest : public TarvoctlTest, public ::testing::WithParamInterface<MainPathRow> {};

TEST_P(MainPathTest, PrintsWhatTheEncoderHolds) {
  const MainPathRow& row = GetParam();
  std::vector<std::string> args;
  if (row.transport == Transport::kTcp) {
    // The simulator has to be started while the arguments are built, because the TCP port is not
    // known earlier. The row's global options are appended next and the command last: the tool
    // rejects a global option that comes after the command.
    args = {"--tcp", StartTcpSimulator(row.simulator)};
  } else {
    StartSerialSimulator("COM7", row.simulator);
    args = {"--serial", "COM7"};
  }
  args.insert(args.end(), row.global.begin(), row.global.end());
  args.insert(args.end(), row.command.begin(), row.command.end());
  const Outcome outcome = Run(args);
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  for (const std::string& pattern : row.expected) {
    // regex_search looks for the pattern anywhere in the output, and the multiline flag makes ^
    // and $ match at each line, not just at the two ends of the text. Patterns are tried
    // independently, so the order of the lines is not checked.
    EXPECT_TRUE(std::regex_search(outcome.out, std::regex(pattern, std::regex::multiline)))
        << "no line " << pattern << " in\n"
        << outcome.out;
  }
}

// Matches for example "2031-03-24 13:05:09 -1:00": years 2000 to 2099, a signed offset with one or
// two digits for the hours, and minutes of 00 or 30. It carries no anchors, so that it can also be
// joined with a newline for a full match.
const std::string kClock = R"(20\d\d-[01]\d-[0-3]\d [0-2]\d:[0-5]\d:[0-5]\d [+-]\d{1,2}:[03]0)";
const std::string kClockLine = "^" + kClock + "$";
// Eight values with exactly two decimals: seven followed by a blank and a last one without. A
// ninth value or a trailing blank fails once the anchors are added.
const std::string kReadings = R"((-?\d+\.\d\d ){7}-?\d+\.\d\d)";
const std::string kReadingsLine = "^" + kReadings + "$";

// Choice fields are printed as text with the stored index in brackets, "9600 (3)", while JSON
// carries the bare index 3. In the dyn row the closing (?![\s\S]) demands the end of the output; a
// $ would be content with any line end under multiline and let a fourth cycle pass. The row
// without acknowledgements gives --no-ack to both sides, since the simulator and the tool have to
// agree on it.
INSTANTIATE_TEST_SUITE_P(
    Rows, MainPathTest,
    ::testing::Values(
        MainPathRow{
            "read_device_over_tcp",
            Transport::kTcp,
            {},
            {},
            {"read-device"},
            {R"(^FrontSpeed = 9600 \(3\)$)", R"(^Language = Deutsch \(1\)$)",
             R"(^Sensitivity40k = -?\d+\.\d dBu$)", R"(^CorrectionValues\[20\] = 0\.000000000$)",
             R"(^InputInUse = Analog \(1\)$)", R"(^AesFramePresent = AES/EBU Frame vorhanden! \(1\)$)"}},
        MainPathRow{
            "read_device_as_json",
            Transport::kTcp,
            {},
            {},
            {"read-device", "--json"},
            {R"(^\{"device":\{"FrontSpeed":3,.*"CorrectionValues":\{"1":0\.0,.*\}\},"status":\{"InputInUse":1,.*\}\}$)"}},
        MainPathRow{"read_preset_over_tcp",
                    Transport::kTcp,
                    {},
                    {},
                    {"read-preset", "2"},
                    {"^MaxDeviation = 75.0 kHz$", "^PresetNumber = 2$", "^HeadphoneLevel = -20.0 dB$"}},
        MainPathRow{"get_clock_over_tcp", Transport::kTcp, {}, {}, {"get-clock"}, {kClockLine}},
        MainPathRow{"dyn_three_cycles",
                    Transport::kTcp,
                    {},
                    {},
                    {"dyn", "--count", "3", "--interval", "0"},
                    {"^# L_kHz R_kHz MPX_kHz Wert4 Wert5 Wert6 Wert7 Wert8\n" + kReadings + "\n" + kReadings +
                     "\n" + kReadings + "\n(?![\\s\\S])"}},
        MainPathRow{"read_device_over_serial",
                    Transport::kSerial,
                    {},
                    {},
                    {"read-device"},
                    {R"(^Dte3Speed = 9600 \(3\)$)", R"(^ActivePreset = 1 \(0\)$)",
                     R"(^AnalogChannels = L / R \(3\)$)"}},
        MainPathRow{"read_preset_over_serial_without_acknowledgements",
                    Transport::kSerial,
                    {"--no-ack"},
                    {"--no-ack"},
                    {"read-preset", "1"},
                    {R"(^InputSource = Analog \(1\)$)", "^PresetNumber = 1$"}},
        MainPathRow{"get_clock_over_serial", Transport::kSerial, {}, {}, {"get-clock"}, {kClockLine}},
        MainPathRow{"dyn_over_serial", Transport::kSerial, {}, {}, {"dyn"}, {kReadingsLine}}),
    tarvo::test_support::RowName{});

// ---------------------------------------------------------------------------
// Writing: what goes in comes back out.

TEST_F(TarvoctlTest, WrittenPresetDeviceAndClockReadBack) {
  // One simulator serves the whole test, so each command is a new process and a new connection,
  // and a value can come back only if the encoder kept it.
  const std::string tcp = StartTcpSimulator({"--time-step", "1"});
  device::PresetRecord preset = test_support::InRangePreset();
  preset.MaxDeviation = 62.5;
  preset.InputSource = 2;
  preset.TestToneFrequency = 4;
  preset.PresetNumber = 1;  // the command's number wins
  WriteBytes(dir_ / "in.dat", preset.ToBytes());
  // The two --set options change fields on top of the file's content: the file supplies
  // MaxDeviation, InputSource and TestToneFrequency, the options supply HeadphoneLevel and
  // AuxOutput. The file says preset 1 and the command says 3, so the later check for PresetNumber
  // 3 shows which one was used.
  Outcome outcome = Run(
      {"--tcp", tcp, "write-preset", "3", "in.dat", "--set", "HeadphoneLevel=-12,5", "--set", "AuxOutput=3"});
  ASSERT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_EQ(outcome.out + outcome.err, "");

  outcome = Run({"--tcp", tcp, "read-preset", "3", "-o", "out.dat"});
  ASSERT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("MaxDeviation = 62.5 kHz\n"), std::string::npos) << outcome.out;
  const std::string image = ReadFile(dir_ / "out.dat");
  // Has to be fatal: the span below has a fixed length of 200 bytes, and building it over a
  // shorter string would read past its end.
  ASSERT_EQ(image.size(), device::kPresetRecordSize);
  const auto read = device::PresetRecord::FromBytes(std::span<const uint8_t, device::kPresetRecordSize>(
      reinterpret_cast<const uint8_t*>(image.data()), 200));
  EXPECT_EQ(read.MaxDeviation, 62.5);
  EXPECT_EQ(read.InputSource, 2);
  EXPECT_EQ(read.TestToneFrequency, 4);
  EXPECT_EQ(read.PresetNumber, 3);
  EXPECT_EQ(read.HeadphoneLevel, -12.5) << "set by name, a decimal comma read as a point";
  EXPECT_EQ(read.AuxOutput, 3);

  // The fields hold indexes, and the text printed further down is looked up from them:
  // ActivePreset 4 appears as "5 (4)" because it counts from zero, and Dte2Speed 5 appears as
  // "38400 (5)".
  device::DeviceRecord settings;
  settings.ActivePreset = 4;
  settings.LevelUnit = 1;
  settings.Dte2Speed = 5;
  settings.Sensitivity40k = 4.5;
  WriteBytes(dir_ / "device.dat", settings.ToBytes());
  outcome = Run({"--tcp", tcp, "write-device", "device.dat"});
  ASSERT_EQ(outcome.exit, 0) << outcome.err;
  outcome = Run({"--tcp", tcp, "read-device"});
  ASSERT_EQ(outcome.exit, 0) << outcome.err;
  for (const char* line : {"ActivePreset = 5 (4)\n", "LevelUnit = dBu (1)\n", "Dte2Speed = 38400 (5)\n",
                           "Sensitivity40k = 4.5 dBu\n"}) {
    EXPECT_NE(outcome.out.find(line), std::string::npos) << line << outcome.out;
  }

  // The time goes in with a T between date and time and is printed with a blank. Both outputs are
  // compared exactly, which a fixed date allows; set-clock prints what it set and get-clock has to
  // print the same line.
  outcome = Run({"--tcp", tcp, "set-clock", "2031-03-24T13:05:09", "--offset", "-1:00"});
  ASSERT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "2031-03-24 13:05:09 -1:00\n");
  outcome = Run({"--tcp", tcp, "get-clock"});
  ASSERT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "2031-03-24 13:05:09 -1:00\n");

  // The current time cannot be known beforehand, so only its shape and its offset are checked.
  outcome = Run({"--tcp", tcp, "set-clock", "now"});
  ASSERT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_TRUE(std::regex_match(outcome.out, std::regex(kClock + "\n"))) << outcome.out;
  EXPECT_NE(outcome.out.find(" +0:00\n"), std::string::npos) << "the PC time goes out with offset 0";
}

TEST_F(TarvoctlTest, BackupAndRestoreRoundTripByteIdentical) {
  // One encoder with values of its own, one as it comes.
  std::ofstream(dir_ / "state.txt") << "preset3.MaxDeviation = 62.5\npreset8.InputSource = 2\n"
                                       "preset1.HeadphoneLevel = -12.5\ndevice.LevelUnit = 1\n"
                                       "device.ActivePreset = 4\ndevice.Dte1Speed = 5\n";
  // The state file was written through a temporary stream, which is closed at the end of its
  // statement, so its content is on disk before the simulator opens it. Both simulators stay up
  // through the whole test, each on its own port.
  const std::string source = StartTcpSimulator({"--state", (dir_ / "state.txt").string()});
  const std::string target = StartTcpSimulator();

  Outcome outcome = Run({"--tcp", source, "backup", "a"});
  ASSERT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_EQ(outcome.out + outcome.err, "");
  outcome = Run({"--tcp", target, "backup", "before"});
  ASSERT_EQ(outcome.exit, 0) << outcome.err;
  const auto original = BackupFiles(dir_ / "a");
  // Without a difference at the start, a restore that sends nothing would pass the final
  // comparison.
  ASSERT_NE(original, BackupFiles(dir_ / "before")) << "the two encoders must differ to begin with";
  for (const auto& [name, content] : original) {
    EXPECT_EQ(content.size(), name == "device.dat" ? device::kDeviceRecordSize : device::kPresetRecordSize)
        << name;
  }

  // The chain is source to folder a, a to target, target to folder b. Comparing b with a byte for
  // byte covers reading and writing together, including bytes that no printed field would show.
  outcome = Run({"--tcp", target, "restore", "a"});
  ASSERT_EQ(outcome.exit, 0) << outcome.err;
  outcome = Run({"--tcp", target, "backup", "b"});
  ASSERT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_EQ(BackupFiles(dir_ / "b"), original);
}

// ---------------------------------------------------------------------------
// One encoder, one conversation at a time: two programs on one encoder take
// turns through the lock of its port or address instead of failing.

class TakingTurnsTest : public TarvoctlTest, public ::testing::WithParamInterface<Transport> {};

// No --wait is given, so the tool's default waiting time has to be long enough for one whole
// backup by the other process.
TEST_P(TakingTurnsTest, TwoBackupsOfOneEncoderBothSucceed) {
  std::vector<std::string> connection;
  if (GetParam() == Transport::kTcp) {
    connection = {"--tcp", StartTcpSimulator()};
  } else {
    StartSerialSimulator("COM7");
    connection = {"--serial", "COM7"};
  }
  // Copies the connection for each call, so the two argument lists differ only in the folder.
  // Separate folders keep the processes from writing the same files, which leaves the encoder as
  // the thing they compete for.
  const auto backup = [&connection](const std::string& folder) {
    std::vector<std::string> args = connection;
    args.insert(args.end(), {"backup", folder});
    return args;
  };
  // Both processes are started before either is waited for; with a Finish between them they would
  // run one after the other and the lock would not be tried. Which of them gets the encoder first
  // is left open, and the checks hold for either order.
  ChildProcess first(TARVOCTL, backup("one"), Environment(), dir_);
  ChildProcess second(TARVOCTL, backup("two"), Environment(), dir_);
  const Outcome one = first.Finish();
  const Outcome two = second.Finish();
  EXPECT_EQ(one.exit, 0) << one.err;
  EXPECT_EQ(two.exit, 0) << two.err;
  EXPECT_EQ(BackupFiles(dir_ / "one"), BackupFiles(dir_ / "two"));
}

// gtest allows only letters, digits and underscores in these names, and they must differ within
// the suite.
INSTANTIATE_TEST_SUITE_P(Transports, TakingTurnsTest, ::testing::Values(Transport::kTcp, Transport::kSerial),
                         [](const ::testing::TestParamInfo<Transport>& transport) {
                           return std::string(transport.param == Transport::kTcp ? "tcp" : "serial");
                         });

TEST_F(TarvoctlTest, WaitZeroFailsAtOnceNamingTheHolder) {
  const std::string tcp = StartTcpSimulator();
  const size_t colon = tcp.find(':');
  // This test holds the encoder's lock as another program would.
  const link::ConnectionLock held(link::LockFolder(),
                                  link::TcpLockName(tcp.substr(0, colon), tcp.substr(colon + 1)),
                                  std::chrono::milliseconds(0));
  // Fatal, because the tool would simply get the encoder if the lock were not held here. The lock
  // object lives to the end of the test and so spans the whole run of the tool.
  ASSERT_EQ(held.outcome(), link::LockOutcome::kHeld);
  const Outcome outcome = Run({"--wait", "0", "--tcp", tcp, "get-clock"});
  EXPECT_EQ(outcome.exit, 1);
  // The holder named in the message is the test program itself, so the expected name and PID are
  // taken from the running process.
  EXPECT_NE(outcome.err.find("'" + tcp + "' belegt von " + link::posix::ProgramName(link::posix::OwnPid()) +
                             " (PID " + std::to_string(link::posix::OwnPid()) + ")"),
            std::string::npos)
      << outcome.err;
  EXPECT_EQ(CountLines(outcome.err), 1) << outcome.err;
}

// The backup in folder a is spoilt in two ways. Preset 2 is valid but changed and serves as a
// tell-tale: a restore that sent files as it went would leave 50.0 in the encoder before it
// reached the bad device file. The second backup proves that this did not happen.
TEST_F(TarvoctlTest, RestoreChecksEveryFileBeforeSending) {
  const std::string tcp = StartTcpSimulator({"--time-step", "1"});
  ASSERT_EQ(Run({"--tcp", tcp, "backup", "a"}).exit, 0);
  const auto before = BackupFiles(dir_ / "a");
  // Changed preset 2, then a device file one byte short.
  device::PresetRecord changed;
  changed.MaxDeviation = 50.0;
  WriteBytes(dir_ / "a" / "Preset-2.dat", changed.ToBytes());
  // Cuts the file from 296 to 295 bytes, the number that the message has to name. A wrong size is
  // reported with status 2, as usage errors are, and not with the 1 of a failed exchange.
  fs::resize_file(dir_ / "a" / "device.dat", device::kDeviceRecordSize - 1);
  const Outcome outcome = Run({"--tcp", tcp, "restore", "a"});
  EXPECT_EQ(outcome.exit, 2);
  EXPECT_NE(outcome.err.find("device.dat' has 295 bytes"), std::string::npos) << outcome.err;
  ASSERT_EQ(Run({"--tcp", tcp, "backup", "after"}).exit, 0);
  EXPECT_EQ(BackupFiles(dir_ / "after"), before) << "nothing may have been sent";
}

// ---------------------------------------------------------------------------
// The location database: --encoder and backup --all.

class DatabaseTest : public TarvoctlTest {
 protected:
  // The encoder's folder is created before its settings are written into it. The ASSERT ends only
  // this helper, not the test that called it; such a test goes on and fails at its first command.
  void AddEncoder(const std::string& location, const std::string& encoder,
                  const link::ConnectionSettings& settings) {
    const database::LocationDatabase db(dir_);
    fs::create_directories(db.Root() / location / encoder);
    ASSERT_TRUE(db.WriteConnectionSettings({location, encoder}, settings));
  }

  static link::ConnectionSettings Tcp(const std::string& host_and_port) {
    const size_t colon = host_and_port.rfind(':');
    return {"TCP/IP", host_and_port.substr(0, colon), host_and_port.substr(colon + 1), 3, 1};
  }
};

TEST_F(DatabaseTest, EncoderConnectionComesFromItsConnectionFile) {
  AddEncoder("Hochberg", "Enc1", Tcp(StartTcpSimulator()));
  // The working folder's database, and the same through --db from elsewhere.
  Outcome outcome = Run({"--encoder", "Hochberg/Enc1", "read-preset", "4"});
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("PresetNumber = 4\n"), std::string::npos);
  fs::create_directories(dir_ / "elsewhere");
  // The working folder holds no database here, so the encoder can be found only through --db.
  outcome = RunIn(dir_ / "elsewhere", {"--db", dir_.string(), "--encoder", "Hochberg/Enc1", "get-clock"});
  EXPECT_EQ(outcome.exit, 0) << outcome.err;

  // Enc9 has no folder. The expected path is built from a database at "." because the tool prints
  // it relative to its working folder; a path built from dir_ would not match. The status is 2,
  // since nothing was sent.
  outcome = Run({"--encoder", "Hochberg/Enc9", "get-clock"});
  EXPECT_EQ(outcome.exit, 2);
  EXPECT_EQ(outcome.err, "Datei '" +
                             (database::LocationDatabase(".").Root() / "Hochberg/Enc9/tcp.txt").string() +
                             "' kann nicht geöffnet werden!\n");
}

TEST_F(DatabaseTest, BackupKeepsStoredFieldsTheEncoderDoesNotReport) {
  AddEncoder("Hochberg", "Enc1", Tcp(StartTcpSimulator()));
  const database::LocationDatabase db(dir_);
  // The two values are put into fields that the encoder does not report, and both are unlike a
  // fresh record. A backup that started from an empty record would lose them, and one that copied
  // the stored file unchanged would fail on Language, which has to come from the encoder.
  device::DeviceRecord stored;
  stored.CorrectionValues[2] = 1.25;
  stored.Reserved216[0] = 0x5A;
  ASSERT_TRUE(db.SaveDeviceRecord({"Hochberg", "Enc1"}, stored));

  const Outcome outcome = Run({"--encoder", "Hochberg/Enc1", "backup", "b"});
  ASSERT_EQ(outcome.exit, 0) << outcome.err;
  const std::string image = ReadFile(dir_ / "b" / "device.dat");
  // Guards the fixed-length span below, which would otherwise read past a shorter file.
  ASSERT_EQ(image.size(), device::kDeviceRecordSize);
  const auto backed_up = device::DeviceRecord::FromBytes(std::span<const uint8_t, device::kDeviceRecordSize>(
      reinterpret_cast<const uint8_t*>(image.data()), device::kDeviceRecordSize));
  EXPECT_EQ(backed_up.CorrectionValues[2], 1.25);
  EXPECT_EQ(backed_up.Reserved216[0], 0x5A);
  EXPECT_EQ(backed_up.Language, 1) << "read from the encoder";
}

// Covers three ways to fail between two encoders that work: a refused connection, an encoder that
// falls silent part way, and a folder without a connection file. The last good encoder, Zeller
// Horn/Enc1, comes after two failing ones, so its OK line shows that the run went on.
TEST_F(DatabaseTest, BackupAllGoesOnPastFailingEncoders) {
  const int closed = ClosedLoopbackPort();
  AddEncoder("Hochberg", "Enc1", Tcp(StartTcpSimulator()));
  AddEncoder("Hochberg", "Enc2", Tcp("127.0.0.1:" + std::to_string(closed)));
  // The acknowledgements stop only at the twentieth place and stay away from there on, so part of
  // the record has already been read when the time-out comes. That makes the later check for a
  // missing Talstation folder meaningful.
  AddEncoder("Talstation", "Studio", Tcp(StartTcpSimulator({"--fault", "no-ack@20+"})));
  AddEncoder("Zeller Horn", "Enc1", Tcp(StartTcpSimulator()));
  // The folder itself is called "Kein tcp.txt" and is left empty. It still counts as an encoder,
  // hence five in the total, and the file looked for inside it gives the path "Kein
  // tcp.txt/tcp.txt" in the message.
  fs::create_directories(database::LocationDatabase(dir_).Root() / "Zeller Horn" / "Kein tcp.txt");

  const Outcome outcome = Run({"--answer-timeout", kShortWait, "backup", "--all", "nightly"});
  EXPECT_EQ(outcome.exit, 1);
  // Successes and the total go to stdout, failures to stderr with the encoder's name in front. One
  // failing encoder is enough for status 1. Whole texts are compared, so the order of the encoders
  // is fixed as well.
  EXPECT_EQ(outcome.out, "Hochberg/Enc1: OK\nZeller Horn/Enc1: OK\n5 encoders: 2 OK, 3 failed\n");
  // Paths as the database names them, below the working folder.
  const std::string root = database::LocationDatabase(".").Root().string();
  EXPECT_EQ(outcome.err, "Hochberg/Enc2: Keine Verbindung zu '127.0.0.1/127.0.0.1' auf Port '" +
                             std::to_string(closed) +
                             "'!\n"
                             "Talstation/Studio: Keine Antwort vom Gerät ( Timeout )!\n"
                             "Zeller Horn/Kein tcp.txt: Datei '" +
                             root + "/Zeller Horn/Kein tcp.txt/tcp.txt' kann nicht geöffnet werden!\n");
  EXPECT_EQ(BackupFiles(dir_ / "nightly" / "Hochberg" / "Enc1").size(), 9u);
  EXPECT_EQ(ReadFile(dir_ / "nightly" / "Zeller Horn" / "Enc1" / "device.dat").size(),
            device::kDeviceRecordSize);
  EXPECT_FALSE(fs::exists(dir_ / "nightly" / "Hochberg" / "Enc2"));
  EXPECT_FALSE(fs::exists(dir_ / "nightly" / "Talstation")) << "a part-read encoder leaves no files";
}

// ---------------------------------------------------------------------------
// Failures: one message each, the right status, no partial files.

struct FailureRow {
  std::string name;
  std::vector<std::string> simulator;  // empty: a closed loopback port
  // Also changes what an empty simulator list means: with serial set, COM7 becomes a link to
  // nothing and no closed port is involved.
  bool serial;
  std::vector<std::string> command;
  std::string message;  // the whole of stderr; PORT stands for the closed port
};

void PrintTo(const FailureRow& row, std::ostream* out) {
  *out << row.name;
}

class FailureTest : public TarvoctlTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(FailureTest, OneMessageAndExitOneAndNoPartialFile) {
  const FailureRow& row = GetParam();
  std::vector<std::string> args = {"--answer-timeout", kShortWait};
  // A copy, because the row is constant and the port number differs from run to run.
  std::string message = row.message;
  if (row.serial) {
    if (row.simulator.empty()) {
      MapToNothing("COM7");
    } else {
      StartSerialSimulator("COM7", row.simulator);
    }
    args.insert(args.end(), {"--serial", "COM7"});
  } else if (row.simulator.empty()) {
    const std::string port = std::to_string(ClosedLoopbackPort());
    // A TCP row without a simulator must have PORT in its message; without it find gives npos and
    // replace throws. The 4 is the length of that word.
    message.replace(message.find("PORT"), 4, port);
    args.insert(args.end(), {"--tcp", "127.0.0.1:" + port});
  } else {
    args.insert(args.end(), {"--tcp", StartTcpSimulator(row.simulator)});
  }
  args.insert(args.end(), row.command.begin(), row.command.end());
  // Stands for the result of an earlier run. A command that opened its output before the exchange
  // had succeeded would empty it, and the check at the end would notice. The backup row names the
  // same file as its folder and still has to report the refused connection.
  std::ofstream(dir_ / "out.dat") << "older file";
  // A complete preset with values in range, so that the row that writes it can fail only at the
  // port.
  WriteBytes(dir_ / "preset.dat", test_support::InRangePreset().ToBytes());

  const Outcome outcome = Run(args);
  EXPECT_EQ(outcome.exit, 1);
  EXPECT_EQ(outcome.err, message);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(ReadFile(dir_ / "out.dat"), "older file");
}

// The number after = in a fault comes back in the message: wrong-element=0x3b gives "3b anstatt
// 3c", and nak=6 gives "Code 6". Faults with an @ strike later in the exchange, when some answers
// have already arrived, which is where a partly written out.dat could arise. Messages are compared
// as the whole of stderr, so a second report of the same failure fails the row.
INSTANTIATE_TEST_SUITE_P(
    Rows, FailureTest,
    ::testing::Values(FailureRow{"silent_encoder_on_a_preset_read",
                                 {"--fault", "no-ack"},
                                 false,
                                 {"read-preset", "1", "-o", "out.dat"},
                                 "Keine Antwort vom Gerät ( Timeout )!\n"},
                      FailureRow{"answer_missing_half_way",
                                 {"--fault", "no-answer@12"},
                                 false,
                                 {"read-device", "-o", "out.dat"},
                                 "Keine Antwort vom Gerät ( Timeout )!\n"},
                      FailureRow{"wrong_element_code_for_a_port_speed",
                                 {"--fault", "wrong-element=0x3b@9"},
                                 false,
                                 {"read-device", "-o", "out.dat"},
                                 "Falsche Antwort vom Gerät ( 3b anstatt 3c ).\n"},
                      FailureRow{"refused_connection_is_reported_once",
                                 {},
                                 false,
                                 {"get-clock"},
                                 "Keine Verbindung zu '127.0.0.1/127.0.0.1' auf Port 'PORT'!\n"},
                      FailureRow{"refused_connection_on_a_backup",
                                 {},
                                 false,
                                 {"backup", "out.dat"},
                                 "Keine Verbindung zu '127.0.0.1/127.0.0.1' auf Port 'PORT'!\n"},
                      FailureRow{"silent_encoder_on_the_clock",
                                 {"--fault", "no-answer"},
                                 false,
                                 {"get-clock"},
                                 "Keine Antwort vom Gerät ( Timeout )!\n"},
                      FailureRow{"silent_encoder_on_a_clock_write",
                                 {"--fault", "no-ack"},
                                 false,
                                 {"set-clock", "now"},
                                 "Keine Antwort vom Gerät ( Timeout )!\n"},
                      FailureRow{"negative_acknowledgement_names_its_code",
                                 {"--fault", "nak=6@3"},
                                 false,
                                 {"read-preset", "2", "-o", "out.dat"},
                                 "Gerät meldet Fehler ( Code 6 )!\n"},
                      FailureRow{"silent_serial_line",
                                 {"--no-ack"},
                                 true,
                                 {"read-preset", "6", "-o", "out.dat"},
                                 "Keine Antwort vom Gerät ( Timeout )!\n"},
                      FailureRow{"missing_serial_port_on_a_read",
                                 {},
                                 true,
                                 {"read-preset", "1", "-o", "out.dat"},
                                 "'COM7' kann nicht geöffnet werden!\n"},
                      FailureRow{"missing_serial_port_on_a_preset_write",
                                 {},
                                 true,
                                 {"write-preset", "1", "preset.dat"},
                                 "'COM7' kann nicht geöffnet werden!\n"},
                      FailureRow{"missing_serial_port_on_the_clock",
                                 {},
                                 true,
                                 {"set-clock", "now"},
                                 "'COM7' kann nicht geöffnet werden!\n"},
                      FailureRow{"dyn_without_answers",
                                 {"--fault", "no-answer@2+"},
                                 false,
                                 {"dyn", "--count", "1"},
                                 "Keine Antwort vom Gerät ( Timeout )!\n"}),
    tarvo::test_support::RowName{});

// A COM name with no entry in the ports folder stands for /dev/ttySn, which
// is rarely what a newcomer meant: the failure says where the name was
// looked for and how to link an adapter there.
TEST_F(TarvoctlTest, ComNameMissingFromThePortsFolderSaysWhereToLinkIt) {
  // 66 is the highest number accepted, so the name passes the argument check and the failure comes
  // from opening the port, with status 1. COM names count from one and ttyS devices from zero,
  // hence ttyS65.
  const Outcome outcome = Run({"--answer-timeout", kShortWait, "--serial", "COM66", "get-clock"});
  EXPECT_EQ(outcome.exit, 1);
  const std::string ports = (dir_ / "ports").string();
  const std::string hint = "COM66 is not in the ports folder " + ports +
                           ", so it stood for /dev/ttyS65; link your adapter there: mkdir -p " + ports +
                           " && ln -s /dev/ttyUSB0 " + ports + "/COM66 (or give --serial /dev/ttyUSB0)\n";
  // One line for the failure itself and one for the hint. Only the hint is compared word for word.
  EXPECT_EQ(CountLines(outcome.err), 2) << outcome.err;
  EXPECT_TRUE(outcome.err.ends_with(hint)) << outcome.err;

  // The setup program's commands open their port their own way.
  WriteBytes(dir_ / "table.dat", std::vector<uint8_t>(288, 0));
  // The table of 288 zero bytes has the size of an assignment file, so it gets past the size check
  // and the command reaches the port.
  const Outcome sent =
      Run({"--answer-timeout", kShortWait, "--serial", "COM66", "send-assignments", "table.dat"});
  EXPECT_EQ(sent.exit, 1);
  EXPECT_TRUE(sent.err.ends_with(hint)) << sent.err;
}

// ---------------------------------------------------------------------------
// Usage errors: status 2, one line, nothing sent.

struct UsageRow {
  std::string name;
  std::vector<std::string> args;
  // Only a part of the line, enough to tell which check refused the arguments; the number of lines
  // is checked separately.
  std::string message_part;
};

void PrintTo(const UsageRow& row, std::ostream* out) {
  *out << row.name;
}

class UsageTest : public TarvoctlTest, public ::testing::WithParamInterface<UsageRow> {};

TEST_P(UsageTest, ExitsWithTwoAndOneLine) {
  const UsageRow& row = GetParam();
  // The files the rows refer to are made for each row. preset.dat and device.dat have the right
  // sizes, so a row using them properly fails for its own reason, while short.dat holds the 9
  // bytes that two of the messages name.
  device::PresetRecord preset;
  WriteBytes(dir_ / "preset.dat", preset.ToBytes());
  std::ofstream(dir_ / "short.dat") << "too short";
  WriteBytes(dir_ / "device.dat", device::DeviceRecord{}.ToBytes());
  const Outcome outcome = Run(row.args);
  EXPECT_EQ(outcome.exit, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(CountLines(outcome.err), 1) << outcome.err;
  EXPECT_NE(outcome.err.find(row.message_part), std::string::npos) << outcome.err;
}

// 127.0.0.1:9 (discard) is never reached: every row fails before connecting.
INSTANTIATE_TEST_SUITE_P(
    Rows, UsageTest,
    ::testing::Values(
        UsageRow{"no_command", {}, "no command given"},
        UsageRow{"unknown_command", {"frobnicate"}, "unknown command 'frobnicate'"},
        UsageRow{"unknown_global_option", {"--turbo", "get-clock"}, "unknown option '--turbo'"},
        UsageRow{"global_option_after_the_command",
                 {"--tcp", "127.0.0.1:9", "get-clock", "--log"},
                 "unknown option '--log' for this command"},
        UsageRow{"preset_zero", {"--tcp", "127.0.0.1:9", "read-preset", "0"}, "outside 1 to 8"},
        UsageRow{
            "preset_nine", {"--tcp", "127.0.0.1:9", "write-preset", "9", "preset.dat"}, "outside 1 to 8"},
        UsageRow{"preset_not_a_number", {"--tcp", "127.0.0.1:9", "read-preset", "1x"}, "outside 1 to 8"},
        UsageRow{
            "no_such_day", {"--tcp", "127.0.0.1:9", "set-clock", "2031-02-29T12:00:00"}, "no date and time"},
        UsageRow{"year_beyond_the_clock",
                 {"--tcp", "127.0.0.1:9", "set-clock", "2100-01-01T00:00:00"},
                 "no date and time"},
        UsageRow{"hour_24", {"--tcp", "127.0.0.1:9", "set-clock", "2031-01-01T24:00:00"}, "no date and time"},
        UsageRow{"offset_beyond_twelve_hours",
                 {"--tcp", "127.0.0.1:9", "set-clock", "now", "--offset", "+12:30"},
                 "offset '+12:30'"},
        UsageRow{"offset_not_in_half_hours",
                 {"--tcp", "127.0.0.1:9", "set-clock", "--offset", "1:15"},
                 "offset '1:15'"},
        UsageRow{"no_connection", {"get-clock"}, "needs a connection"},
        UsageRow{"two_connections", {"--tcp", "127.0.0.1:9", "--serial", "COM1", "get-clock"}, "only one"},
        UsageRow{"tcp_without_port", {"--tcp", "127.0.0.1", "get-clock"}, "HOST:PORT"},
        UsageRow{"serial_com_name_outside_the_range", {"--serial", "COM67", "get-clock"}, "COM1 to COM66"},
        UsageRow{"serial_name_neither_com_nor_path", {"--serial", "ttyUSB0", "detect-speed"}, "device path"},
        UsageRow{"serial_speed_not_in_the_list",
                 {"--serial", "COM1", "--speed", "57600", "get-clock"},
                 "speed 57600"},
        UsageRow{"encoder_name_without_location", {"--encoder", "Enc1", "get-clock"}, "LOCATION/ENCODER"},
        UsageRow{"encoder_name_leaving_the_database", {"--encoder", "../x", "get-clock"}, "LOCATION/ENCODER"},
        UsageRow{"preset_file_of_the_wrong_size",
                 {"--tcp", "127.0.0.1:9", "write-preset", "1", "short.dat"},
                 "'short.dat' has 9 bytes; a preset file has 200"},
        UsageRow{"device_file_that_is_a_preset",
                 {"--tcp", "127.0.0.1:9", "write-device", "preset.dat"},
                 "has 200 bytes; device.dat has 296"},
        UsageRow{"set_of_an_unknown_field",
                 {"--tcp", "127.0.0.1:9", "write-preset", "1", "preset.dat", "--set", "Loudness=3"},
                 "--set wants NAME=VALUE"},
        UsageRow{"set_of_a_list_field",
                 {"--tcp", "127.0.0.1:9", "write-device", "device.dat", "--set", "CorrectionValues=1"},
                 "--set wants NAME=VALUE"},
        UsageRow{"set_of_a_fraction_into_an_index",
                 {"--tcp", "127.0.0.1:9", "write-preset", "1", "preset.dat", "--set", "AuxOutput=1.5"},
                 "'1.5' is no value for AuxOutput"},
        UsageRow{"missing_file",
                 {"--tcp", "127.0.0.1:9", "write-device", "none.dat"},
                 "Datei 'none.dat' kann nicht geöffnet werden!"},
        UsageRow{"decode_of_another_size", {"decode", "short.dat"}, "has 9 bytes; decode knows"},
        UsageRow{"missing_argument", {"decode"}, "missing argument"},
        UsageRow{
            "surplus_argument", {"--tcp", "127.0.0.1:9", "get-clock", "now"}, "unexpected argument 'now'"},
        UsageRow{"dyn_without_cycles", {"--tcp", "127.0.0.1:9", "dyn", "--count", "0"}, "--count"},
        UsageRow{"unknown_group",
                 {"--serial", "COM7", "send-assignments", "preset.dat", "--groups", "lamps"},
                 "--groups"},
        UsageRow{"setup_commands_over_tcp", {"--tcp", "127.0.0.1:9", "detect-speed"}, "--serial only"},
        UsageRow{"backup_all_with_a_connection",
                 {"--tcp", "127.0.0.1:9", "backup", "--all", "x"},
                 "every encoder's own connection"},
        UsageRow{"backup_all_without_a_database", {"backup", "--all", "x"}, "no encoders below"},
        UsageRow{"set_of_a_mistyped_field",
                 {"--tcp", "127.0.0.1:9", "write-preset", "1", "preset.dat", "--set", "MaxDeviaton=70"},
                 "did you mean MaxDeviation?"},
        UsageRow{"set_of_a_text_no_list_has",
                 {"--tcp", "127.0.0.1:9", "write-device", "device.dat", "--set", "Language=Latein"},
                 "it takes Englisch (0), Deutsch (1)"},
        // A global option after the command: where it goes, as a whole command line.
        UsageRow{"global_option_with_its_value_after_the_command",
                 {"--tcp", "127.0.0.1:9", "get-clock", "--answer-timeout", "200"},
                 "--answer-timeout is a global option and goes before the command: tarvoctl --tcp "
                 "127.0.0.1:9 --answer-timeout 200 get-clock"},
        UsageRow{
            "global_flag_after_the_command",
            {"get-clock", "--all", "--log", "--jobs", "2"},
            "--log is a global option and goes before the command: tarvoctl --log get-clock --all --jobs 2"}),
    tarvo::test_support::RowName{});

// ---------------------------------------------------------------------------
// The size message names the file's whole length, also where only the
// first bytes were read.

struct FileSizeRow {
  std::string name;
  size_t size;
  std::vector<std::string> command;  // FILE stands for the file
  std::string message_part;
};

void PrintTo(const FileSizeRow& row, std::ostream* out) {
  *out << row.name;
}

class FileSizeTest : public TarvoctlTest, public ::testing::WithParamInterface<FileSizeRow> {};

TEST_P(FileSizeTest, NamesTheFilesRealSize) {
  const FileSizeRow& row = GetParam();
  // Only the length matters: the command has to refuse the file before it looks at the content.
  WriteBytes(dir_ / "file.dat", std::vector<uint8_t>(row.size, 0x20));
  std::vector<std::string> args = {"--tcp", "127.0.0.1:9"};
  for (const std::string& word : row.command) {
    args.push_back(word == "FILE" ? "file.dat" : word);
  }
  const Outcome outcome = Run(args);
  EXPECT_EQ(outcome.exit, 2);
  EXPECT_EQ(outcome.err, "tarvoctl: 'file.dat' has " + row.message_part + " (see tarvoctl --help)\n");
}

// 201 is one byte too many for a preset, and 300 is more than the 296 of the largest kind. A
// reader that stops at the size it expects would take both for good files or name the wrong
// length.
INSTANTIATE_TEST_SUITE_P(
    Rows, FileSizeTest,
    ::testing::Values(
        FileSizeRow{"preset_as_device", 200, {"write-device", "FILE"}, "200 bytes; device.dat has 296"},
        FileSizeRow{"one_byte_beyond_a_preset",
                    201,
                    {"write-preset", "1", "FILE"},
                    "201 bytes; a preset file has 200"},
        FileSizeRow{
            "device_as_preset", 296, {"write-preset", "1", "FILE"}, "296 bytes; a preset file has 200"},
        FileSizeRow{"beyond_a_device", 300, {"write-device", "FILE"}, "300 bytes; device.dat has 296"},
        FileSizeRow{
            "beyond_every_kind_on_decode",
            300,
            {"decode", "FILE"},
            "300 bytes; decode knows device.dat (296), preset files (200) and assignment files (288)"}),
    tarvo::test_support::RowName{});

// ---------------------------------------------------------------------------
// decode: every file kind by its size, fields by name with units.

struct DecodeRow {
  std::string name;
  std::vector<uint8_t> image;
  // Each entry has to be followed by a line end in the output, so "PresetNumber = 7" does not
  // match a 70. The start is not tied to the beginning of a line.
  std::vector<std::string> lines;
};

void PrintTo(const DecodeRow& row, std::ostream* out) {
  *out << row.name;
}

class DecodeTest : public TarvoctlTest, public ::testing::WithParamInterface<DecodeRow> {};

TEST_P(DecodeTest, NamesEveryFieldWithItsUnit) {
  WriteBytes(dir_ / "file.dat", GetParam().image);
  const Outcome outcome = Run({"decode", "file.dat"});
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  for (const std::string& line : GetParam().lines) {
    EXPECT_NE(outcome.out.find(line + "\n"), std::string::npos) << line << " in\n" << outcome.out;
  }
  const Outcome json = Run({"decode", "file.dat", "--json"});
  EXPECT_EQ(json.exit, 0);
  EXPECT_TRUE(json.out.starts_with("{\"") && json.out.ends_with("}\n")) << json.out;
  // The first check only looks at both ends of the text; here the JSON is parsed as a whole, which
  // finds a missing comma or quote in the middle.
  EXPECT_TRUE(nlohmann::json::accept(json.out)) << json.out;
}

std::vector<uint8_t> DeviceImage() {
  device::DeviceRecord record;
  record.Sensitivity40k = 6.5;
  record.LevelUnit = 1;
  record.Dte3Response = 2;
  // Index 19 is printed as CorrectionValues[20], since the output counts from one. The value needs
  // all nine decimals: with six it would be printed as zero.
  record.CorrectionValues[19] = 0.000000125;
  const auto image = record.ToBytes();
  return {image.begin(), image.end()};
}

// Values with different numbers of decimals show that 41.25 is not cut to one place.
// HeadphoneLevel is not set and is expected as "0.0 dB", so a fresh record's field is covered too.
std::vector<uint8_t> PresetImage() {
  device::PresetRecord record;
  record.InputLevel = 41.25;
  record.PilotPhase = -2.5;
  record.DigitalOffTime = 600;
  record.AnalogThreshold = 2.5;
  record.PresetNumber = 7;
  const auto image = record.ToBytes();
  return {image.begin(), image.end()};
}

std::vector<uint8_t> AssignmentImage() {
  setup::AssignmentTable table;
  table.SetSlot(setup::GROUP_LED, 2, {7, 1});
  // Slots count from zero here and from one in the output, so slot 5 is "Input #6". The first
  // number of the pair is an index into the functions, not the code that is printed: index 6 shows
  // as code 11 and index 7 as code 9. An index of -1 means that no function is assigned. Relais #1
  // is left alone, so its expected line comes from the table's defaults.
  table.SetSlot(setup::GROUP_INPUT, 5, {6, 3});
  table.SetSlot(setup::GROUP_RELAIS, 11, {-1, -1});
  const auto image = table.ToFileImage();
  return {image.begin(), image.end()};
}

// No kind is given on the command line, so each image has to be recognised by its length: 296
// bytes for a device, 200 for a preset and 288 for assignments.
INSTANTIATE_TEST_SUITE_P(Rows, DecodeTest,
                         ::testing::Values(DecodeRow{"device_file",
                                                     DeviceImage(),
                                                     {"FrontSpeed = 1200 (0)", "Dte3Response = Spontan (2)",
                                                      "LevelUnit = dBu (1)", "Sensitivity40k = 6.5 dBu",
                                                      "CorrectionValues[20] = 0.000000125"}},
                                           DecodeRow{"preset_file",
                                                     PresetImage(),
                                                     {"InputLevel = 41.25 kHz", "PilotPhase = -2.5 degrees",
                                                      "DigitalOffTime = 600 s", "AnalogThreshold = 2.5 kHz",
                                                      "PresetNumber = 7", "HeadphoneLevel = 0.0 dB"}},
                                           DecodeRow{"assignment_file",
                                                     AssignmentImage(),
                                                     {"LED #3 = Remote (code 9), parameter 1",
                                                      "Input #6 = Operation Mode (code 11), parameter 3",
                                                      "Relais #12 = no function (index -1), parameter -1",
                                                      "Relais #1 = Preset (code 1), parameter 1"}}),
                         tarvo::test_support::RowName{});

// ---------------------------------------------------------------------------
// The port log on stderr.

TEST_F(TarvoctlTest, LogShowsEveryFrameInThePortLogFormat) {
  const std::string tcp = StartTcpSimulator();
  const Outcome outcome = Run({"--log", "--tcp", tcp, "read-preset", "5"});
  ASSERT_EQ(outcome.exit, 0) << outcome.err;
  std::istringstream lines(outcome.err);
  std::string line;
  int sent = 0;
  int received = 0;
  std::string first;
  // A direction mark, then bytes as two capital hex digits from FE to FF, with a blank after each,
  // the last one included. regex_match covers the whole line, so any other text on stderr fails
  // the test.
  const std::regex port_log_line(R"((-> |<- )(FE ([0-9A-F]{2} )*FF ))");
  while (std::getline(lines, line)) {
    EXPECT_TRUE(std::regex_match(line, port_log_line)) << '"' << line << '"';
    (line.starts_with("-> ") ? sent : received) += 1;
    if (first.empty()) {
      first = line;
    }
  }
  // Reading one preset takes 28 requests, and each brings two frames back, so 28 times 2 gives 56.
  // A change in the number of fields requested changes both numbers.
  EXPECT_EQ(sent, 28);
  EXPECT_EQ(received, 56) << "acknowledgement and answer for each request";
  // FE, address, SQC, MFL 06, then the request for the input source of preset 5.
  EXPECT_TRUE(std::regex_match(first, std::regex(R"(-> FE 00 00 [0-9A-F]{2} 06 2D 04 4D 49 70 05 .*)")))
      << first;
}

TEST_F(TarvoctlTest, LogOfATimeOutIsTheBareMark) {
  const std::string tcp = StartTcpSimulator({"--fault", "no-ack,no-answer"});
  const Outcome outcome = Run({"--log", "--answer-timeout", kShortWait, "--tcp", tcp, "get-clock"});
  EXPECT_EQ(outcome.exit, 1);
  // The length byte 03 stands for the three bytes 17 01 0D after it. The bytes that can differ
  // from run to run are left open. With neither acknowledgement nor answer there is one request
  // and one empty receive line, so a silent repeat of the request would fail the match.
  EXPECT_TRUE(
      std::regex_match(outcome.err, std::regex("-> FE 00 00 [0-9A-F]{2} 03 17 01 0D ([0-9A-F]{2} ){2}FF \n"
                                               "<- \n"
                                               "Keine Antwort vom Gerät \\( Timeout \\)!\n")))
      << outcome.err;
}

// ---------------------------------------------------------------------------
// The setup program's commands over a pseudo-terminal.

TEST_F(TarvoctlTest, SendAssignmentsPrintsTheDialogLines) {
  // The fault strikes the fourth frame only. Sending goes on after it: relays 5 to 10 are still
  // expected with "ACK OK", and the refusal shows up in the exit status at the end.
  StartSerialSimulator("COM7", {"--fault", "nak=5@4"});
  setup::AssignmentTable table;
  ASSERT_EQ(table.SaveFile((dir_ / "table.dat").string(), nullptr), 0);
  const Outcome outcome =
      Run({"--log", "--serial", "COM7", "send-assignments", "table.dat", "--groups", "relays", "--ack"});
  EXPECT_EQ(outcome.exit, 1);
  std::string expected;
  for (int slot = 1; slot <= 10; ++slot) {
    expected += "Sende Relais #" + std::to_string(slot) + "...OK" +
                (slot == 4 ? " ---  ACK = 5" : " ---  ACK OK") + "\n";
  }
  EXPECT_EQ(outcome.out, expected);
  // Ten frames out, ten acknowledgements in, then the failed line once.
  EXPECT_EQ(outcome.err.substr(outcome.err.find("Sende")), "Sende Relais #4...OK ---  ACK = 5\n");
  // Ten frames sent, ten received and the one failed line make 21.
  EXPECT_EQ(CountLines(outcome.err), 21) << outcome.err;
}

TEST_F(TarvoctlTest, SendAssignmentsWithoutAcknowledgementsAndWithoutPort) {
  StartSerialSimulator("COM7");
  setup::AssignmentTable table;
  ASSERT_EQ(table.SaveFile((dir_ / "table.dat").string(), nullptr), 0);
  // Without --ack the lines end at "OK", since no acknowledgement is waited for. The LED group has
  // eight slots, one line each.
  Outcome outcome = Run({"--serial", "COM7", "send-assignments", "table.dat", "--groups", "leds"});
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_EQ(CountLines(outcome.out), 8);
  EXPECT_TRUE(outcome.out.starts_with("Sende LED #1...OK\nSende LED #2...OK\n")) << outcome.out;

  MapToNothing("COM8");
  outcome = Run({"--serial", "COM8", "send-assignments", "table.dat"});
  EXPECT_EQ(outcome.exit, 1);
  // The message goes to stdout as the dialog's text and to stderr as the error. No "Sende" line
  // may come before it, so the port has to be opened first.
  EXPECT_EQ(outcome.out, "COM Port kann nicht geöffnet werden.\n");
  EXPECT_EQ(outcome.err, "COM Port kann nicht geöffnet werden.\n");
}

TEST_F(TarvoctlTest, DetectSpeedFindsAndStoresTheSpeedWithItsPort) {
  fs::create_directories(dir_ / "config" / "Velmar");
  // The stored port and speed both differ from what the run should find, so the checks at the end
  // can tell a rewritten file from an untouched one.
  std::ofstream(dir_ / "config" / "Velmar" / "TarvoSetup.conf") << "[Settings]\nComPort=COM2\nSpeed=9600\n";
  StartSerialSimulator("COM7", {"--baud", "19200"});
  const Outcome outcome = Run({"--answer-timeout", kShortWait, "--serial", "COM7", "detect-speed"});
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  // Each line is searched for on its own, so the order in which the speeds are tried is not fixed
  // here.
  for (const char* line : {"Teste 9600 baud...\n", "Teste 4800 baud...\n", "Teste 38400 baud...\n",
                           "Teste 2400 baud...\n", "Lese Antwort mit 19200 Baud.\n"}) {
    EXPECT_NE(outcome.out.find(line), std::string::npos) << line;
  }
  // Compared exactly as printed, spelling and the blank before the line end included. Text that
  // follows the result would fail the check as well.
  EXPECT_TRUE(outcome.out.ends_with("Coder sendet ACK Frame. Port Geschwindogkeit ist '19200' Baud. \n"))
      << outcome.out;
  const std::string settings = ReadFile(dir_ / "config" / "Velmar" / "TarvoSetup.conf");
  EXPECT_NE(settings.find("Speed=19200"), std::string::npos) << settings;
  EXPECT_NE(settings.find("ComPort=COM7"), std::string::npos) << settings;
}

TEST_F(TarvoctlTest, DetectSpeedWithoutPort) {
  MapToNothing("COM8");
  const Outcome outcome = Run({"--serial", "COM8", "detect-speed"});
  EXPECT_EQ(outcome.exit, 1);
  EXPECT_EQ(outcome.out, "Öffne COM Port...\nCOM Port kann nicht geöffnet werden!\n");
  EXPECT_EQ(outcome.err, "COM Port kann nicht geöffnet werden!\n");
  // The file was not there before, so a failed detection must not create it with a speed that was
  // not found.
  EXPECT_FALSE(fs::exists(dir_ / "config" / "Velmar" / "TarvoSetup.conf"));
}

// ---------------------------------------------------------------------------
// Serial ports as a Linux user names them, and a port another program holds.

// The simulator's pseudo-terminal reached by its device path instead of the
// COM name it was linked as; nothing is written to the ports folder.
TEST_F(TarvoctlTest, DevicePathOpensLikeAComName) {
  StartSerialSimulator("COM7");
  // The link is resolved before it is removed; afterwards the simulator's device can be reached
  // only by its own path. The empty ports folder at the end shows that the tool did not put a link
  // back.
  const std::string device = fs::canonical(dir_ / "ports" / "COM7").string();
  fs::remove(dir_ / "ports" / "COM7");
  const Outcome outcome = Run({"--serial", device, "read-preset", "2"});
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("PresetNumber"), std::string::npos) << outcome.out;
  EXPECT_TRUE(fs::is_empty(dir_ / "ports"));
}

struct BusyPortRow {
  std::string name;
  bool by_path;  // --serial names the device instead of COM7
  std::vector<std::string> command;
  std::string message;  // stderr; DEVICE stands for the port's name
};

void PrintTo(const BusyPortRow& row, std::ostream* out) {
  *out << row.name;
}

class BusyPortTest : public TarvoctlTest, public ::testing::WithParamInterface<BusyPortRow> {
 protected:
  // The descriptors stay open until here so that the port is still held while the tool runs. They
  // start at -1, which lets the loop skip what a failed openpty did not deliver.
  void TearDown() override {
    for (const int fd : {holder_, master_}) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
    TarvoctlTest::TearDown();
  }
  // Has to stay open although nothing is read from it: closing the master hangs up the slave side,
  // and the port would then fail for another reason.
  int master_ = -1;
  int holder_ = -1;
};

// The test's own process holds the pseudo-terminal as another program would:
// exclusively and with the device's lock.
TEST_P(BusyPortTest, SaysAnotherProgramHoldsThePort) {
  const BusyPortRow& row = GetParam();
  int slave = -1;
  char name[128] = {};
  ASSERT_EQ(::openpty(&master_, &slave, name, nullptr, nullptr), 0);
  holder_ = slave;
  // LOCK_NB turns a lock that cannot be had into an error at once, where the test would otherwise
  // hang.
  ASSERT_EQ(::flock(holder_, LOCK_EX | LOCK_NB), 0);
  // Makes further opens of the terminal fail with EBUSY, but the kernel does not apply this to a
  // process with administrator rights. The lock taken before it marks the port as busy in that
  // case too. Both must be in place before the tool starts.
  ASSERT_EQ(::ioctl(holder_, TIOCEXCL, nullptr), 0);
  fs::create_symlink(name, dir_ / "ports" / "COM7");
  const std::string port = row.by_path ? std::string(name) : "COM7";
  std::vector<std::string> args = {"--answer-timeout", kShortWait, "--serial", port};
  args.insert(args.end(), row.command.begin(), row.command.end());
  std::string message = row.message;
  // The message of the speed detection row does not name the port, so a missing DEVICE is accepted
  // here. The 6 is the length of that word.
  if (const size_t at = message.find("DEVICE"); at != std::string::npos) {
    message.replace(at, 6, port);
  }
  const Outcome outcome = Run(args);
  EXPECT_EQ(outcome.exit, 1);
  EXPECT_EQ(outcome.err, message);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BusyPortTest,
    ::testing::Values(
        BusyPortRow{"com_name_on_a_read",
                    false,
                    {"read-preset", "1"},
                    "'DEVICE' kann nicht geöffnet werden ( belegt von einem anderen Programm )!\n"},
        BusyPortRow{"device_path_on_the_clock",
                    true,
                    {"get-clock"},
                    "'DEVICE' kann nicht geöffnet werden ( belegt von einem anderen Programm )!\n"},
        BusyPortRow{"setup_speed_detection",
                    false,
                    {"detect-speed"},
                    "COM Port kann nicht geöffnet werden ( belegt von einem anderen Programm )!\n"}),
    tarvo::test_support::RowName{});

// ---------------------------------------------------------------------------
// ping (loopback only) and help.

TEST_F(TarvoctlTest, PingOfLoopbackAnswersAsTheLibraryDoes) {
  controls::PingReply reply;
  // Whether echo requests are allowed depends on the machine and the user's rights. The library is
  // therefore asked first, in the test's own process, and the tool is expected to end the same
  // way, be it success or failure.
  const bool echo_works =
      controls::Ping("127.0.0.1", reply, controls::kPingTimeToLive, 2000, controls::kPingDataSize);
  // Saved straight after the ping, because starting the tool makes system calls that can overwrite
  // errno before it is used for the expected message.
  const int error = errno;
  const Outcome outcome = Run({"ping", "127.0.0.1", "--timeout", "2000"});
  if (echo_works) {
    EXPECT_EQ(outcome.exit, 0) << outcome.err;
    EXPECT_TRUE(std::regex_match(outcome.out, std::regex("Antwort in \\d+ms\n"))) << outcome.out;
  } else {
    EXPECT_EQ(outcome.exit, 1);
    EXPECT_EQ(outcome.err, controls::PingResultText(false, reply, error) + "\n");
  }
}

TEST_F(TarvoctlTest, HelpForTheToolAndEveryCommand) {
  const Outcome tool = Run({"--help"});
  EXPECT_EQ(tool.exit, 0);
  // The list is the test's own and does not come from the tool, so a new command is checked only
  // once it has been added here.
  const std::vector<std::string> commands = {
      "read-device",  "write-device", "read-preset", "write-preset", "get-clock", "set-clock",
      "dyn",          "backup",       "restore",     "decode",       "ping",      "send-assignments",
      "detect-speed", "diff",         "audit",       "history"};
  for (const char* option :
       {"--tcp", "--serial", "--speed", "--encoder", "--db", "--ack", "--no-ack", "--log"}) {
    EXPECT_NE(tool.out.find(option), std::string::npos) << option;
  }
  for (const std::string& command : commands) {
    // The newline and two blanks tie the name to the start of an entry in the list of commands; a
    // mention inside another command's description does not count.
    EXPECT_NE(tool.out.find("\n  " + command), std::string::npos) << command;
    for (const auto& args :
         {std::vector<std::string>{command, "--help"}, std::vector<std::string>{"help", command}}) {
      const Outcome help = Run(args);
      EXPECT_EQ(help.exit, 0) << command;
      EXPECT_TRUE(help.out.starts_with("usage: tarvoctl [GLOBAL OPTIONS] " + command)) << help.out;
      EXPECT_EQ(help.err, "");
    }
  }
}

}  // namespace
}  // namespace tarvo::ctl
