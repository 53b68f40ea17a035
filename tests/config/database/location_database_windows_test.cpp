// The names of the database on Windows, whose paths have more syntax than
// the slash: a backslash, a drive ("C:"), and the dots and blanks Windows
// drops from the end of a name. A location or encoder name spelled so
// would lead outside the database.
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "config/database/database_test_support.h"
#include "config/database/location_database.h"

namespace tarvo::database {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::TempWorkingDirectory;
using test_support::WriteFile;

TEST(PlainFolderNameOnWindows, RefusesWhatWindowsTakesForPathSyntax) {
  const struct {
    std::string_view name;
    bool plain;
  } rows[] = {
      {"..\\outside", false}, {"Berg\\Enc1", false}, {"\\outside", false}, {"C:outside", false},
      {"z:", false},          {"...", false},        {".. ", false},       {"Enc1.", false},
      {"Enc1 ", false},       {"Enc1", true},        {"Enc1.alt", true},   {".hidden", true},
      {"Berg Nord", true},    {"Ost-Süd", true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(IsPlainFolderName(row.name), row.plain) << row.name;
  }
}

TEST(PlainFolderNameOnWindows, ABackslashOrADriveNeverReachesAFileOutside) {
  const TempWorkingDirectory work;
  const LocationDatabase database(work.path());
  work.MakeEncoder("Berg", "Enc1");
  fs::create_directories(work.path() / "outside");
  WriteFile(work.path() / "outside" / "device.dat", std::string(296, 'x'));
  const std::string drive = work.path().root_name().string();
  for (const EncoderRef& encoder : {EncoderRef{"..\\..", "outside"}, EncoderRef{"Berg", "..\\..\\outside"},
                                    EncoderRef{drive + "outside", "x"}}) {
    EXPECT_FALSE(database.EncoderFolder(encoder).has_value()) << encoder.location << " " << encoder.encoder;
    device::DeviceRecord record;
    EXPECT_FALSE(database.LoadDeviceRecord(encoder, record)) << encoder.location << " " << encoder.encoder;
    EXPECT_FALSE(database.SaveDeviceRecord(encoder, record)) << encoder.location << " " << encoder.encoder;
  }
  EXPECT_TRUE(database.ListEncoders("..\\..\\" + work.path().filename().string()).empty());
  EXPECT_EQ(ReadFile(work.path() / "outside" / "device.dat"), std::string(296, 'x'));
}

}  // namespace
}  // namespace tarvo::database
