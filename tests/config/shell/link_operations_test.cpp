// The encoder operations over a link of their own, against the in-process
// encoder simulator over TCP loopback, with a host that runs them inline.
#include "config/shell/link_operations.h"

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/link/link_messages.h"
#include "support/recording.h"
#include "tools/sim/encoder.h"
#include "tools/sim/tcp_server.h"

namespace tarvo::shell {
namespace {

using namespace std::chrono_literals;

// Runs every job at once on the calling thread and keeps what it handed it.
class InlineHost : public OperationHost {
 public:
  // Returns only when the job is done and passes its result on, so a test can check everything
  // right after the call. The text is kept before the job runs and is there even if the job fails.
  int RunLinkJob(NoticeText text, const LinkJob& job) override {
    texts.push_back(text);
    return job(sink, &log, notice);
  }

  std::vector<NoticeText> texts;
  test_support::RecordingSink sink;
  test_support::RecordingLog log;
  test_support::RecordingNotice notice;
};

// Cuts the waits to fractions of a second, so a test that runs into a time-out still ends quickly.
link::LinkTimings ShortTimings() {
  link::LinkTimings timings;
  timings.tcp_frame_wait = 300ms;
  timings.serial_silence = 300ms;
  timings.pause_without_ack = 20ms;
  return timings;
}

class LinkOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs against a
    // server that did not start.
    ASSERT_EQ(server_.Start(), 0) << server_.LastError();
    // As loaded from a preset file: the encoder refuses preset 0.
    records_.preset.PresetNumber = 1;
  }

  // The port is asked for at each call, as it is known only once the server has started.
  link::ConnectionSettings Simulator() const {
    return {"TCP/IP", "127.0.0.1", std::to_string(server_.Port()), 3, 1};
  }
  // Nothing listens on port 1 of the loopback: the connection is refused.
  static link::ConnectionSettings Nobody() { return {"TCP/IP", "127.0.0.1", "1", 3, 1}; }

  sim::Encoder encoder_;
  // Holds on to the encoder, so it must be declared after it: it is then destroyed first.
  sim::TcpServer server_{encoder_};
  device::ParameterRecords records_;
  InlineHost host_;
  // Declared last, because it is built from the records and the host above.
  LinkOperations operations_{records_, host_, ShortTimings()};
};

// One operation in a common form, so that the same tests can run over all of them.
struct OperationCase {
  const char* name;
  std::function<int(LinkOperations&, const link::ConnectionSettings&)> run;
  NoticeText text;
};

// Only the parameter interface is added. TestWithParam would bring in a second Test base beside
// the fixture's.
class EveryOperation : public LinkOperationsTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(EveryOperation, RunsOnceOverTheHostWithItsNoticeAndLogsItsFrames) {
  EXPECT_EQ(GetParam().run(operations_, Simulator()), 0);
  // Comparing the whole list proves a single call to the host as well as the right text.
  EXPECT_EQ(host_.texts, std::vector<NoticeText>{GetParam().text});
  EXPECT_TRUE(host_.sink.Warnings().empty());
  EXPECT_FALSE(host_.log.Lines().empty());
  // The notice must be taken down at the end of the job, whatever it showed in between.
  EXPECT_EQ(host_.notice.Events().back(), "hide");
}

TEST_P(EveryOperation, ARefusedConnectionWarnsThroughTheHostsSink) {
  EXPECT_EQ(GetParam().run(operations_, Nobody()), -1);
  EXPECT_EQ(host_.texts, std::vector<NoticeText>{GetParam().text});
  EXPECT_FALSE(host_.sink.Warnings().empty());
  // The simulator is running all the while, so a count of 0 shows that nothing was sent to it by
  // mistake.
  EXPECT_EQ(encoder_.CommandCount(), 0);
}

// As the window runs them: the warnings go through OperationWarnings first.
class OneWarningHost : public OperationHost {
 public:
  int RunLinkJob(NoticeText, const LinkJob& job) override {
    // Lives for this one job, so every operation starts with no warning passed on yet.
    OperationWarnings warnings(sink, notice.CancelToken());
    // Without a log, so the operations also have to run when there is none.
    const int result = job(warnings, nullptr, notice);
    // Copied out here because the filter is gone when the function returns.
    first = warnings.First();
    return result;
  }

  test_support::RecordingSink sink;
  test_support::RecordingNotice notice;
  std::string first;
};

// The refusal is the cause; the time-out of the first exchange that follows
// it is a consequence and no second box.
TEST_P(EveryOperation, ARefusedConnectionGivesOneWarningItsCause) {
  OneWarningHost host;
  LinkOperations operations(records_, host, ShortTimings());
  EXPECT_EQ(GetParam().run(operations, Nobody()), -1);
  // Fatal on a wrong count, as the lines below read the first warning.
  ASSERT_EQ(host.sink.Warnings().size(), 1U);
  EXPECT_TRUE(host.sink.Warnings()[0].starts_with("Keine Verbindung zu ")) << host.sink.Warnings()[0];
  EXPECT_EQ(host.first, host.sink.Warnings()[0]);
}

TEST(OperationWarnings, PassesOnTheFirstAndNothingAfterACancel) {
  // The warnings raised before and after a cancel, and those that must reach the sink.
  struct Case {
    const char* name;
    std::vector<const char*> before_cancel;
    std::vector<const char*> after_cancel;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"one failure", {"Keine Antwort"}, {}, {"Keine Antwort"}},
      {"a cause and its consequence", {"Keine Verbindung", "Keine Antwort"}, {}, {"Keine Verbindung"}},
      {"cancelled before the failure", {}, {"Keine Antwort"}, {}},
      {"cancelled after the failure", {"Keine Verbindung"}, {"Keine Antwort"}, {"Keine Verbindung"}},
      {"nothing went wrong", {}, {}, {}},
  };
  for (const Case& c : cases) {
    std::stop_source cancel;
    test_support::RecordingSink shown;
    OperationWarnings warnings(shown, cancel.get_token());
    for (const char* text : c.before_cancel) {
      warnings.ShowWarning(text);
    }
    // Cancelled in each row. Where nothing follows, this shows that a cancel leaves what was
    // already shown untouched.
    cancel.request_stop();
    for (const char* text : c.after_cancel) {
      warnings.ShowWarning(text);
    }
    EXPECT_EQ(shown.Warnings(), c.shown) << c.name;
    // First() gives the warning that was passed on, not the first one raised: after an early
    // cancel it stays empty although a warning came in.
    EXPECT_EQ(warnings.First(), c.shown.empty() ? "" : c.shown[0]) << c.name;
  }
}

const device::ClockValues kClock{25, 6, 30, 12, 34, 56, 2};

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    LinkOperations, EveryOperation,
    ::testing::Values(
        OperationCase{
            "ReadDeviceSettings",
            [](LinkOperations& o, const link::ConnectionSettings& c) { return o.ReadDeviceSettings(c); },
            NoticeText::kReadingDevice},
        OperationCase{"ReadPreset",
                      [](LinkOperations& o, const link::ConnectionSettings& c) { return o.ReadPreset(c); },
                      NoticeText::kReadingPreset},
        OperationCase{
            "WriteDeviceSettings",
            [](LinkOperations& o, const link::ConnectionSettings& c) { return o.WriteDeviceSettings(c); },
            NoticeText::kWritingDevice},
        OperationCase{"WritePreset",
                      [](LinkOperations& o, const link::ConnectionSettings& c) { return o.WritePreset(c); },
                      NoticeText::kWritingPreset},
        OperationCase{
            "WriteClock",
            [](LinkOperations& o, const link::ConnectionSettings& c) { return o.WriteClock(c, kClock); },
            NoticeText::kWritingClock},
        OperationCase{"ReadClock",
                      [](LinkOperations& o, const link::ConnectionSettings& c) {
                        // The values read are dropped here. The round trip test below checks them.
                        device::ClockValues clock;
                        return o.ReadClock(c, clock);
                      },
                      NoticeText::kReadingClock}),
    [](const ::testing::TestParamInfo<OperationCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST_F(LinkOperationsTest, ReadsTheSelectedPresetIntoTheProgramsRecord) {
  encoder_.Modify([](sim::EncoderState& state) {
    // Presets count from 1 in the record and from 0 in the simulator, so number 3 is index 2. The
    // different value at index 1 exposes a read that is off by one.
    state.presets[1].MpxGain = 0.5;
    state.presets[2].MpxGain = 1.5;
  });
  records_.preset.PresetNumber = 3;

  ASSERT_EQ(operations_.ReadPreset(Simulator()), 0);
  EXPECT_EQ(records_.preset.MpxGain, 1.5);
}

TEST_F(LinkOperationsTest, WritesTheProgramsDeviceRecordToTheEncoder) {
  // Starting from the encoder's own record leaves the language as the only difference.
  records_.device = encoder_.State().device;
  // Picks a value that differs from the encoder's, or a write that did nothing would pass.
  records_.device.Language = records_.device.Language == 0 ? 1 : 0;

  ASSERT_EQ(operations_.WriteDeviceSettings(Simulator()), 0);
  EXPECT_EQ(encoder_.State().device.Language, records_.device.Language);
}

TEST_F(LinkOperationsTest, TheClockRoundTripsAndAFailedReadKeepsTheOldValues) {
  ASSERT_EQ(operations_.WriteClock(Simulator(), kClock), 0);
  device::ClockValues read;
  ASSERT_EQ(operations_.ReadClock(Simulator(), read), 0);
  // The date and the offset code are compared but not the time of day, so a clock that runs on
  // between write and read does not fail the test.
  EXPECT_EQ(read.Year, kClock.Year);
  EXPECT_EQ(read.Month, kClock.Month);
  EXPECT_EQ(read.Day, kClock.Day);
  EXPECT_EQ(read.OffsetCode, kClock.OffsetCode);

  // Filled beforehand, so that a failed read which clears or partly overwrites the caller's values
  // is noticed.
  device::ClockValues kept = kClock;
  EXPECT_EQ(operations_.ReadClock(Nobody(), kept), -1);
  EXPECT_EQ(kept, kClock);
}

}  // namespace
}  // namespace tarvo::shell
