// Every tarvoctl path that sends a record checks it against the ranges the
// pages print, run as a process against an encoder of this process: a
// refused send reaches the encoder with not a single frame, --force sends
// all the same.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "config/device/level.h"
#include "config/device/records.h"
#include "row_name.h"
#include "support/sample_records.h"
#include "support/simulator.h"
#include "support/temporary_folder.h"
#include "tools/sim/encoder.h"

namespace tarvo::ctl {
namespace {

namespace fs = std::filesystem;
using device::DeviceRecord;
using device::PresetRecord;
using test_support::ChildProcess;
using test_support::Outcome;
using test_support::WriteBytes;

constexpr const char* kRefusal = "tarvoctl: nothing sent; --force sends values outside their ranges\n";

void WritePreset(const fs::path& path, const std::function<void(PresetRecord&)>& change = {}) {
  PresetRecord preset = test_support::InRangePreset();
  if (change) {
    change(preset);
  }
  WriteBytes(path, preset.ToBytes());
}

void WriteDevice(const fs::path& path, const std::function<void(DeviceRecord&)>& change = {}) {
  DeviceRecord device;
  if (change) {
    change(device);
  }
  WriteBytes(path, device.ToBytes());
}

// A backup folder of in-range records, one of them changed.
void WriteBackup(const fs::path& folder, const std::function<void(PresetRecord&)>& change_preset_2) {
  fs::create_directories(folder);
  for (int number = 1; number <= 8; ++number) {
    WritePreset(folder / ("Preset-" + std::to_string(number) + ".dat"),
                number == 2 ? change_preset_2 : std::function<void(PresetRecord&)>{});
  }
  WriteDevice(folder / "device.dat");
}

struct RangeRow {
  std::string name;
  std::function<void(const fs::path& dir)> prepare;
  // "TARGET" stands for --tcp to the encoder, "ENCODER" for --encoder to it
  // through the database.
  std::vector<std::string> args;
  int exit;
  std::string err;
  bool sent;
};

void PrintTo(const RangeRow& row, std::ostream* out) {
  *out << row.name;
}

class RangeTest : public ::testing::TestWithParam<RangeRow> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(servers_.ServeTcp());
    dir_ = folder_.path();
    fs::create_directories(dir_ / "config");
    const fs::path encoder = dir_ / "LocationData" / "Berg" / "Enc1";
    fs::create_directories(encoder);
    std::ofstream(encoder / "tcp.txt", std::ios::binary) << "127.0.0.1\r\n"
                                                         << servers_.TcpPort() << "\r\nTCP/IP\r\n3\r\n1\r\n";
  }

  Outcome Run(const std::vector<std::string>& words) {
    std::vector<std::string> args;
    for (const std::string& word : words) {
      if (word == "TARGET") {
        args.insert(args.end(), {"--tcp", "127.0.0.1:" + std::to_string(servers_.TcpPort())});
      } else if (word == "ENCODER") {
        args.insert(args.end(), {"--encoder", "Berg/Enc1"});
      } else {
        args.push_back(word);
      }
    }
    const std::map<std::string, std::string> environment = {{"XDG_CONFIG_HOME", (dir_ / "config").string()},
                                                            {"XDG_DATA_HOME", (dir_ / "data").string()}};
    ChildProcess tool(TARVOCTL, args, environment, dir_);
    return tool.Finish();
  }

  sim::Encoder encoder_;
  test_support::SimulatorServers servers_{encoder_};
  test_support::TemporaryFolder folder_{"tarvoctl-ranges"};
  fs::path dir_;
};

TEST_P(RangeTest, RefusesOrSendsAsTheRangesSay) {
  const RangeRow& row = GetParam();
  row.prepare(dir_);
  const sim::EncoderState before = encoder_.State();
  const Outcome outcome = Run(row.args);
  EXPECT_EQ(outcome.exit, row.exit) << outcome.err;
  EXPECT_EQ(outcome.err, row.err);
  EXPECT_EQ(outcome.out, "");
  if (row.sent) {
    EXPECT_GT(encoder_.CommandCount(), 0);
  } else {
    EXPECT_EQ(encoder_.CommandCount(), 0) << "not one frame may reach the encoder";
    EXPECT_EQ(encoder_.State().presets, before.presets);
    EXPECT_EQ(encoder_.State().device, before.device);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RangeTest,
    ::testing::Values(
        RangeRow{"a preset file with a limit out of range",
                 [](const fs::path& dir) {
                   WritePreset(dir / "in.dat", [](PresetRecord& p) { p.MaxDeviation = 775.0; });
                 },
                 {"TARGET", "write-preset", "1", "in.dat"},
                 1,
                 std::string("MaxDeviation 775.0 kHz liegt außerhalb 20 bis 100 kHz\n") + kRefusal,
                 false},
        RangeRow{"one line per field",
                 [](const fs::path& dir) {
                   WritePreset(dir / "in.dat", [](PresetRecord& p) {
                     p.MpxGain = 6.5;
                     p.AnalogOffTime = 601;
                   });
                 },
                 {"TARGET", "write-preset", "4", "in.dat"},
                 1,
                 std::string("MpxGain 6.5 dB liegt außerhalb -6 bis 6 dB\n"
                             "AnalogOffTime 601 Sekunden liegt außerhalb 1 bis 600 Sekunden\n") +
                     kRefusal,
                 false},
        RangeRow{"a value out of range given by --set",
                 [](const fs::path& dir) { WritePreset(dir / "in.dat"); },
                 {"TARGET", "write-preset", "1", "in.dat", "--set", "MaxDeviation=775"},
                 1,
                 std::string("MaxDeviation 775.0 kHz liegt außerhalb 20 bis 100 kHz\n") + kRefusal,
                 false},
        RangeRow{"--set bringing a value back into its range",
                 [](const fs::path& dir) {
                   WritePreset(dir / "in.dat", [](PresetRecord& p) { p.MaxDeviation = 775.0; });
                 },
                 {"TARGET", "write-preset", "1", "in.dat", "--set", "MaxDeviation=75"},
                 0,
                 "",
                 true},
        RangeRow{"--force sends and still names the field",
                 [](const fs::path& dir) {
                   WritePreset(dir / "in.dat", [](PresetRecord& p) { p.MaxDeviation = 775.0; });
                 },
                 {"TARGET", "write-preset", "1", "in.dat", "--force"},
                 0,
                 "MaxDeviation 775.0 kHz liegt außerhalb 20 bis 100 kHz\n",
                 true},
        RangeRow{"a device file with the sensitivity out of range",
                 [](const fs::path& dir) {
                   WriteDevice(dir / "device.dat", [](DeviceRecord& d) { d.Sensitivity40k = 30.0; });
                 },
                 {"TARGET", "write-device", "device.dat"},
                 1,
                 std::string("Sensitivity40k 30.0 dBu liegt außerhalb -18 bis 18 dBu\n") + kRefusal,
                 false},
        RangeRow{"a restore checks every file before the first is sent",
                 [](const fs::path& dir) {
                   WriteBackup(dir / "saved", [](PresetRecord& p) { p.DigitalOnTime = 0; });
                 },
                 {"TARGET", "restore", "saved"},
                 1,
                 std::string("Preset-2.dat: DigitalOnTime 0 Sekunden liegt außerhalb 1 bis 600 Sekunden\n") +
                     kRefusal,
                 false},
        RangeRow{"a restore with --force",
                 [](const fs::path& dir) {
                   WriteBackup(dir / "saved", [](PresetRecord& p) { p.DigitalOnTime = 0; });
                 },
                 {"TARGET", "restore", "saved", "--force"},
                 0,
                 "Preset-2.dat: DigitalOnTime 0 Sekunden liegt außerhalb 1 bis 600 Sekunden\n",
                 true},
        RangeRow{"a level at the sensitivity of the database's device.dat",
                 [](const fs::path& dir) {
                   WriteDevice(dir / "LocationData" / "Berg" / "Enc1" / "device.dat");
                   WritePreset(dir / "in.dat", [](PresetRecord& p) { p.InputLevel = 400.0; });
                 },
                 {"ENCODER", "write-preset", "1", "in.dat"},
                 1,
                 std::string("InputLevel 400.0 kHz liegt außerhalb 5 bis 317.7 kHz\n") + kRefusal,
                 false},
        RangeRow{"a level at the sensitivity of a device.dat beside the file",
                 [](const fs::path& dir) {
                   fs::create_directories(dir / "saved");
                   WriteDevice(dir / "saved" / "device.dat", [](DeviceRecord& d) { d.LevelUnit = 1; });
                   WritePreset(dir / "saved" / "in.dat", [](PresetRecord& p) { p.TestToneLevel = 400.0; });
                 },
                 {"TARGET", "write-preset", "1", "saved/in.dat"},
                 1,
                 std::string("TestToneLevel 20.0 dBu liegt außerhalb -18 bis 18 dBu\n") + kRefusal,
                 false},
        RangeRow{"a level without any device settings is left to the encoder",
                 [](const fs::path& dir) {
                   WritePreset(dir / "in.dat", [](PresetRecord& p) { p.InputLevel = 400.0; });
                 },
                 {"TARGET", "write-preset", "1", "in.dat"},
                 0,
                 "",
                 true}),
    test_support::RowName{});

}  // namespace
}  // namespace tarvo::ctl
