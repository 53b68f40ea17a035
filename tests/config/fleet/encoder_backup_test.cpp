// A database's encoders as a fleet, and the backup of one encoder against the
// in-process simulator over TCP loopback: what is read, what is written, and
// the one message of each way it fails.
#include "config/fleet/encoder_backup.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/file_save.h"
#include "config/fleet/fleet_encoders.h"
#include "config/link/line_profile.h"
#include "config/link/link_messages.h"
#include "support/recording.h"
#include "support/temporary_folder.h"
#include "tools/sim/encoder.h"
#include "tools/sim/tcp_server.h"

namespace tarvo::fleet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

link::ConnectionSettings Tcp(int port) {
  return {"TCP/IP", "127.0.0.1", std::to_string(port), 3, 1};
}

LinkFactory LinksTo(const link::ConnectionSettings& settings) {
  link::LinkTimings timings;
  timings.tcp_frame_wait = 300ms;
  return [settings, timings](MessageSink& messages) {
    return std::make_unique<link::DeviceLink>(settings, link::LoadLineProfile(), timings, messages, nullptr);
  };
}

TEST(FleetEncoders, EveryEncoderInDisplayOrderWithItsOwnConnection) {
  const test_support::TemporaryFolder folder("fleet-list");
  const database::LocationDatabase db(folder.path());
  const link::ConnectionSettings serial{"COM3", "", "", 2, 0};
  const link::ConnectionSettings tcp = Tcp(4001);
  for (const auto& [location, encoder] : {std::pair{"talstation", "Studio"},
                                          {"Hochberg", "Enc2"},
                                          {"Hochberg", "enc1"},
                                          {"Hochberg", "Stumm"}}) {
    fs::create_directories(db.Root() / location / encoder);
  }
  ASSERT_TRUE(db.WriteConnectionSettings({"Hochberg", "enc1"}, serial));
  ASSERT_TRUE(db.WriteConnectionSettings({"Hochberg", "Enc2"}, tcp));
  ASSERT_TRUE(db.WriteConnectionSettings({"talstation", "Studio"}, tcp));
  // Hochberg/Stumm has no tcp.txt.

  const auto fleet = ListFleetEncoders(db);
  ASSERT_EQ(fleet.size(), 4U);
  std::vector<std::string> names;
  for (const auto& encoder : fleet) {
    names.push_back(encoder.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Hochberg/enc1", "Hochberg/Enc2", "Hochberg/Stumm",
                                             "talstation/Studio"}));
  EXPECT_EQ(fleet[0].ref, (database::EncoderRef{"Hochberg", "enc1"}));
  EXPECT_EQ(fleet[0].settings.PortName, "COM3");
  EXPECT_EQ(ExclusivePort(fleet[0]), "COM3");
  EXPECT_EQ(fleet[1].settings.TcpPort, "4001");
  EXPECT_EQ(ExclusivePort(fleet[1]), "");
  EXPECT_TRUE(fleet[2].connection_unreadable);
  EXPECT_EQ(ExclusivePort(fleet[2]), "");
  EXPECT_EQ(ConnectionFilePath(db, fleet[2].ref), db.Root() / "Hochberg" / "Stumm" / "tcp.txt");
  EXPECT_FALSE(fleet[3].connection_unreadable);
}

class EncoderBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    encoder_.Modify([](sim::EncoderState& state) {
      for (size_t i = 0; i < state.presets.size(); ++i) {
        state.presets[i].MaxDeviation = 70.0 + static_cast<double>(i);
      }
      state.device.ActivePreset = 5;
    });
    ASSERT_EQ(server_.Start(), 0) << server_.LastError();
  }

  sim::Encoder encoder_;
  sim::TcpServer server_{encoder_};
  test_support::RecordingSink messages_;
};

TEST_F(EncoderBackupTest, ReadsEveryRecordAndWritesTheDatabaseFiles) {
  const test_support::TemporaryFolder folder("fleet-backup");
  EncoderRecords records = StartingValues(database::LocationDatabase(folder.path()), std::nullopt);
  for (int number = 1; number <= database::kPresetCount; ++number) {
    EXPECT_EQ(records.presets[static_cast<size_t>(number - 1)].PresetNumber, number);
  }
  ASSERT_TRUE(ReadEncoderRecords(LinksTo(Tcp(server_.Port())), messages_, records).Ok());
  EXPECT_TRUE(messages_.Warnings().empty());
  EXPECT_DOUBLE_EQ(records.presets[7].MaxDeviation, 77.0);
  EXPECT_EQ(records.device.ActivePreset, 5);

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
  EXPECT_EQ(device->size(), device::kDeviceRecordSize);
}

TEST_F(EncoderBackupTest, AStoredEncodersFilesAreTheStartingValues) {
  const test_support::TemporaryFolder folder("fleet-start");
  const database::LocationDatabase db(folder.path());
  const database::EncoderRef ref{"Hochberg", "Enc1"};
  fs::create_directories(db.Root() / "Hochberg" / "Enc1");
  device::PresetRecord stored;
  stored.MaxDeviation = 42.0;
  ASSERT_TRUE(db.SavePresetRecord(ref, 3, stored));
  const EncoderRecords records = StartingValues(db, ref);
  EXPECT_DOUBLE_EQ(records.presets[2].MaxDeviation, 42.0);
  EXPECT_EQ(records.presets[2].PresetNumber, 3);
}

TEST_F(EncoderBackupTest, EachFailureLeavesItsOneMessageAndNoFiles) {
  // Nothing listens on port 1 of the loopback: the connection is refused.
  EncoderRecords records;
  for (int number = 1; number <= database::kPresetCount; ++number) {
    records.presets[static_cast<size_t>(number - 1)].PresetNumber = number;
  }
  const Outcome read = ReadEncoderRecords(LinksTo(Tcp(1)), messages_, records);
  ASSERT_FALSE(messages_.Warnings().empty());
  EXPECT_NE(messages_.Warnings().front().find("127.0.0.1"), std::string::npos)
      << messages_.Warnings().front();
  // The refusal, not the time-out of the exchange that followed it.
  EXPECT_EQ(read.fault(), Fault::kNoConnection);
  EXPECT_EQ(read.Message(), messages_.Warnings().front());

  // A file where the backup's folder belongs.
  const test_support::TemporaryFolder folder("fleet-fail");
  const fs::path blocked = folder.path() / "Hochberg";
  std::ofstream(blocked) << "in the way";
  messages_.Clear();
  EXPECT_EQ(WriteBackupFiles(blocked / "Enc1", records, messages_),
            Outcome(Fault::kCannotStore, common::SaveFailureText((blocked / "Enc1").string())));
  EXPECT_EQ(messages_.Warnings(),
            std::vector<std::string>{common::SaveFailureText((blocked / "Enc1").string())});
}

}  // namespace
}  // namespace tarvo::fleet
