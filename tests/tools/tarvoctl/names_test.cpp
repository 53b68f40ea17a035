// Folder names as other machines make them (Latin-1 from a Windows PC or an
// old Samba share, a bar, a quote) through every output of tarvoctl's fleet
// commands, run as processes against simulated encoders of this process:
// each output stays valid for its reader and shows the name the same way.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "config/database/location_database.h"
#include "exposition_format.h"
#include "row_name.h"
#include "support/simulator.h"
#include "support/temporary_folder.h"
#include "tools/sim/encoder.h"

namespace tarvo::ctl {
namespace {

namespace fs = std::filesystem;
using test_support::ChildProcess;
using test_support::IsUtf8;
using test_support::Outcome;
using test_support::ReadExposition;

// The location as the share wrote it, and as every output shows it.
const std::string kLatin1Location = "Lat\xe4in1";
// Latin-1 writes the umlaut as the one byte 0xe4, UTF-8 as the two bytes 0xc3 0xa4. Both escapes
// end at the "i", which is no hex digit; a letter a to f or a digit there would be read into the
// escape.
const std::string kShownLocation = "Lat\xc3\xa4in1";
const std::string kPipedEncoder = "Pipe|\"E1\"";

class NamesTest : public ::testing::Test {
 protected:
  // GoogleTest calls this once for each suite, and the derived NamesOutputTest is a suite of its
  // own. Both use the one pointer world_, so the teardown has to free it before the next suite
  // builds a new world.
  static void SetUpTestSuite() { world_ = new World(); }
  static void TearDownTestSuite() {
    delete world_;
    world_ = nullptr;
  }

  // Members are destroyed in reverse order: the servers go first, then the encoders they were
  // built on, and the folder last. Keep the declarations in this order.
  struct World {
    World() {
      dir = folder.path();
      Serve(kLatin1Location, kPipedEncoder);
      Serve("Hochberg", "Enc1");
    }

    void Serve(const std::string& location, const std::string& name) {
      sim::Encoder& encoder = *encoders.emplace_back(std::make_unique<sim::Encoder>());
      // With the host's time the encoder shows no drift to speak of, which the rows expecting exit
      // 0 and the "TARVO OK" line need.
      encoder.Modify([](sim::EncoderState& state) { state.clock = sim::HostClock(); });
      auto& server = *servers.emplace_back(std::make_unique<test_support::SimulatorServers>(encoder));
      EXPECT_TRUE(server.ServeTcp());
      const fs::path place = dir / "LocationData" / location / name;
      fs::create_directories(place);
      // The port is known once ServeTcp has run, so this file comes after it. The unnamed stream
      // closes at the end of the statement, which puts the whole text on disk before another
      // process reads it.
      std::ofstream(place / "tcp.txt", std::ios::binary) << "127.0.0.1\r\n"
                                                         << server.TcpPort() << "\r\nTCP/IP\r\n3\r\n1\r\n";
      const database::LocationDatabase database(dir);
      const sim::EncoderState state = encoder.State();
      const database::EncoderRef ref{location, name};
      // Preset numbers run from 1 to 8, the array from 0 to 7: record 1 is presets[0]. The
      // database gets exactly what the encoder holds, so audit has no difference to report.
      for (int number = 1; number <= 8; ++number) {
        EXPECT_TRUE(database.SavePresetRecord(ref, number, state.presets[static_cast<size_t>(number - 1)]));
      }
      EXPECT_TRUE(database.SaveDeviceRecord(ref, state.device));
    }

    test_support::TemporaryFolder folder{"tarvoctl-names"};
    fs::path dir;
    std::vector<std::unique_ptr<sim::Encoder>> encoders;
    std::vector<std::unique_ptr<test_support::SimulatorServers>> servers;
  };

  static Outcome Run(std::vector<std::string> args) {
    // The common options go before the command's own words. XDG_DATA_HOME points into the
    // temporary folder, which keeps the data of the user running the tests out of the result.
    args.insert(args.begin(), {"--answer-timeout", "1000", "--db", world_->dir.string()});
    ChildProcess tool(TARVOCTL, args, {{"XDG_DATA_HOME", (world_->dir / "data").string()}}, world_->dir);
    return tool.Finish();
  }

  static World* world_;
};

NamesTest::World* NamesTest::world_ = nullptr;

// What a reader of one output needs of it.
struct OutputRow {
  std::string name;
  std::vector<std::string> args;
  std::function<void(const std::string& out)> check;
};

// GoogleTest finds this by argument lookup and prints the row's name in a failure instead of the
// bytes of the struct.
void PrintTo(const OutputRow& row, std::ostream* out) {
  *out << row.name;
}

void EncodersOfJson(const std::string& out) {
  // The parser throws on text that is not valid UTF-8, so a raw 0xe4 in the output fails the test
  // here. The size is asserted next because reading past the end of a const array is undefined.
  const auto json = nlohmann::json::parse(out);
  ASSERT_EQ(json.size(), 2u) << out;
  EXPECT_EQ(json[0]["encoder"], "Hochberg/Enc1");
  EXPECT_EQ(json[1]["encoder"], kShownLocation + "/" + kPipedEncoder);
}

void Metrics(const std::string& out) {
  const auto reading = ReadExposition(out);
  EXPECT_TRUE(reading.problems.empty()) << ::testing::PrintToString(reading.problems) << out;
  ASSERT_FALSE(reading.samples.empty());
  // Hochberg sorts before the Latin-1 location, so the last sample belongs to the encoder with the
  // awkward name. The assertion above keeps back() off an empty list.
  EXPECT_EQ(reading.samples.back().labels.at("location"), kShownLocation);
  EXPECT_EQ(reading.samples.back().labels.at("encoder"), kPipedEncoder);
}

void TextShowingTheName(const std::string& out) {
  EXPECT_TRUE(IsUtf8(out)) << out;
  EXPECT_NE(out.find(kShownLocation + "/" + kPipedEncoder), std::string::npos) << out;
}

// The plugin guidelines: state first, details, then after the only "|"
// before the performance data the labels, quoted.
void PluginOutput(const std::string& out) {
  EXPECT_TRUE(IsUtf8(out)) << out;
  const size_t perf = out.find("\n| ");
  ASSERT_NE(perf, std::string::npos) << out;
  // The first bar of the whole output must be the one after the line break: with the break at 40
  // it is at 41. A bar left in an encoder's name would be found earlier, which is why the name
  // shows a broken bar (0xc2 0xa6) below.
  EXPECT_EQ(out.find('|'), perf + 1) << out;
  EXPECT_TRUE(out.starts_with("TARVO OK - 2 encoders")) << out;
  EXPECT_NE(out.find("\n" + kShownLocation + "/Pipe\xc2\xa6\"E1\": OK"), std::string::npos) << out;
  EXPECT_NE(out.find(" '" + kShownLocation + "/Pipe\xc2\xa6\"E1\" drift'="), std::string::npos) << out;
}

// NamesTest is already a ::testing::Test, so the parameter comes in through the interface alone;
// TestWithParam would add a second Test base.
class NamesOutputTest : public NamesTest, public ::testing::WithParamInterface<OutputRow> {};

TEST_P(NamesOutputTest, StaysValidAndShowsTheNameInLatin1) {
  const Outcome outcome = Run(GetParam().args);
  EXPECT_EQ(outcome.exit, 0) << outcome.out << outcome.err;
  EXPECT_TRUE(IsUtf8(outcome.err)) << outcome.err;
  GetParam().check(outcome.out);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, NamesOutputTest,
    ::testing::Values(OutputRow{"get_clock_json", {"get-clock", "--all", "--json"}, EncodersOfJson},
                      OutputRow{"audit_json", {"audit", "--all", "--json"}, EncodersOfJson},
                      OutputRow{"get_clock_table", {"get-clock", "--all"}, TextShowingTheName},
                      OutputRow{"audit_lines", {"audit", "--all"}, TextShowingTheName},
                      OutputRow{"check_plugin", {"check", "--all"}, PluginOutput},
                      OutputRow{"check_metrics", {"check", "--all", "--format", "prometheus"}, Metrics},
                      OutputRow{
                          "get_clock_metrics", {"get-clock", "--all", "--format", "prometheus"}, Metrics},
                      OutputRow{"audit_metrics", {"audit", "--all", "--format", "prometheus"}, Metrics}),
    test_support::RowName{});

// The result lines of a run name the encoder as the outputs do.
TEST_F(NamesTest, RunLinesShowTheNameAsTheOutputsDo) {
  // This command writes to the encoders. It runs in the NamesTest suite, whose world is separate
  // from the one the output rows read. The bar stays as it is here, unlike in the plugin output.
  const Outcome outcome = Run({"set-clock", "--all"});
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_NE(outcome.out.find(kShownLocation + "/" + kPipedEncoder + ": OK"), std::string::npos)
      << outcome.out;
}

}  // namespace
}  // namespace tarvo::ctl
