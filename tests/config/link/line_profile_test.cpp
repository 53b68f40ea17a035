/*
 * Checks how configuration text becomes the settings of a serial line, at three levels: keys
 * turned into a LineProfile, one INI section read into keys, and a list of files merged into one
 * profile. The key cases are rows of a parameterised test, compared whole with an expected
 * profile. The file cases write small INI files into the fixture's temporary folder and read them
 * back from there.
 */
#include "config/link/line_profile.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "row_name.h"
#include "support/temporary_folder.h"

namespace tarvo::link {
namespace {

struct KeysRow {
  std::string name;
  ProfileKeys keys;
  LineProfile expected;
};

void PrintTo(const KeysRow& row, std::ostream* out) {
  *out << row.name;
}

// Starts from the defaults, so a row names only the fields its keys change, and a change to
// another field fails the whole comparison.
LineProfile With(void (*change)(LineProfile&)) {
  LineProfile profile;
  change(profile);
  return profile;
}

class LineProfileFromKeysTest : public ::testing::TestWithParam<KeysRow> {};

TEST_P(LineProfileFromKeysTest, GivesTheLineSettings) {
  EXPECT_EQ(LineProfileFromKeys(GetParam().keys), GetParam().expected);
}

// Bad values do not all end alike: an unknown parity word leaves the default, but "eight" as
// DataBits gives 0. A number may have a blank before it and text after it, so " 250ms" gives 250.
INSTANTIATE_TEST_SUITE_P(
    Rows, LineProfileFromKeysTest,
    ::testing::Values(
        KeysRow{"no keys give the defaults", {}, LineProfile{}},
        KeysRow{"even parity", {{"Parity", "even"}}, With([](LineProfile& p) { p.Parity = 'E'; })},
        KeysRow{"odd parity", {{"Parity", "odd"}}, With([](LineProfile& p) { p.Parity = 'O'; })},
        KeysRow{"capital Even is no parity", {{"Parity", "Even"}}, LineProfile{}},
        KeysRow{"unknown parity word", {{"Parity", "mark"}}, LineProfile{}},
        KeysRow{"RTS/CTS handshake kept as text", {{"Handshake", "RTS/CTS"}}, With([](LineProfile& p) {
                  p.Handshake = "RTS/CTS";
                })},
        KeysRow{
            "seven data bits two stop bits", {{"DataBits", "7"}, {"StopBits", "2"}}, With([](LineProfile& p) {
              p.DataBits = 7;
              p.StopBits = 2;
            })},
        KeysRow{"data bits that are no number read as 0", {{"DataBits", "eight"}}, With([](LineProfile& p) {
                  p.DataBits = 0;
                })},
        KeysRow{"number with trailing text keeps its digits",
                {{"SendDelay", " 250ms"}, {"Speed", "19200 baud"}},
                With([](LineProfile& p) {
                  p.SendDelay = 250;
                  p.Speed = 19200;
                })},
        KeysRow{"key names are found whatever their case",
                {{"parity", "even"}, {"databits", "7"}},
                With([](LineProfile& p) {
                  p.Parity = 'E';
                  p.DataBits = 7;
                })}),
    tarvo::test_support::RowName{});

// A temporary configuration tree with user and system profile folders.
class ProfileFilesTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& relative, const std::string& text) {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the text is written out
    // before a test reads the file.
    std::ofstream(path) << text;
    return path;
  }

  ::tarvo::test_support::TemporaryFolder folder_{"link-profile"};
  // Declared after folder_, because members are initialised in that order and this one reads
  // folder_'s path.
  std::filesystem::path root_ = folder_.path();
};

TEST_F(ProfileFilesTest, ReadsOnlyTheNamedSection) {
  // Blanks around names and values and the quotes around even are dropped; comment lines and the
  // line without an equals sign are passed over. Parity=odd and StopBits=2 stand in other sections
  // and must not show up.
  const auto file = Write("a.ini",
                          "[General]\nParity=odd\n"
                          "; a comment\n"
                          "[Settings]\n  DataBits = 7 \nParity=\"even\"\n# another\nbroken line\n"
                          "[Other]\nStopBits=2\n");
  const auto keys = ReadIniSection(file, "Settings");
  ASSERT_TRUE(keys.has_value());
  EXPECT_EQ(*keys, (ProfileKeys{{"DataBits", "7"}, {"Parity", "even"}}));
  EXPECT_FALSE(ReadIniSection(root_ / "missing.ini", "Settings").has_value());
}

TEST_F(ProfileFilesTest, SectionAndKeyNamesAreFoundWhateverTheirCase) {
  const auto file =
      Write("case.ini", "[SETTINGS]\ndatabits=7\nPARITY=even\nHandShake=RTS/CTS\nstopbits=1\nSTOPBITS=2\n");
  const LineProfile profile = LoadLineProfile({file});
  EXPECT_EQ(profile.DataBits, 7);
  EXPECT_EQ(profile.Parity, 'E');
  EXPECT_EQ(profile.Handshake, "RTS/CTS");
  // The later spelling of the same key wins, as for a key given twice.
  EXPECT_EQ(profile.StopBits, 2);
  // Values keep their case rules: only the names are free.
  EXPECT_EQ(LoadLineProfile({Write("value.ini", "[settings]\nParity=Even\n")}).Parity, 'N');
}

TEST_F(ProfileFilesTest, UserFileHidesSystemKeysAndMissingFilesGiveDefaults) {
  const auto user = Write("user/Velmar/TarvoConfig.ini", "[Settings]\nParity=odd\n");
  const auto system = Write("etc/Velmar/TarvoConfig.ini", "[Settings]\nParity=even\nStopBits=2\n");
  // Files are merged key by key and the earlier one wins: Parity is in both and comes out as 'O'
  // from the user's file, while StopBits=2 stands only in the system file and still counts.
  const LineProfile merged = LoadLineProfile({user, system});
  EXPECT_EQ(merged.Parity, 'O');
  EXPECT_EQ(merged.StopBits, 2);
  EXPECT_EQ(LoadLineProfile({root_ / "none.ini", root_ / "neither.ini"}), LineProfile{});
}

}  // namespace
}  // namespace tarvo::link
