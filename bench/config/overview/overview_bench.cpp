// The encoder overview's figures: a refresh of 200 simulated encoders on
// loopback, each answering 5 ms late, with 1 and with 16 connections (the
// ratio is what the connections are for; target ≥ 10×); the window
// refreshing 500 encoders answering 100 ms late with 64 connections, held
// against the floor the wire sets (target ≤ 1.3×) with its longest stall
// (target ≤ 50 ms); and the window opening on a database of 10,000
// encoders, timed to its first painted table, with the process's peak
// resident memory (targets 0.5 s, 150 MB).
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "config/fleet/fleet_encoders.h"
#include "config/overview/overview_runs.h"
#include "config/overview/qt/overview_dlg.h"
#include "support/descriptor_limit.h"
#include "support/many_encoders.h"
#include "support/temporary_folder.h"
#include "tools/sim/encoder.h"
#include "tools/sim/tcp_server.h"

namespace {

using namespace tarvo;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

QApplication& Application() {
  static int argc = 1;
  static char name[] = "overview_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  static QApplication application(argc, argv);
  return application;
}

class Quiet : public overview::RunObserver {
 public:
  void RowStarted(std::size_t) override {}
  void RowFinished(std::size_t, const overview::RowResult& result) override { failed += result.ok ? 0 : 1; }
  std::atomic<int> failed{0};
};

// Encoders on loopback, each its own simulator answering late, ten to a
// location.
class SlowFleet {
 public:
  SlowFleet(int count, std::chrono::milliseconds delay) {
    test_support::RaiseDescriptorLimit();
    for (int i = 0; i < count; ++i) {
      sim::EncoderOptions options;
      options.reply_delay = delay;
      encoders_.push_back(std::make_unique<sim::Encoder>(options));
      servers_.push_back(
          std::make_unique<sim::TcpServer>(*encoders_.back(), sim::TcpServerOptions{}, nullptr));
      if (servers_.back()->Start() != 0) {
        error_ = servers_.back()->LastError();
        return;
      }
      const fs::path folder = folder_.path() / "LocationData" / ("Site" + std::to_string(i / 10)) /
                              ("Enc" + std::to_string(i % 10));
      fs::create_directories(folder);
      std::ofstream(folder / "tcp.txt", std::ios::binary)
          << "127.0.0.1\r\n"
          << servers_.back()->Port() << "\r\nTCP/IP\r\n3\r\n1\r\n";
    }
    fleet_ = fleet::ListFleetEncoders(database::LocationDatabase(folder_.path()));
  }
  const std::string& Error() const { return error_; }
  const std::vector<fleet::FleetEncoder>& Fleet() const { return fleet_; }
  const fs::path& Folder() const { return folder_.path(); }
  int CommandCount() const {
    int commands = 0;
    for (const auto& encoder : encoders_) {
      commands += encoder->CommandCount();
    }
    return commands;
  }

 private:
  test_support::TemporaryFolder folder_{"tarvo-overview-bench"};
  std::vector<std::unique_ptr<sim::Encoder>> encoders_;
  std::vector<std::unique_ptr<sim::TcpServer>> servers_;
  std::vector<fleet::FleetEncoder> fleet_;
  std::string error_;
};

void Refresh200(benchmark::State& state) {
  static SlowFleet fleet(200, 5ms);
  if (!fleet.Error().empty()) {
    state.SkipWithError(fleet.Error().c_str());
    return;
  }
  std::vector<std::size_t> rows(fleet.Fleet().size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i] = i;
  }
  overview::RunOptions options;
  options.kind = overview::RunKind::kRefresh;
  options.connections = static_cast<int>(state.range(0));
  options.database_folder = fleet.Folder();
  const std::atomic<bool> go{false};
  for (auto _ : state) {
    Quiet quiet;
    overview::RunOverview(fleet.Fleet(), rows, options, go, quiet);
    if (quiet.failed != 0) {
      state.SkipWithError("an encoder failed");
      return;
    }
  }
}

// The window as the user drives it: 64 connections, "Aktualisieren" over
// all 500 rows. A 5 ms ticker on the window's thread measures how long the
// event loop stood still at most while the rows came in.
void RefreshWindow500(benchmark::State& state) {
  Application();
  constexpr int kEncoders = 500;
  constexpr int kConnections = 64;
  constexpr auto kDelay = 100ms;
  static SlowFleet fleet(kEncoders, kDelay);
  if (!fleet.Error().empty()) {
    state.SkipWithError(fleet.Error().c_str());
    return;
  }
  overview::OverviewOptions options;
  options.database_folder = fleet.Folder();
  options.remember_settings = false;
  overview::OverviewDlg dialog(options);
  auto* connections = dialog.findChild<QSpinBox*>(QStringLiteral("connections"));
  if (connections == nullptr) {
    state.SkipWithError("the window has no connections field");
    return;
  }
  connections->setValue(kConnections);
  dialog.show();
  QApplication::processEvents();

  double seconds = 0;
  qint64 longest_stall_ms = 0;
  double stall_at_s = 0;
  int commands = 0;
  for (auto _ : state) {
    const int commands_before = fleet.CommandCount();
    QElapsedTimer since_tick;
    QTimer ticker;
    ticker.setInterval(5);
    const auto start = std::chrono::steady_clock::now();
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 stall_ms = since_tick.restart();
      if (stall_ms > longest_stall_ms) {
        longest_stall_ms = stall_ms;
        stall_at_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      }
    });
    if (!dialog.StartRun(overview::RunKind::kRefresh)) {
      state.SkipWithError("the refresh did not start");
      return;
    }
    since_tick.start();
    ticker.start();
    // Bounded: 600 s is far beyond any floor of this fleet.
    const auto give_up = start + std::chrono::seconds(600);
    QEventLoop loop;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (!dialog.Running() || std::chrono::steady_clock::now() >= give_up) {
        loop.quit();
      }
    });
    look.start();
    loop.exec();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ticker.stop();
    state.SetIterationTime(seconds);
    if (dialog.Running()) {
      dialog.Cancel();
      state.SkipWithError("the refresh did not end within 600 s");
      return;
    }
    commands = fleet.CommandCount() - commands_before;
  }
  // The refresh only reads: each exchange waits for the acknowledgement and
  // for the answer.
  const double delays_per_encoder = 2.0 * commands / kEncoders;
  const double floor_seconds = std::ceil(static_cast<double>(kEncoders) / kConnections) * delays_per_encoder *
                               std::chrono::duration<double>(kDelay).count();
  state.counters["encoders"] = kEncoders;
  state.counters["floor_s"] = floor_seconds;
  state.counters["of_floor"] = seconds / floor_seconds;
  state.counters["longest_stall_ms"] = static_cast<double>(longest_stall_ms);
  // When the longest stall ended, from the start of the refresh: where to
  // look when it is too long.
  state.counters["stall_at_s"] = stall_at_s;
}

// Watches the table for its first paint.
class FirstPaint : public QObject {
 public:
  bool painted = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      painted = true;
    }
    return QObject::eventFilter(watched, event);
  }
};

void OpenWithTenThousand(benchmark::State& state) {
  Application();
  const test_support::ManyEncoders database(1000, 10);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    overview::OverviewOptions options;
    options.database_folder = database.path();
    options.remember_settings = false;
    overview::OverviewDlg dialog(options);
    FirstPaint watcher;
    dialog.View().viewport()->installEventFilter(&watcher);
    dialog.show();
    for (int turn = 0; turn < 1000 && !watcher.painted; ++turn) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    if (!watcher.painted) {
      state.SkipWithError("the table was never painted");
      return;
    }
    state.SetIterationTime(elapsed.count());
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(Refresh200)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(RefreshWindow500)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(OpenWithTenThousand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
