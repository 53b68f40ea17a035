// check's plugin output and the metrics, apart from any encoder.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exposition_format.h"
#include "row_name.h"
#include "tools/tarvoctl/check_text.h"
#include "tools/tarvoctl/prometheus_text.h"

namespace tarvo::ctl {
namespace {

using test_support::ReadExposition;

// Builds findings and samples by hand and checks what the judgement, the plugin report, the
// metrics text and the output options make of them. The small builders feed both the table of
// limits and the report tests, which then change a name or a text. Report texts are read back by
// PerfData and metrics by ReadExposition, as their readers would do. Fields a builder leaves unset
// matter as well, since they decide which values a report contains.
EncoderFinding Answered(std::string name, long long drift) {
  EncoderFinding finding;
  finding.name = std::move(name);
  finding.drift = drift;
  return finding;
}

struct StateRow {
  std::string name;
  EncoderFinding finding;
  DriftLimits limits;
  CheckState state;
};

// gtest finds this through StateRow's namespace, so it must stay there; without it a failing row
// would be printed as raw bytes.
void PrintTo(const StateRow& row, std::ostream* out) {
  *out << row.name;
}

class CheckStateTest : public ::testing::TestWithParam<StateRow> {};

TEST_P(CheckStateTest, JudgesTheEncoder) {
  EXPECT_EQ(StateOf(GetParam().finding, GetParam().limits), GetParam().state);
}

// Audited with 0 fields is not the same as not audited: the first puts a differing value of 0 into
// the report, the second none.
EncoderFinding Differing(long long drift, size_t fields) {
  EncoderFinding finding = Answered("a/b", drift);
  finding.audited = true;
  finding.differing = fields;
  finding.differing_text = "x";
  return finding;
}

EncoderFinding Failed() {
  EncoderFinding finding;
  finding.name = "a/b";
  finding.failure = "Keine Antwort";
  return finding;
}

// Drift 0 keeps the clock out of the judgement, so the state depends on the two presets alone.
EncoderFinding Preset(int active, int planned) {
  EncoderFinding finding = Answered("a/b", 0);
  finding.active_preset = active;
  finding.planned_preset = planned;
  finding.planned_since = "Mo 06:00";
  return finding;
}

// Has neither a drift nor a failure text. This must be critical, or a missing drift would pass for
// a good one.
EncoderFinding NoDate() {
  EncoderFinding finding;
  finding.name = "a/b";
  return finding;
}

// A limit is the largest drift still allowed, in either direction: with {10, 60} a drift of 10 is
// OK, 11 and -11 warn, -60 still warns and 61 is critical. With {5, 5} a drift of 6 is past both
// and critical wins. Differing settings alone warn, but do not soften a drift of 100.
INSTANTIATE_TEST_SUITE_P(
    Limits, CheckStateTest,
    ::testing::Values(
        StateRow{"on_time", Answered("a/b", 0), {10, 60}, CheckState::kOk},
        StateRow{"at_the_warning_limit", Answered("a/b", 10), {10, 60}, CheckState::kOk},
        StateRow{"past_it", Answered("a/b", 11), {10, 60}, CheckState::kWarning},
        StateRow{"behind_past_it", Answered("a/b", -11), {10, 60}, CheckState::kWarning},
        StateRow{"at_the_critical_limit", Answered("a/b", -60), {10, 60}, CheckState::kWarning},
        StateRow{"past_the_critical_limit", Answered("a/b", 61), {10, 60}, CheckState::kCritical},
        StateRow{"equal_limits_skip_warning", Answered("a/b", 6), {5, 5}, CheckState::kCritical},
        StateRow{"zero_limits_allow_nothing", Answered("a/b", -1), {0, 60}, CheckState::kWarning},
        StateRow{"settings_differ", Differing(0, 2), {10, 60}, CheckState::kWarning},
        StateRow{"differing_and_far_off", Differing(100, 2), {10, 60}, CheckState::kCritical},
        StateRow{"no_answer", Failed(), {10, 60}, CheckState::kCritical},
        StateRow{"clock_without_a_date", NoDate(), {10, 60}, CheckState::kCritical},
        StateRow{"preset_as_planned", Preset(2, 2), {10, 60}, CheckState::kOk},
        StateRow{"preset_off_plan", Preset(1, 2), {10, 60}, CheckState::kWarning}),
    test_support::RowName{});

// 'LABEL'=VALUE[UOM];[WARN];[CRIT];[MIN];[MAX], labels quoted.
const std::regex kPerfDatum(R"('(?:[^'=]|'')+'=-?[0-9]+(?:s|%|B|c)?(?:;(?:-?[0-9]+:-?[0-9]+|[0-9]+)?){0,4})");

// The data after the "|" line's bar, each matched whole by kPerfDatum and
// separated by one blank; nothing when the line does not read so.
std::vector<std::string> PerfData(const std::string& text) {
  const size_t bar = text.find("\n|");
  if (bar == std::string::npos) {
    return {};
  }
  // bar is the index of the line feed, so the data begin two further on and their end is searched
  // from bar + 1, past that line feed. For "OK\n| 'a'=1\n" bar is 2 and the end is 10, which gives
  // substr(4, 6) with its leading blank. Without a closing line feed the count is huge and substr
  // stops at the end of the text.
  const std::string line = text.substr(bar + 2, text.find('\n', bar + 1) - bar - 2);
  // A std::regex does not give its pattern back, so that of kPerfDatum is repeated here and both
  // must change together. Each datum takes one blank in front, hence the blank kept after the bar.
  const std::regex whole(
      "( " + std::string(R"('(?:[^'=]|'')+'=-?[0-9]+(?:s|%|B|c)?(?:;(?:-?[0-9]+:-?[0-9]+|[0-9]+)?){0,4})") +
      ")+");
  // The iterator below would skip whatever lies between two matches, so the whole line has to
  // match first. An ASSERT cannot be used here, because it returns without a value.
  if (!std::regex_match(line, whole)) {
    ADD_FAILURE() << "not performance data: " << line;
    return {};
  }
  std::vector<std::string> data;
  for (auto it = std::sregex_iterator(line.begin(), line.end(), kPerfDatum); it != std::sregex_iterator();
       ++it) {
    data.push_back(it->str());
  }
  return data;
}

TEST(CheckReportTest, PresetOffItsPlanWarnsWithBothPresetsInThePerformanceData) {
  EncoderFinding off = Preset(1, 2);
  off.name = "Hochberg/Enc1";
  const CheckReport report = FormatCheck({off}, {});
  EXPECT_EQ(report.state, CheckState::kWarning);
  EXPECT_EQ(report.text,
            "TARVO WARNING - Hochberg/Enc1: Preset 1 aktiv, laut Plan 2 (seit Mo 06:00)\n"
            "Hochberg/Enc1: WARNING, drift 0 s, Preset 1 aktiv, laut Plan 2 (seit Mo 06:00)\n"
            "| 'Hochberg/Enc1 drift'=0s;-10:10;-60:60 'Hochberg/Enc1 active_preset'=1 "
            "'Hochberg/Enc1 planned_preset'=2\n");
  // Drift, active and planned preset; there is no differing value because Preset does not mark the
  // finding as audited.
  EXPECT_EQ(PerfData(report.text).size(), 3U);
}

TEST(CheckReportTest, FirstLineDetailsAndPerformanceData) {
  EncoderFinding changed = Differing(-3, 1);
  changed.name = "Hochberg/Enc2";
  changed.differing_text = "1 abweichendes Feld: Preset-3 maximaler Hub: Datei 75.0 kHz, Encoder 70.0 kHz";
  EncoderFinding silent = Failed();
  silent.name = "Talstation/Stumm";
  silent.failure = "Keine Antwort vom Gerät ( Timeout )!";
  EncoderFinding fine = Differing(2, 0);
  fine.name = "Hochberg/Enc1";

  // The first line names the worst encoder although it is given last. Two of the three have
  // problems and one is named, hence "1 more of 3". The detail lines keep the order given, and
  // silent has no performance data. In "=1;0;;0" the warning limit is 0, the critical one is empty
  // and the minimum is 0.
  CheckReport report = FormatCheck({fine, changed, silent}, {});
  EXPECT_EQ(report.state, CheckState::kCritical);
  EXPECT_EQ(
      report.text,
      "TARVO CRITICAL - Talstation/Stumm: Keine Antwort vom Gerät ( Timeout )! (1 more of 3 encoders with "
      "problems)\n"
      "Hochberg/Enc1: OK, drift +2 s, settings as in the database\n"
      "Hochberg/Enc2: WARNING, drift -3 s, 1 abweichendes Feld: Preset-3 maximaler Hub: Datei 75.0 kHz, "
      "Encoder 70.0 kHz\n"
      "Talstation/Stumm: CRITICAL, Keine Antwort vom Gerät ( Timeout )!\n"
      "| 'Hochberg/Enc1 drift'=2s;-10:10;-60:60 'Hochberg/Enc1 differing'=0;0;;0 "
      "'Hochberg/Enc2 drift'=-3s;-10:10;-60:60 'Hochberg/Enc2 differing'=1;0;;0\n");

  // The same -7 s is past a limit of 5 here and within the default of 10 below. With a single
  // problem the count in brackets is left out.
  report = FormatCheck({fine, Answered("Hochberg/Enc3", -7)}, {5, 60});
  EXPECT_EQ(report.state, CheckState::kWarning);
  EXPECT_EQ(report.text.substr(0, report.text.find('\n')),
            "TARVO WARNING - Hochberg/Enc3: drift -7 s (limit 5 s)");

  report = FormatCheck({fine, Answered("Hochberg/Enc3", -7)}, {});
  EXPECT_EQ(report.state, CheckState::kOk);
  EXPECT_EQ(report.text.substr(0, report.text.find('\n')), "TARVO OK - 2 encoders, max drift 7 s");
  // Enc3 was not audited, so two encoders give three data. The sign stays here, while the first
  // line above shows the largest drift without it.
  EXPECT_EQ(PerfData(report.text), (std::vector<std::string>{"'Hochberg/Enc1 drift'=2s;-10:10;-60:60",
                                                             "'Hochberg/Enc1 differing'=0;0;;0",
                                                             "'Hochberg/Enc3 drift'=-7s;-10:10;-60:60"}));

  // With no encoders nothing was checked, which must not read as OK.
  report = FormatCheck({}, {});
  EXPECT_EQ(report.state, CheckState::kUnknown);
}

TEST(CheckReportTest, LabelsStayOneWordOfPerformanceData) {
  // A quote would end the label early and "=" start the value.
  EXPECT_EQ(PerfLabel("St. Anna's/A=B drift"), "'St. Anna''s/A_B drift'");
  const CheckReport report = FormatCheck({Answered("St. Anna's/A=B", 1)}, {});
  // The text ends in a line feed, so the backward search starts just before it. For "a\nb\n" it
  // starts at 2 and finds 1, and the last line begins at 2.
  const std::string last = report.text.substr(report.text.rfind('\n', report.text.size() - 2) + 1);
  EXPECT_EQ(last, "| 'St. Anna''s/A_B drift'=1s;-10:10;-60:60\n");
}

TEST(PrometheusTextTest, FamiliesOfTheMeasuredValuesOnly) {
  // The second encoder did not answer and has no measured values, so it appears in the up and
  // timestamp families alone. Its location holds a quote, a backslash and a line feed, which must
  // be escaped within a label value.
  const std::string text = PrometheusText(
      {{"Hochberg", "Enc1", true, 3, 0}, {"Tal \"Süd\"\\x\ny", "Stumm", false, std::nullopt, std::nullopt}},
      1700000000);
  EXPECT_EQ(
      text,
      "# HELP tarvo_encoder_up Whether the encoder answered (1) or not (0).\n"
      "# TYPE tarvo_encoder_up gauge\n"
      "tarvo_encoder_up{location=\"Hochberg\",encoder=\"Enc1\"} 1\n"
      "tarvo_encoder_up{location=\"Tal \\\"Süd\\\"\\\\x\\ny\",encoder=\"Stumm\"} 0\n"
      "# HELP tarvo_clock_drift_seconds Seconds the encoder's clock is ahead of the checking PC's local "
      "time.\n"
      "# TYPE tarvo_clock_drift_seconds gauge\n"
      "tarvo_clock_drift_seconds{location=\"Hochberg\",encoder=\"Enc1\"} 3\n"
      "# HELP tarvo_settings_differing_fields Fields of the encoder's presets and device settings that "
      "differ from its files in the database.\n"
      "# TYPE tarvo_settings_differing_fields gauge\n"
      "tarvo_settings_differing_fields{location=\"Hochberg\",encoder=\"Enc1\"} 0\n"
      "# HELP tarvo_last_check_timestamp_seconds When tarvoctl last checked the encoder, in seconds since "
      "1970.\n"
      "# TYPE tarvo_last_check_timestamp_seconds gauge\n"
      "tarvo_last_check_timestamp_seconds{location=\"Hochberg\",encoder=\"Enc1\"} 1700000000\n"
      "tarvo_last_check_timestamp_seconds{location=\"Tal \\\"Süd\\\"\\\\x\\ny\",encoder=\"Stumm\"} "
      "1700000000\n");
  const auto reading = ReadExposition(text);
  EXPECT_TRUE(reading.problems.empty()) << ::testing::PrintToString(reading.problems);
  // Two up, one drift, one differing and two timestamp samples; samples[1] is the up sample of the
  // silent encoder.
  ASSERT_EQ(reading.samples.size(), 6u);
  EXPECT_EQ(reading.samples[1].labels.at("location"), "Tal \"Süd\"\\x\ny") << "escaping goes both ways";

  // Without an audit there is no differing family at all.
  const std::string clock_only = PrometheusText({{"a", "b", true, -2, std::nullopt}}, 1);
  // The search covers HELP and TYPE lines too, so an empty family must not leave its header
  // behind.
  EXPECT_EQ(clock_only.find("tarvo_settings_differing_fields"), std::string::npos);
  EXPECT_TRUE(ReadExposition(clock_only).problems.empty());
}

// The checker the process tests rely on must itself catch what the
// collector would refuse.
TEST(ExpositionFormatTest, FindsWhatTheCollectorRefuses) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a 1\n", "before its TYPE"},
      {"# TYPE a gauge\na{x=\"1\"} 1 1700000000\n", "timestamp"},
      {"# TYPE a gauge\na{x=\"1\"} 1\n# TYPE b gauge\nb 1\na{x=\"2\"} 1\n", "not together"},
      {"# TYPE a gauge\na{x=\"1\"} 1\na{x=\"1\"} 2\n", "same labels twice"},
      {"# TYPE a gauge\na{x=\"1\",x=\"2\"} 1\n", "label x twice"},
      {"# TYPE a gauge\na{x=\"a\"b\"} 1\n", "malformed sample"},
      {"# TYPE a gauge\na{x=\"1\"} one\n", "malformed sample"},
      {"# TYPE a gauge\n# TYPE a gauge\n", "second TYPE"},
      {"# TYPE a gauge\na 1", "no line end"},
      {"# TYPE a gauge\na{x=\"Lat\xe4in1\"} 1\n", "not UTF-8"},
  };
  for (const auto& [text, problem] : cases) {
    const auto reading = ReadExposition(text);
    // Each text has one fault and must give one problem, neither missed nor reported twice. The
    // ASSERT also keeps problems[0] in range.
    ASSERT_EQ(reading.problems.size(), 1u) << text << ::testing::PrintToString(reading.problems);
    EXPECT_NE(reading.problems[0].find(problem), std::string::npos) << reading.problems[0];
  }
}

// Folder names as a colleague's PC or a share made them: each must leave
// the plugin output and the metrics valid for whoever reads them.
TEST(CheckReportTest, NamesNeverStartPerformanceDataOrALine) {
  EncoderFinding piped = Answered("Pipe|loc/E1", 99);
  EncoderFinding broken = Answered("Zeile\nneu/E2", 1);
  EncoderFinding latin1 = Answered("Lat\xe4in1/E3", 2);
  // Mixes a Latin-1 byte with a UTF-8 ö: the first must be converted and the second left alone.
  // The literal is split because a hex escape takes in every hex digit after it, and the two f's
  // would join \xb6.
  latin1.failure =
      "Datei 'LocationData/Lat\xe4in1/E3/tcp.txt' kann nicht ge\xc3\xb6"
      "ffnet werden!";
  // A bar becomes a broken bar and a line feed the replacement character. Both piped and latin1
  // are critical, and the one given first gets the first line.
  const CheckReport report = FormatCheck({piped, broken, latin1}, {});
  EXPECT_EQ(
      report.text,
      "TARVO CRITICAL - Pipe\xc2\xa6loc/E1: drift +99 s (limit 60 s) (1 more of 3 encoders with problems)\n"
      "Pipe\xc2\xa6loc/E1: CRITICAL, drift +99 s\n"
      "Zeile\xef\xbf\xbdneu/E2: OK, drift +1 s\n"
      "Lat\xc3\xa4in1/E3: CRITICAL, Datei 'LocationData/Lat\xc3\xa4in1/E3/tcp.txt' kann nicht "
      "ge\xc3\xb6"
      "ffnet werden!\n"
      "| 'Pipe\xc2\xa6loc/E1 drift'=99s;-10:10;-60:60 'Zeile\xef\xbf\xbdneu/E2 drift'=1s;-10:10;-60:60\n");
  // latin1 has a drift of 2, but its failure takes precedence and its drift is left out.
  EXPECT_EQ(PerfData(report.text).size(), 2u);
}

TEST(PrometheusTextTest, LabelValuesAreUtf8AndEverySeriesIsThereOnce) {
  // The same name in Latin-1 and in UTF-8: two folders, one shown name.
  const std::string text = PrometheusText({{"Lat\xe4in1", "E1", true, 1, std::nullopt},
                                           {"Lat\xc3\xa4in1", "E1", true, 2, std::nullopt},
                                           {"Lat\xc3\xa4in1", "E1 (2)", false, std::nullopt, std::nullopt},
                                           {"Pipe|loc", "E\x1b", true, 0, std::nullopt}},
                                          1);
  const auto reading = ReadExposition(text);
  EXPECT_TRUE(reading.problems.empty()) << ::testing::PrintToString(reading.problems) << text;
  std::vector<std::string> up;
  for (const auto& sample : reading.samples) {
    if (sample.name == "tarvo_encoder_up") {
      up.push_back(sample.labels.at("location") + "/" + sample.labels.at("encoder"));
    }
  }
  EXPECT_EQ(up, (std::vector<std::string>{"Lat\xc3\xa4in1/E1", "Lat\xc3\xa4in1/E1 (2)",
                                          "Lat\xc3\xa4in1/E1 (2) (2)", "Pipe|loc/E\x1b"}));
}

TEST(OutputChoiceTest, FormatAndOutputGoTogether) {
  struct Case {
    std::optional<std::string> format;
    std::optional<std::string> output;
    std::string error;
    bool prometheus;
  };
  // A missing output and an empty one differ: "prometheus" with "" is an error. In rows with an
  // error the choice is not looked at, so their last field has no effect.
  for (const Case& c :
       std::vector<Case>{{std::nullopt, std::nullopt, "", false},
                         {"text", std::nullopt, "", false},
                         {"prometheus", "m.prom", "", true},
                         {"json", std::nullopt, "--format is text or prometheus, not 'json'", false},
                         {std::nullopt, "m.prom", "--output goes with --format prometheus", false},
                         {"prometheus", "", "--output wants a file name", true}}) {
    OutputChoice choice;
    EXPECT_EQ(ParseOutputChoice(c.format, c.output, choice), c.error);
    if (c.error.empty()) {
      EXPECT_EQ(choice.prometheus, c.prometheus);
      EXPECT_EQ(choice.file.has_value(), c.output.has_value());
    }
  }
}

}  // namespace
}  // namespace tarvo::ctl
