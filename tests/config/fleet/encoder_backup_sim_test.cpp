// The backup of one encoder against the in-process simulator over TCP
// loopback: every record read, every database file written.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_save.h"
#include "config/fleet/encoder_backup.h"
#include "config/fleet/fleet_test_support.h"
#include "support/recording.h"
#include "support/temporary_folder.h"
#include "tools/sim/encoder.h"
#include "tools/sim/tcp_server.h"

namespace tarvo::fleet {
namespace {

namespace fs = std::filesystem;
using test::LinksTo;
using test::Tcp;

// Runs a backup end to end: records are read from a simulated encoder over TCP and then written as
// database files. SetUp gives the simulator recognisable values and starts the server, which must
// come before the test asks for its port. The test fills the starting records, overwrites them by
// reading, and compares the written files with the records in memory.
class EncoderBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    encoder_.Modify([](sim::EncoderState& state) {
      // Gives the presets different values, 70.0 for index 0 up to 77.0 for index 7, so a record
      // read into the wrong slot would show.
      for (size_t i = 0; i < state.presets.size(); ++i) {
        state.presets[i].MaxDeviation = 70.0 + static_cast<double>(i);
      }
      state.device.ActivePreset = 5;
    });
    ASSERT_EQ(server_.Start(), 0) << server_.LastError();
  }

  // Declared before the server, which is built from it; members are destroyed in reverse order, so
  // the encoder outlives the server.
  sim::Encoder encoder_;
  sim::TcpServer server_{encoder_};
  test_support::RecordingSink messages_;
};

TEST_F(EncoderBackupTest, ReadsEveryRecordAndWritesTheDatabaseFiles) {
  const test_support::TemporaryFolder folder("fleet-backup");
  // With nullopt no stored encoder supplies the values, yet the presets must already carry their
  // numbers 1 to kPresetCount.
  EncoderRecords records = StartingValues(database::LocationDatabase(folder.path()), std::nullopt);
  for (int number = 1; number <= database::kPresetCount; ++number) {
    EXPECT_EQ(records.presets[static_cast<size_t>(number - 1)].PresetNumber, number);
  }
  ASSERT_TRUE(ReadEncoderRecords(LinksTo(Tcp(server_.Port())), messages_, records).Ok());
  EXPECT_TRUE(messages_.Warnings().empty());
  EXPECT_DOUBLE_EQ(records.presets[7].MaxDeviation, 77.0);
  EXPECT_EQ(records.device.ActivePreset, 5);

  // None of these three folders exists yet; WriteBackupFiles has to make them.
  const fs::path target = folder.path() / "backup" / "Hochberg" / "Enc1";
  ASSERT_TRUE(WriteBackupFiles(target, records, messages_).Ok());
  for (int number = 1; number <= database::kPresetCount; ++number) {
    const auto image = common::ReadFileStart(target / database::PresetFileName(number), 1000);
    ASSERT_TRUE(image);
    const auto expected = records.presets[static_cast<size_t>(number - 1)].ToBytes();
    EXPECT_EQ(*image, std::vector<uint8_t>(expected.begin(), expected.end())) << number;
  }
  const auto device = common::ReadFileStart(target / "device.dat", 1000);
  ASSERT_TRUE(device);
  // The device file is checked by its length alone, the preset files byte by byte.
  EXPECT_EQ(device->size(), device::kDeviceRecordSize);
}

}  // namespace
}  // namespace tarvo::fleet
