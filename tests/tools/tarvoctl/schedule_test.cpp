// set-active-preset and the preset plans (schedule add, list, remove, apply)
// and check's warning for an encoder off its plan, run as processes against
// simulated encoders of this process, so the test sees exactly what each
// encoder received.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "config/database/location_database.h"
#include "support/simulator.h"
#include "support/temporary_folder.h"
#include "tools/sim/encoder.h"

namespace tarvo::ctl {
namespace {

namespace fs = std::filesystem;
using test_support::ChildProcess;
using test_support::Outcome;
using test_support::ReadFile;

const std::string kShortWait = "1000";
// A Tuesday: "Mo-Fr 06:00" is due, "Sa,So 08:00" was last Sunday.
const std::string kTuesdayMorning = "2026-12-15T09:00";

class ScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  // An encoder in the database with active preset `active` (1 to 8).
  sim::Encoder& Serve(const std::string& location, const std::string& name, int active) {
    sim::Encoder& encoder = *encoders_.emplace_back(std::make_unique<sim::Encoder>());
    encoder.Modify([active](sim::EncoderState& state) { state.device.ActivePreset = active - 1; });
    auto& server = *servers_.emplace_back(std::make_unique<test_support::SimulatorServers>(encoder));
    EXPECT_TRUE(server.ServeTcp());
    const fs::path place = Db() / "LocationData" / location / name;
    fs::create_directories(place);
    std::ofstream(place / "tcp.txt", std::ios::binary) << "127.0.0.1\r\n"
                                                       << server.TcpPort() << "\r\nTCP/IP\r\n3\r\n1\r\n";
    EXPECT_TRUE(database::LocationDatabase(Db()).SaveDeviceRecord({location, name}, encoder.State().device));
    return encoder;
  }

  void WritePlan(const std::string& encoder, const std::string& text) {
    std::ofstream(Db() / "LocationData" / encoder / "schedule.txt", std::ios::binary) << text;
  }

  Outcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--answer-timeout", kShortWait, "--db", Db().string()});
    ChildProcess tool(TARVOCTL, args, {{"XDG_DATA_HOME", (folder_.path() / "data").string()}},
                      folder_.path());
    return tool.Finish();
  }

  static int Active(const sim::Encoder& encoder) { return encoder.State().device.ActivePreset + 1; }

  fs::path Db() const { return folder_.path() / "db"; }

 private:
  test_support::TemporaryFolder folder_{"tarvoctl-schedule"};
  std::vector<std::unique_ptr<sim::Encoder>> encoders_;
  std::vector<std::unique_ptr<test_support::SimulatorServers>> servers_;
};

TEST_F(ScheduleTest, SetActivePresetSendsTheOneElement) {
  sim::Encoder& encoder = Serve("Hochberg", "Enc1", 1);
  encoder.Modify([](sim::EncoderState& state) { state.device.Language = 1; });
  const auto device_before = encoder.State().device;
  const Outcome outcome = Run({"--encoder", "Hochberg/Enc1", "set-active-preset", "3"});
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "Preset 3 aktiv (vorher 1)\n");
  EXPECT_EQ(encoder.WriteCount(), 1);
  EXPECT_EQ(encoder.CommandCount(), 3) << "read, write, read back";
  auto device_after = encoder.State().device;
  EXPECT_EQ(device_after.ActivePreset, 2);
  device_after.ActivePreset = device_before.ActivePreset;
  EXPECT_EQ(device_after.ToBytes(), device_before.ToBytes()) << "nothing else of the device changed";

  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--encoder", "Hochberg/Enc1", "set-active-preset", "9"},
        {"--encoder", "Hochberg/Enc1", "set-active-preset", "0"},
        {"--encoder", "Hochberg/Enc1", "set-active-preset", "2", "--jobs", "2"}}) {
    EXPECT_EQ(Run(wrong).exit, 2) << wrong.back();
  }
  EXPECT_EQ(encoder.WriteCount(), 1);
}

TEST_F(ScheduleTest, SetActivePresetOnEveryEncoder) {
  sim::Encoder& first = Serve("Hochberg", "Enc1", 1);
  sim::Encoder& second = Serve("Talstation", "Studio", 8);
  const Outcome outcome = Run({"set-active-preset", "4", "--all", "--jobs", "2"});
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_EQ(Active(first), 4);
  EXPECT_EQ(Active(second), 4);
  EXPECT_EQ(first.WriteCount() + second.WriteCount(), 2);
}

TEST_F(ScheduleTest, AddListRemoveKeepThePlanInTheEncoderFolder) {
  Serve("Hochberg", "Enc1", 1);
  const std::vector<std::string> encoder = {"--encoder", "Hochberg/Enc1"};
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), encoder.begin(), encoder.end());
    return Run(args);
  };
  EXPECT_EQ(run({"schedule", "list"}).out, "Kein Zeitplan.\n");
  EXPECT_EQ(run({"schedule", "add", "Mo-Fr", "06:00", "2"}).exit, 0);
  EXPECT_EQ(run({"schedule", "add", "Mo-Fr", "22:00", "1"}).exit, 0);
  const Outcome added = run({"schedule", "add", "Sat,Sun", "8:00", "3"});
  EXPECT_EQ(added.exit, 0) << added.err;
  EXPECT_EQ(added.out, "3  Sa,So 08:00 3\n");
  const Outcome listed = run({"schedule", "list", "--at", kTuesdayMorning});
  EXPECT_EQ(listed.exit, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "Nr  Tage        Uhrzeit  Preset\n"
            "1   Mo-Fr       06:00    2\n"
            "2   Mo-Fr       22:00    1\n"
            "3   Sa,So       08:00    3\n"
            "Laut Plan jetzt: Preset 2 (seit Di 06:00)\n"
            "Nächster Wechsel: 2026-12-15 22:00 auf Preset 1 (Mo-Fr 22:00)\n");
  const auto json = nlohmann::json::parse(run({"schedule", "list", "--json", "--at", kTuesdayMorning}).out);
  EXPECT_EQ(json["entries"].size(), 3U);
  EXPECT_EQ(json["due"]["preset"], 2);
  EXPECT_EQ(json["next_switch"]["time"], "2026-12-15 22:00");

  const Outcome removed = run({"schedule", "remove", "2"});
  EXPECT_EQ(removed.exit, 0) << removed.err;
  EXPECT_EQ(removed.out, "entfernt: Mo-Fr 22:00 1\n");
  const std::string file = ReadFile(Db() / "LocationData" / "Hochberg" / "Enc1" / "schedule.txt");
  EXPECT_NE(file.find("Mo-Fr 06:00 2\nSa,So 08:00 3\n"), std::string::npos) << file;

  struct Wrong {
    std::vector<std::string> args;
    int exit;
  };
  for (const Wrong& wrong :
       {Wrong{{"schedule", "add", "Mo-Xx", "06:00", "2"}, 2},
        Wrong{{"schedule", "add", "Mo", "25:00", "2"}, 2}, Wrong{{"schedule", "add", "Mo", "06:00", "9"}, 2},
        Wrong{{"schedule", "remove", "3"}, 2}, Wrong{{"schedule", "rename"}, 2},
        Wrong{{"schedule", "list", "--at", "morgen"}, 2}}) {
    EXPECT_EQ(run(wrong.args).exit, wrong.exit) << wrong.args[1];
  }
  EXPECT_EQ(Run({"--encoder", "Hochberg/Nirgends", "schedule", "list"}).exit, 2);
  EXPECT_EQ(ReadFile(Db() / "LocationData" / "Hochberg" / "Enc1" / "schedule.txt"), file)
      << "a refused entry changes nothing";
}

TEST_F(ScheduleTest, UnreadableLinesAreNamedNeverGuessed) {
  sim::Encoder& encoder = Serve("Hochberg", "Enc1", 7);
  WritePlan("Hochberg/Enc1", "# Woche\nMo-Fr 06:00 2\nMo-Fr 6 Uhr 2\n");
  const Outcome listed = Run({"--encoder", "Hochberg/Enc1", "schedule", "list"});
  EXPECT_EQ(listed.exit, 1);
  EXPECT_NE(listed.err.find("schedule.txt:3: "), std::string::npos) << listed.err;
  const Outcome applied = Run({"schedule", "apply", "--all", "--at", kTuesdayMorning});
  EXPECT_EQ(applied.exit, 1);
  EXPECT_NE(applied.err.find("Zeile 3"), std::string::npos) << applied.err;
  EXPECT_EQ(encoder.CommandCount(), 0) << "a plan that cannot be read is not applied";
}

TEST_F(ScheduleTest, ApplySwitchesAsPlannedOnceAndLeavesTheUnplannedAlone) {
  sim::Encoder& off_plan = Serve("Hochberg", "Enc1", 7);
  sim::Encoder& on_plan = Serve("Hochberg", "Enc2", 3);
  sim::Encoder& unplanned = Serve("Talstation", "Studio", 5);
  WritePlan("Hochberg/Enc1", "Mo-Fr 06:00 2\nSa,So 08:00 3\n");
  WritePlan("Hochberg/Enc2", "täglich 06:00 3\n");

  const Outcome first = Run({"schedule", "apply", "--all", "--jobs", "3", "--at", kTuesdayMorning});
  EXPECT_EQ(first.exit, 0) << first.err;
  EXPECT_EQ(first.out,
            "Hochberg/Enc1: umgeschaltet von 7 auf 2 laut Plan (Mo-Fr 06:00)\n"
            "Hochberg/Enc2: Preset 3 aktiv laut Plan (täglich 06:00)\n"
            "2 encoders: 2 OK, 0 failed\n");
  EXPECT_EQ(Active(off_plan), 2);
  EXPECT_EQ(off_plan.WriteCount(), 1);
  EXPECT_EQ(on_plan.WriteCount(), 0);
  EXPECT_EQ(unplanned.CommandCount(), 0) << "an encoder without a plan is not contacted";

  const Outcome again = Run({"schedule", "apply", "--all", "--at", kTuesdayMorning});
  EXPECT_EQ(again.exit, 0) << again.err;
  EXPECT_EQ(off_plan.WriteCount() + on_plan.WriteCount(), 1) << "the same moment again sends nothing";

  // Someone switches by hand between two entries: it stays until the next.
  off_plan.Modify([](sim::EncoderState& state) { state.device.ActivePreset = 4; });
  const Outcome kept = Run({"--encoder", "Hochberg/Enc1", "schedule", "apply", "--at", "2026-12-15T12:00"});
  EXPECT_EQ(kept.exit, 0) << kept.err;
  EXPECT_EQ(kept.out, "Hochberg/Enc1: Preset 5 von Hand gewählt, laut Plan 2 (Mo-Fr 06:00)\n");
  EXPECT_EQ(Active(off_plan), 5);
  const Outcome enforced =
      Run({"--encoder", "Hochberg/Enc1", "schedule", "apply", "--enforce", "--at", "2026-12-15T12:00"});
  EXPECT_EQ(enforced.exit, 0) << enforced.err;
  EXPECT_EQ(Active(off_plan), 2);

  // The next entry comes (Wednesday 06:00), missed by hours: made late.
  off_plan.Modify([](sim::EncoderState& state) { state.device.ActivePreset = 4; });
  Run({"schedule", "apply", "--all", "--at", "2026-12-16T11:00"});
  EXPECT_EQ(Active(off_plan), 2);
  EXPECT_EQ(unplanned.CommandCount(), 0);
}

TEST_F(ScheduleTest, CheckWarnsAfterAHandSwitch) {
  sim::Encoder& encoder = Serve("Hochberg", "Enc1", 2);
  encoder.Modify([](sim::EncoderState& state) { state.clock = sim::HostClock(); });
  WritePlan("Hochberg/Enc1", "täglich 00:00 2\n");
  const Outcome fine = Run({"--encoder", "Hochberg/Enc1", "check"});
  EXPECT_EQ(fine.exit, 0) << fine.out << fine.err;
  EXPECT_NE(fine.out.find("'Hochberg/Enc1 active_preset'=2 'Hochberg/Enc1 planned_preset'=2"),
            std::string::npos)
      << fine.out;

  encoder.Modify([](sim::EncoderState& state) { state.device.ActivePreset = 0; });
  const Outcome warned = Run({"--encoder", "Hochberg/Enc1", "check"});
  EXPECT_EQ(warned.exit, 1) << warned.out << warned.err;
  EXPECT_TRUE(std::regex_search(
      warned.out,
      std::regex(
          "^TARVO WARNING - Hochberg/Enc1: Preset 1 aktiv, laut Plan 2 \\(seit [A-Z][a-z] 00:00\\)\n")))
      << warned.out;
  EXPECT_TRUE(std::regex_search(
      warned.out,
      std::regex("\nHochberg/Enc1: WARNING, drift [-+]?[01] s, Preset 1 aktiv, laut Plan 2 \\(seit ")))
      << warned.out;
  const Outcome metrics = Run({"check", "--all", "--format", "prometheus"});
  EXPECT_NE(metrics.out.find("tarvo_active_preset{location=\"Hochberg\",encoder=\"Enc1\"} 1\n"),
            std::string::npos)
      << metrics.out;
  EXPECT_NE(metrics.out.find("tarvo_planned_preset{location=\"Hochberg\",encoder=\"Enc1\"} 2\n"),
            std::string::npos)
      << metrics.out;
  EXPECT_EQ(encoder.WriteCount(), 0) << "check never switches";
}

}  // namespace
}  // namespace tarvo::ctl
