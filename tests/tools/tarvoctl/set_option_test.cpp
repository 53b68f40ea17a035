// "--set NAME=VALUE" of write-preset and write-device, read apart from any
// encoder: names, numbers and the texts the pages show for list fields.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/device/records.h"
#include "tools/tarvoctl/record_files.h"

namespace tarvo::ctl {
namespace {

struct SettingCase {
  const char* assignment;
  const char* field;  // the field set, or null when refused
  double value;       // what is stored
  const char* said;   // part of the refusal
};

template <typename Record, size_t N>
void Check(const std::array<device::RecordField<Record>, N>& fields, const std::vector<SettingCase>& cases) {
  for (const SettingCase& c : cases) {
    const ParsedSetting parsed = ParseSetting(c.assignment, fields);
    if (c.field == nullptr) {
      EXPECT_NE(parsed.error.find(c.said), std::string::npos) << c.assignment << ": " << parsed.error;
      continue;
    }
    ASSERT_EQ(parsed.error, "") << c.assignment;
    EXPECT_EQ(fields[parsed.field].name, c.field) << c.assignment;
    EXPECT_EQ(parsed.value, c.value) << c.assignment;
  }
}

TEST(SetOptionTest, DeviceFields) {
  Check(device::kDeviceFields, {
                                   {"Language=Englisch", "Language", 0, nullptr},
                                   {"Language=Deutsch", "Language", 1, nullptr},
                                   {"Language=deutsch", "Language", 1, nullptr},
                                   {"Language=1", "Language", 1, nullptr},
                                   {"Language=Französisch", nullptr, 0, "it takes Englisch (0), Deutsch (1)"},
                                   {"LevelUnit=dBu", "LevelUnit", 1, nullptr},
                                   // Speed texts are numbers no code shares: the baud rate is meant.
                                   {"FrontSpeed=9600", "FrontSpeed", 3, nullptr},
                                   {"FrontSpeed=3", "FrontSpeed", 3, nullptr},
                                   {"Dte1Response=Spontan", "Dte1Response", 2, nullptr},
                                   // Preset texts "1" to "8" share numbers with the codes 0 to 7:
                                   // a number stays the stored code, as the help has always said.
                                   {"ActivePreset=2", "ActivePreset", 2, nullptr},
                                   {"Sensitivity40k=-3.5", "Sensitivity40k", -3.5, nullptr},
                                   {"Langauge=Deutsch", nullptr, 0, "did you mean Language?"},
                                   {"language=Deutsch", nullptr, 0, "did you mean Language?"},
                                   {"Xyzzy=1", nullptr, 0, "not 'Xyzzy=1'; decode FILE shows the names"},
                                   {"CorrectionValues=1", nullptr, 0, "CorrectionValues holds 20 values"},
                                   {"Language", nullptr, 0, "wants NAME=VALUE"},
                                   {"=1", nullptr, 0, "wants NAME=VALUE"},
                                   {"ActivePreset=2.5", nullptr, 0, "'2.5' is no value for ActivePreset"},
                               });
}

TEST(SetOptionTest, PresetFields) {
  Check(device::kPresetFields, {
                                   {"MaxDeviation=70", "MaxDeviation", 70, nullptr},
                                   {"MaxDeviaton=70", nullptr, 0, "did you mean MaxDeviation?"},
                                   {"TestToneFrequency=1 kHz", "TestToneFrequency", 3, nullptr},
                                   {"MaxDeviation=viel", nullptr, 0, "'viel' is no value for MaxDeviation"},
                               });
}

TEST(SetOptionTest, HelpListsEveryListFieldWithItsTexts) {
  const std::string help = ListFieldsHelp(device::kDeviceFields);
  EXPECT_NE(help.find("  Language: Englisch (0), Deutsch (1)\n"), std::string::npos) << help;
  EXPECT_NE(help.find("  FrontSpeed: 1200 (0), 2400 (1), 4800 (2), 9600 (3), 19200 (4), 38400 (5)\n"),
            std::string::npos)
      << help;
  EXPECT_EQ(help.find("Sensitivity40k"), std::string::npos) << help;  // a number, no list
  EXPECT_EQ(help.find("ActivePreset"), std::string::npos) << help;    // takes codes only
}

}  // namespace
}  // namespace tarvo::ctl
