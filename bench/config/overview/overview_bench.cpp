// The encoder overview's two figures: a refresh of 200 simulated encoders on
// loopback, each answering 5 ms late, with 1 and with 16 connections (the
// ratio is what the connections are for; target ≥ 10×), and the window
// opening on a database of 10,000 encoders, timed to its first painted table,
// with the process's peak resident memory (targets 0.5 s, 150 MB).
#include <QApplication>
#include <QEvent>
#include <QTableView>
#include <atomic>
#include <chrono>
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

// 200 encoders on loopback, each its own simulator answering 5 ms late.
class SlowFleet {
 public:
  SlowFleet() {
    for (int i = 0; i < 200; ++i) {
      sim::EncoderOptions options;
      options.reply_delay = 5ms;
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

 private:
  test_support::TemporaryFolder folder_{"tarvo-overview-bench"};
  std::vector<std::unique_ptr<sim::Encoder>> encoders_;
  std::vector<std::unique_ptr<sim::TcpServer>> servers_;
  std::vector<fleet::FleetEncoder> fleet_;
  std::string error_;
};

void Refresh200(benchmark::State& state) {
  static SlowFleet fleet;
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
BENCHMARK(OpenWithTenThousand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
