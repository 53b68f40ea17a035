// diff's table and JSON and audit's lines as tarvoctl prints them: columns
// aligned by characters where page titles and values carry umlauts, the
// hidden fields apart, the marks of --all, the counting of audit's lines.
#include "tools/tarvoctl/compare_text.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "row_name.h"
#include "support/sample_records.h"

namespace tarvo::ctl {
namespace {

using device::DeviceRecord;
using device::PresetRecord;

// The width is the number of code points, whatever their length in UTF-8: "€" has three bytes and
// counts as 1, "±0.5 dB" has eight and counts as 7. "日本語" counts as 3 from nine bytes, although a
// terminal usually draws such characters two columns wide.
TEST(DisplayWidth, CountsCharactersNotBytes) {
  struct Row {
    std::string text;
    std::size_t width;
  };
  for (const Row& row : std::vector<Row>{
           {"", 0}, {"Feld", 4}, {"Mod Überw.", 10}, {"Gerät", 5}, {"±0.5 dB", 7}, {"€", 1}, {"日本語", 3}}) {
    EXPECT_EQ(DisplayWidth(row.text), row.width) << row.text;
  }
}

// A field that is visible on a page. The key is the same placeholder for each field because the
// table does not print it; only the JSON does.
FieldText Shown(std::string page, std::string label, std::string left, std::string right,
                bool differs = true) {
  return {std::move(page), std::move(label), "Key", std::move(left), std::move(right), differs, false};
}

// A field the pages do not show, and always a differing one. The row that needs an equal hidden
// field writes out the whole FieldText instead.
FieldText Hidden(std::string page, std::string label, std::string left, std::string right) {
  return {std::move(page), std::move(label), "Key", std::move(left), std::move(right), true, true};
}

// One call of DiffTable and the complete text it must return, blanks and line ends included.
struct TableRow {
  std::string name;
  std::vector<FieldText> fields;
  std::string left_name;
  std::string right_name;
  // Puts two characters in front of each field: "* " if it differs, two blanks if not. This is how
  // diff prints with --all.
  bool mark;
  std::string table;
};

void PrintTo(const TableRow& row, std::ostream* out) {
  *out << row.name;
}

// DiffTable works on plain values, so no process, folder or encoder is needed here.
class DiffTableTest : public ::testing::TestWithParam<TableRow> {};

TEST_P(DiffTableTest, AlignsTheColumnsByCharacters) {
  const TableRow& row = GetParam();
  EXPECT_EQ(DiffTable(row.fields, row.left_name, row.right_name, row.mark), row.table);
}

// A column is as wide as its widest cell, heading and hidden fields included, plus two blanks.
// "Mod Überw." has 10 characters, so "Seite" with 5 is followed by 7 blanks. The line above the
// hidden fields takes no part in this and gets no mark. Blanks at the end of a line are dropped,
// so a row with an empty last value ends right after the value before it.
INSTANTIATE_TEST_SUITE_P(
    Rows, DiffTableTest,
    ::testing::Values(TableRow{"nothing_prints_nothing", {}, "a.dat", "b.dat", false, ""},
                      // "Mod Überw." has 11 bytes and 10 characters: counted in bytes, the
                      // columns of its row would stand one to the left.
                      TableRow{"umlauts_take_one_column",
                               {Shown("Begrenzer", "maximaler Hub", "75.0 kHz", "70.0 kHz"),
                                Shown("Mod Überw.", "Digital Pegel", "-40.0 dBFS", "-45.0 dBFS")},
                               "a.dat",
                               "preset 3",
                               false,
                               "Seite       Feld           a.dat       preset 3\n"
                               "Begrenzer   maximaler Hub  75.0 kHz    70.0 kHz\n"
                               "Mod Überw.  Digital Pegel  -40.0 dBFS  -45.0 dBFS\n"},
                      TableRow{"headings_wider_than_the_values",
                               {Shown("Test", "Modus", "Aus", "Links")},
                               "LocationData/Hochberg/Enc1/Preset-3.dat",
                               "preset 3",
                               false,
                               "Seite  Feld   LocationData/Hochberg/Enc1/Preset-3.dat  preset 3\n"
                               "Test   Modus  Aus                                      Links\n"},
                      TableRow{"hidden_fields_under_their_line_in_the_same_columns",
                               {Shown("Eingang", "Quelle", "Analog", "Digital"),
                                Hidden("Eingang", "Delay analog/digital", "0 Sekunden", "12 Sekunden"),
                                Hidden("", "Reserviert (Bytes 92-95)", "00 00 00 00", "00 AB 00 00")},
                               "a.dat",
                               "b.dat",
                               false,
                               "Seite    Feld                      a.dat        b.dat\n"
                               "Eingang  Quelle                    Analog       Digital\n"
                               "Nicht angezeigte Felder:\n"
                               "Eingang  Delay analog/digital      0 Sekunden   12 Sekunden\n"
                               "         Reserviert (Bytes 92-95)  00 00 00 00  00 AB 00 00\n"},
                      TableRow{"only_hidden_fields_differ",
                               {Hidden("", "Reserviert (Bytes 216-295)", "00", "01")},
                               "device.dat",
                               "device",
                               false,
                               "Seite  Feld                        device.dat  device\n"
                               "Nicht angezeigte Felder:\n"
                               "       Reserviert (Bytes 216-295)  00          01\n"},
                      TableRow{"every_field_marked",
                               {Shown("Eingang", "Quelle", "Analog", "Digital"),
                                Shown("Eingang", "Pegel", "40.00 kHz", "40.00 kHz", false),
                                {"Eingang", "Delay analog/digital", "Key", "0 Sekunden", "0 Sekunden", false,
                                 true}},
                               "a.dat",
                               "b.dat",
                               true,
                               "  Seite    Feld                  a.dat       b.dat\n"
                               "* Eingang  Quelle                Analog      Digital\n"
                               "  Eingang  Pegel                 40.00 kHz   40.00 kHz\n"
                               "Nicht angezeigte Felder:\n"
                               "  Eingang  Delay analog/digital  0 Sekunden  0 Sekunden\n"},
                      TableRow{"an_empty_last_value_leaves_no_blanks",
                               {Shown("Test", "Modus", "Aus", "")},
                               "a.dat",
                               "b.dat",
                               false,
                               "Seite  Feld   a.dat  b.dat\n"
                               "Test   Modus  Aus\n"}),
    tarvo::test_support::RowName{});

TEST(DiffFields, ShownThenHiddenInGermanAndOnlyTheDifferingOnes) {
  const PresetRecord before = test_support::InRangePreset();
  PresetRecord after = before;
  // One shown field, one hidden field and one byte of the reserved block, so that each kind of
  // difference occurs once.
  after.MaxDeviation = 70.0;
  after.DelayAnalogDigital = 12;
  // The second of the four reserved bytes that start at 92, hence the second pair in "00 AB 00
  // 00".
  after.Reserved92[1] = 0xAB;
  // The third argument is the device record whose settings the preset's values are shown with; a
  // default one is enough here.
  const compare::RecordComparison comparison = compare::ComparePresets(before, after, DeviceRecord{});

  // With false only the differing fields are returned, the shown ones before the hidden ones.
  const std::vector<FieldText> differing = FieldTexts(comparison, false);
  // Guards the indexes below.
  ASSERT_EQ(differing.size(), 3u);
  EXPECT_EQ(differing[0].page, "Begrenzer");
  EXPECT_EQ(differing[0].label, "maximaler Hub");
  EXPECT_EQ(differing[0].key, "MaxDeviation");
  EXPECT_EQ(differing[0].left, "75.0 kHz");
  EXPECT_EQ(differing[0].right, "70.0 kHz");
  EXPECT_FALSE(differing[0].hidden);
  EXPECT_EQ(differing[1].key, "DelayAnalogDigital");
  EXPECT_TRUE(differing[1].hidden);
  EXPECT_EQ(differing[2].page, "") << "reserved bytes are on no page";
  EXPECT_EQ(differing[2].label, "Reserviert (Bytes 92-95)");
  EXPECT_EQ(differing[2].right, "00 AB 00 00");

  // With true the equal fields are returned as well, so the result has as many entries as both
  // lists of the comparison together.
  const std::vector<FieldText> every = FieldTexts(comparison, true);
  EXPECT_EQ(every.size(), comparison.shown.size() + comparison.hidden.size());
  // The last shown field and the first hidden one stand next to each other, which pins the order:
  // all shown fields, then the hidden ones. If there were n shown fields, n - 1 would be the last
  // of them and n the first hidden one.
  EXPECT_FALSE(every[comparison.shown.size() - 1].hidden);
  EXPECT_TRUE(every[comparison.shown.size()].hidden);
}

TEST(DiffJson, EveryFieldWithItsPageOrNull) {
  const std::vector<FieldText> fields = {
      Shown("Mod Überw.", "Digital Pegel", "-40.0 dBFS", "-45.0 dBFS"),
      Hidden("", "Reserviert (Bytes 92-95)", "00 00 00 00", "00 AB 00 00"),
  };
  // Whether the records are the same is passed in rather than left to the reader of the list,
  // because a list holding only hidden differences is not empty although diff exits with 0 for it.
  const auto json = nlohmann::json::parse(DiffJson(fields, false));
  EXPECT_EQ(json["same"], false);
  ASSERT_EQ(json["fields"].size(), 2u);
  EXPECT_EQ(json["fields"][0], (nlohmann::json{{"page", "Mod Überw."},
                                               {"label", "Digital Pegel"},
                                               {"key", "Key"},
                                               {"a", "-40.0 dBFS"},
                                               {"b", "-45.0 dBFS"},
                                               {"differs", true},
                                               {"hidden", false}}));
  // An empty page becomes null, so a script can tell a field that is on no page from one with a
  // title.
  EXPECT_TRUE(json["fields"][1]["page"].is_null());
  EXPECT_EQ(json["fields"][1]["hidden"], true);
  // Without differences the list is an empty array, not null, so a script can loop over it without
  // a special case.
  EXPECT_EQ(nlohmann::json::parse(DiffJson({}, true)),
            (nlohmann::json{{"same", true}, {"fields", nlohmann::json::array()}}));
}

// ---------------------------------------------------------------------------
// audit

RecordAudit PresetAudit(int number, void (*change)(PresetRecord&)) {
  const PresetRecord file = test_support::InRangePreset();
  PresetRecord encoder = file;
  change(encoder);
  // The middle value says whether the file is missing. The file is passed as the left side and the
  // encoder as the right, which is what "Datei" and "Encoder" in the lines refer to.
  return {number, false, compare::ComparePresets(file, encoder, DeviceRecord{})};
}

// The counterpart for the device record, which is marked by the number 0. The default record has
// English as its language, so a change to German reads "Datei Englisch, Encoder Deutsch".
RecordAudit DeviceAudit(void (*change)(DeviceRecord&)) {
  DeviceRecord file{};
  DeviceRecord encoder = file;
  change(encoder);
  return {0, false, compare::CompareDevices(file, encoder)};
}

// The flag is set, but a comparison with an empty record is still supplied. The code under test
// has to go by the flag and must not report the differences in that comparison.
RecordAudit MissingFile(int number) {
  return {number, true,
          compare::ComparePresets(PresetRecord{}, test_support::InRangePreset(), DeviceRecord{})};
}

void Unchanged(PresetRecord&) {}
void LowerDeviation(PresetRecord& p) {
  p.MaxDeviation = 70.0;
}
// Changes only a field that the pages do not show, so the encoder still counts as matching.
void OtherDelay(PresetRecord& p) {
  p.DelayDigitalAnalog = 30;
}
void German(DeviceRecord& d) {
  d.Language = 1;
}

// The expected line and the expected result of Matches() are stated separately because they do not
// follow from each other: a line that mentions hidden differences can belong to an encoder that
// matches.
struct AuditRow {
  std::string name;
  EncoderAudit audit;
  // Empty for an encoder that could not be read, as its error is reported elsewhere and not as a
  // finding.
  std::string line;
  bool matches;
};

void PrintTo(const AuditRow& row, std::ostream* out) {
  *out << row.name;
}

class AuditLineTest : public ::testing::TestWithParam<AuditRow> {};

// Line and verdict are checked on the same audit, so the text cannot say OK while Matches() says
// otherwise unnoticed.
TEST_P(AuditLineTest, CountsAndNamesTheShownDifferences) {
  const AuditRow& row = GetParam();
  EXPECT_EQ(AuditLine(row.audit), row.line);
  EXPECT_EQ(row.audit.Matches(), row.matches);
}

// The number in the line counts shown fields over all records of an encoder: one in Preset-3 and
// one in the device record give "2 abweichende Felder", a single one the singular "1 abweichendes
// Feld". Hidden differences are only counted, after the word "dazu", and are never named. Records
// that are equal leave no trace in the line.
INSTANTIATE_TEST_SUITE_P(
    Rows, AuditLineTest,
    ::testing::Values(
        AuditRow{"all_equal",
                 {"Hochberg/Enc1", {}, {PresetAudit(1, Unchanged), DeviceAudit([](DeviceRecord&) {})}},
                 "Hochberg/Enc1: OK\n",
                 true},
        AuditRow{
            "one_field",
            {"Hochberg/Enc1", {}, {PresetAudit(3, LowerDeviation)}},
            "Hochberg/Enc1: 1 abweichendes Feld: Preset-3 maximaler Hub: Datei 75.0 kHz, Encoder 70.0 kHz\n",
            false},
        AuditRow{
            "preset_and_device",
            {"Hochberg/Enc1",
             {},
             {PresetAudit(1, Unchanged), PresetAudit(3, LowerDeviation), DeviceAudit(German)}},
            "Hochberg/Enc1: 2 abweichende Felder: Preset-3 maximaler Hub: Datei 75.0 kHz, Encoder 70.0 kHz; "
            "Gerät Sprache: Datei Englisch, Encoder Deutsch\n",
            false},
        // The missing file's record compares unequal in every field; it
        // still counts once and names none of them.
        AuditRow{
            "a_missing_file_counts_once",
            {"Zeller Horn/Enc2", {}, {PresetAudit(2, Unchanged), MissingFile(3), DeviceAudit(German)}},
            "Zeller Horn/Enc2: 2 abweichende Felder: Preset-3: Datei fehlt; Gerät Sprache: Datei Englisch, "
            "Encoder Deutsch\n",
            false},
        AuditRow{
            "hidden_fields_counted_after_the_shown",
            {"Hochberg/Enc1",
             {},
             {PresetAudit(3,
                          [](PresetRecord& p) {
                            // The only shown field among the three changes, so it alone is counted
                            // as "1 abweichendes Feld" and named.
                            p.MaxDeviation = 70.0;
                            p.DelayAnalogDigital = 5;
                            // The reserved bytes count as one field however many of them differ.
                            // Together with the delay that makes "dazu 2 nicht angezeigte".
                            p.Reserved92[0] = 1;
                          })}},
            "Hochberg/Enc1: 1 abweichendes Feld: Preset-3 maximaler Hub: Datei 75.0 kHz, Encoder 70.0 kHz; "
            "dazu 2 nicht angezeigte\n",
            false},
        AuditRow{"only_hidden_fields_still_match",
                 {"Hochberg/Enc1", {}, {PresetAudit(4, OtherDelay)}},
                 "Hochberg/Enc1: OK; dazu 1 nicht angezeigte\n",
                 true},
        AuditRow{
            "a_failure_has_no_line", {"Hochberg/Zu", "Keine Antwort vom Gerät ( Timeout )!", {}}, "", false}),
    tarvo::test_support::RowName{});

TEST(AuditJson, OneObjectPerEncoderWithItsFields) {
  // One encoder of each kind: equal, differing and failed. The results must come out in the order
  // in which they are passed in.
  const std::vector<EncoderAudit> audits = {
      {"Hochberg/Enc1", {}, {PresetAudit(1, Unchanged)}},
      {"Hochberg/Enc2", {}, {PresetAudit(3, LowerDeviation), MissingFile(5), DeviceAudit(German)}},
      {"Hochberg/Zu", "Keine Antwort vom Gerät ( Timeout )!", {}},
  };
  const auto json = nlohmann::json::parse(AuditJson(audits));
  ASSERT_EQ(json.size(), 3u);
  EXPECT_EQ(json[0], (nlohmann::json{{"encoder", "Hochberg/Enc1"},
                                     {"ok", true},
                                     {"error", nullptr},
                                     {"differing", 0},
                                     {"fields", nlohmann::json::array()}}));
  EXPECT_EQ(json[1]["ok"], false);
  // One field of Preset-3, one missing file and one field of the device record. The file counts
  // once, however many fields its comparison holds.
  EXPECT_EQ(json[1]["differing"], 3);
  // For the missing file the label carries the message, and the key and both values are null
  // because no single field is meant. The record names are fixed English words here, unlike the
  // German ones in the line.
  EXPECT_EQ(json[1]["fields"], (nlohmann::json{{{"record", "preset-3"},
                                                {"label", "maximaler Hub"},
                                                {"key", "MaxDeviation"},
                                                {"file", "75.0 kHz"},
                                                {"encoder", "70.0 kHz"},
                                                {"hidden", false}},
                                               {{"record", "preset-5"},
                                                {"label", "Datei fehlt"},
                                                {"key", nullptr},
                                                {"file", nullptr},
                                                {"encoder", nullptr},
                                                {"hidden", false}},
                                               {{"record", "device"},
                                                {"label", "Sprache"},
                                                {"key", "Language"},
                                                {"file", "Englisch"},
                                                {"encoder", "Deutsch"},
                                                {"hidden", false}}}));
  // Nothing was compared, so differing is null and not 0; a script cannot take the failure for an
  // encoder without differences. fields stays an array as for the others.
  EXPECT_EQ(json[2], (nlohmann::json{{"encoder", "Hochberg/Zu"},
                                     {"ok", false},
                                     {"error", "Keine Antwort vom Gerät ( Timeout )!"},
                                     {"differing", nullptr},
                                     {"fields", nlohmann::json::array()}}));
}

// A location folder from a Windows PC: JSON holds only UTF-8, so the name
// (and a message quoting its path) is shown in Latin-1 rather than ending
// the output.
TEST(AuditJson, NamesThatAreNotUtf8ShowInLatin1) {
  // The byte E4 is "ä" in Latin-1 and not valid UTF-8 before an "i". The second message mixes it
  // with an "ö" that is already UTF-8, C3 B6. The literals are split after \xb6 because the "f"
  // that follows is a hex digit and would become part of the escape.
  const std::vector<EncoderAudit> audits = {
      {"Lat\xe4in1/E1", {}, {PresetAudit(1, Unchanged)}},
      {"Lat\xe4in1/E2",
       "Datei 'Lat\xe4in1/E2/tcp.txt' kann nicht ge\xc3\xb6"
       "ffnet werden!",
       {}},
  };
  // nlohmann::json throws by default when it has to write a string that is not valid UTF-8, so the
  // names must be converted before the output is built.
  const auto json = nlohmann::json::parse(AuditJson(audits));
  ASSERT_EQ(json.size(), 2u);
  EXPECT_EQ(json[0]["encoder"], "Lat\xc3\xa4in1/E1");
  // E4 has become C3 A4, while the valid C3 B6 is unchanged. Converting the whole string byte by
  // byte would have turned that "ö" into two characters.
  EXPECT_EQ(json[1]["error"],
            "Datei 'Lat\xc3\xa4in1/E2/tcp.txt' kann nicht ge\xc3\xb6"
            "ffnet werden!");
  // The text output converts the name in the same way, so an encoder has the same name in both
  // forms.
  EXPECT_EQ(AuditLine(audits[0]), "Lat\xc3\xa4in1/E1: OK\n");
  // The findings alone, without the encoder's name in front and without the line end that
  // AuditLine adds.
  EXPECT_EQ(AuditFindings(audits[0]), "OK");
}

}  // namespace
}  // namespace tarvo::ctl
