// The difference of two records as the pages show them: what counts as a
// change after the pages' rounding, how list values read (known and unknown),
// and the fields and bytes no page shows.
#include "config/compare/record_diff.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/sample_records.h"

namespace tarvo::compare {
namespace {

using device::DeviceRecord;
using device::PresetRecord;

// A row cut down to its three German texts, so that expected lists can be written by hand and
// compared as whole vectors.
struct Differing {
  std::string label;
  std::string left;
  std::string right;
  bool operator==(const Differing&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Differing. Without it a failure would print raw bytes.
void PrintTo(const Differing& d, std::ostream* out) {
  *out << d.label << ": " << d.left << " | " << d.right;
}

// Keeps the order of the rows, so comparing the result with an expected list checks the page order
// as well as the texts.
std::vector<Differing> DifferingRows(const std::vector<CompareRow>& rows) {
  std::vector<Differing> found;
  for (const CompareRow& row : rows) {
    if (row.differs) {
      found.push_back({GermanLabel(row), pages::GermanText(row.left), pages::GermanText(row.right)});
    }
  }
  return found;
}

struct PresetCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything; a case works on
  // the record it is given.
  void (*change)(PresetRecord&);
  std::vector<Differing> shown;  // what the comparison lists, in page order
};

void PrintTo(const PresetCase& c, std::ostream* out) {
  *out << c.name;
}

class PresetDifference : public ::testing::TestWithParam<PresetCase> {};

TEST_P(PresetDifference, ListsWhatThePagesWouldShowDifferently) {
  const DeviceRecord device{};  // kHz
  const PresetRecord before = test_support::InRangePreset(device);
  PresetRecord after = before;
  GetParam().change(after);
  const RecordComparison comparison = ComparePresets(before, after, device);
  EXPECT_EQ(DifferingRows(comparison.shown), GetParam().shown);
  // Same() has to agree with the visible list: true exactly when no shown row is expected to
  // differ.
  EXPECT_EQ(comparison.Same(), GetParam().shown.empty());
  // The cases change fields that the pages show, so a count above zero means that a field has
  // landed on the hidden side.
  EXPECT_EQ(comparison.HiddenDifferences(), 0U);
}

// The last argument uses the case names as test names, so they must be unique and made of letters,
// digits and underscores. A list value without an entry, such as 17 for AuxOutput, is shown as its
// number with "(unbekannt)".
INSTANTIATE_TEST_SUITE_P(
    Compare, PresetDifference,
    ::testing::Values(
        PresetCase{"Nothing", [](PresetRecord&) {}, {}},
        // 75.04 and 75.0 both show "75.0": no difference a page could show.
        PresetCase{"BelowTheRounding", [](PresetRecord& p) { p.MaxDeviation += 0.04; }, {}},
        PresetCase{"ANumberWithItsUnit",
                   [](PresetRecord& p) { p.MaxDeviation = 70.0; },
                   {{"maximaler Hub", "75.0 kHz", "70.0 kHz"}}},
        PresetCase{"AListByItsText",
                   [](PresetRecord& p) { p.PilotStatus = 2; },
                   {{"Pilot Status", "Sinus", "Rechteck"}}},
        PresetCase{"AListValueNoEntryStandsFor",
                   [](PresetRecord& p) { p.AuxOutput = 17; },
                   {{"AUX Ausgang", "MPX", "17 (unbekannt)"}}},
        PresetCase{
            "AFlag", [](PresetRecord& p) { p.DeviationLimiterOn = 1; }, {{"Hub-Begrenzer", "Aus", "An"}}},
        PresetCase{"TheGroupNamesTheRow",
                   [](PresetRecord& p) { p.AnalogOnTime = 30; },
                   {{"Analog t (ein)", "5 Sekunden", "30 Sekunden"}}},
        PresetCase{"TestToneCountsFromOne",
                   [](PresetRecord& p) { p.TestToneFrequency = 1; },
                   {{"Testton", "1 kHz", "400 Hz"}}},
        PresetCase{"SeveralInPageOrder",
                   [](PresetRecord& p) {
                     // The expected rows follow the page, Quelle, SCA, Modus, and not the order of
                     // these assignments.
                     p.TestMode = 1;
                     p.InputSource = 2;
                     p.ScaMode = 3;
                   },
                   {{"Quelle", "Analog", "Digital"}, {"SCA", "Aus", "SCA 1+2"}, {"Modus", "Aus", "Links"}}}),
    [](const ::testing::TestParamInfo<PresetCase>& tested) { return std::string(tested.param.name); });

TEST(Compare, AnyNonZeroFlagIsOnAsTheButtonsShowIt) {
  PresetRecord before = test_support::InRangePreset();
  before.PowerLimiterOn = 1;
  PresetRecord after = before;
  // 1 and 5 are different bytes but both read as "on", so the comparison finds no difference.
  after.PowerLimiterOn = 5;
  EXPECT_TRUE(ComparePresets(before, after, DeviceRecord{}).Same());
}

TEST(Compare, LevelsFollowTheEncodersLevelUnit) {
  DeviceRecord dbu{};
  // With this unit the level text ends in dBu, which the last check looks for.
  dbu.LevelUnit = 1;
  dbu.Sensitivity40k = 6.0;
  const PresetRecord before = test_support::InRangePreset(dbu);
  PresetRecord after = before;
  // Doubling a linear level adds 20 * log10(2), about 6.02 dB, so the two texts are sure to
  // differ.
  after.InputLevel = before.InputLevel * 2;  // +6 dB
  const auto rows = DifferingRows(ComparePresets(before, after, dbu).shown);
  // Has to be an ASSERT: with an empty list the accesses to rows[0] below would be out of bounds.
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].label, "Pegel");
  EXPECT_NE(rows[0].left.find(" dBu"), std::string::npos) << rows[0].left;
}

TEST(Compare, HiddenFieldsAndReservedBytesAreListedApart) {
  const PresetRecord before = test_support::InRangePreset();
  PresetRecord after = before;
  after.DelayAnalogDigital = 12;
  // Index 1 is byte 93 of the record and so the second pair in the expected text "00 AB 00 00".
  after.Reserved92[1] = 0xAB;
  after.PresetNumber = before.PresetNumber + 1;  // the address, not a setting
  const RecordComparison comparison = ComparePresets(before, after, DeviceRecord{});
  // Same() goes by the shown rows alone, so it stays true although two hidden fields differ.
  EXPECT_TRUE(comparison.Same());
  EXPECT_EQ(DifferingRows(comparison.hidden),
            (std::vector<Differing>{{"Delay analog/digital", "0 Sekunden", "12 Sekunden"},
                                    {"Reserviert (Bytes 92-95)", "00 00 00 00", "00 AB 00 00"}}));
  // The hidden list above holds just two differences and no preset number. This loop rules the
  // number out among the shown rows too, where even an equal row would be wrong.
  for (const CompareRow& row : comparison.shown) {
    EXPECT_NE(row.key, "PresetNumber");
  }
}

TEST(Compare, DeviceRecordsByPageIncludingPortsAndCorrectionValues) {
  DeviceRecord before{};
  before.FrontSpeed = 3;
  DeviceRecord after = before;
  // Stored from 0 but shown from 1: the change from 0 to 2 reads "1" to "3" below.
  after.ActivePreset = 2;
  after.Language = 1;
  after.Dte2Response = 2;
  // 3 is the list entry "9600"; 9 has no entry and comes out as "9 (unbekannt)".
  after.FrontSpeed = 9;
  // Index 4 is labelled "Korrekturwert 5". The text has nine decimals, so 0.000000001 is the
  // smallest step that still shows.
  after.CorrectionValues[4] = 0.000000001;
  // The one change that no page shows. It must be missing from the shown list and make up the
  // hidden count of 1.
  after.Reserved216[79] = 1;
  const RecordComparison comparison = CompareDevices(before, after);
  EXPECT_EQ(DifferingRows(comparison.shown),
            (std::vector<Differing>{{"Preset", "1", "3"},
                                    {"Sprache", "Englisch", "Deutsch"},
                                    {"Geschwindigkeit Front", "9600", "9 (unbekannt)"},
                                    {"Antwort DTE2", "None", "Spontan"},
                                    {"Korrekturwert 5", "0.000000000", "0.000000001"}}));
  EXPECT_EQ(comparison.HiddenDifferences(), 1U);
  // Every shown field has a key a script can use, each once.
  std::vector<std::string> keys;
  for (const CompareRow& row : comparison.shown) {
    keys.push_back(row.key);
  }
  // adjacent_find compares neighbours only, so equal keys have to be brought side by side first.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  // Counts equal rows as well as differing ones, 32 in all, so a field added to or taken from the
  // pages changes this sum.
  EXPECT_EQ(keys.size(), 4U + 8U + 20U);
}

}  // namespace
}  // namespace tarvo::compare
