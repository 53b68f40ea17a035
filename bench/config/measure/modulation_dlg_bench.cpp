// CPU an open measurement dialog costs over 10 s on the offscreen platform:
// idle (the meter's timer has stopped itself; target under 1 % of a core),
// and while a run polls the in-process encoder simulator over TCP loopback
// (the simulator's own threads are counted in the process figure; the UI
// thread's share is reported apart).
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "config/measure/qt/modulation_dlg.h"
#include "tools/sim/encoder.h"
#include "tools/sim/tcp_server.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kSpan = 10s;

QApplication& Application() {
  static int argc = 1;
  static char name[] = "measure_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  static QApplication application(argc, argv);
  return application;
}

class NoMessages : public tarvo::MessageSink {
 public:
  void ShowWarning(std::string_view) override { ++count; }
  int count = 0;
};

double CpuSeconds(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop for `span` and reports the CPU used meanwhile.
void RunAndMeasure(benchmark::State& state, std::chrono::milliseconds span) {
  QEventLoop loop;
  const double process_before = CpuSeconds(RUSAGE_SELF);
  const double ui_before = CpuSeconds(RUSAGE_THREAD);
  const auto start = std::chrono::steady_clock::now();
  QTimer::singleShot(span, &loop, &QEventLoop::quit);
  loop.exec();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetIterationTime(wall);
  state.counters["cpu_percent"] = 100.0 * (CpuSeconds(RUSAGE_SELF) - process_before) / wall;
  state.counters["ui_thread_cpu_percent"] = 100.0 * (CpuSeconds(RUSAGE_THREAD) - ui_before) / wall;
}

void BM_IdleDialog(benchmark::State& state) {
  Application();
  NoMessages messages;
  tarvo::link::ConnectionSettings connection;
  connection.PortName = "TCP/IP";
  connection.IpAddress = "127.0.0.1";
  tarvo::measure::CModulationDlg dialog(connection, {}, messages, nullptr);
  dialog.show();
  // The meter's bars fall from the top after opening; measure once it rests.
  QEventLoop settle;
  QTimer::singleShot(3s, &settle, &QEventLoop::quit);
  settle.exec();
  for (auto _ : state) {
    RunAndMeasure(state, kSpan);
  }
}
BENCHMARK(BM_IdleDialog)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_RunningDialog(benchmark::State& state) {
  Application();
  tarvo::sim::Encoder encoder;
  tarvo::sim::TcpServer server(encoder);
  if (server.Start() != 0) {
    state.SkipWithError("simulator did not start");
    return;
  }
  NoMessages messages;
  tarvo::link::ConnectionSettings connection;
  connection.PortName = "TCP/IP";
  connection.IpAddress = "127.0.0.1";
  connection.TcpPort = std::to_string(server.Port());
  tarvo::measure::CModulationDlg dialog(connection, {}, messages, nullptr);
  dialog.show();
  dialog.Start();
  for (auto _ : state) {
    RunAndMeasure(state, kSpan);
  }
  dialog.Stop();
  QEventLoop finish;
  QObject::connect(&dialog, &tarvo::measure::CModulationDlg::StateChanged, &finish,
                   [&finish](tarvo::measure::CModulationDlg::State now) {
                     if (now == tarvo::measure::CModulationDlg::State::kIdle) {
                       finish.quit();
                     }
                   });
  QTimer::singleShot(5s, &finish, &QEventLoop::quit);
  if (dialog.CurrentState() != tarvo::measure::CModulationDlg::State::kIdle) {
    finish.exec();
  }
  state.counters["warnings"] = messages.count;
}
BENCHMARK(BM_RunningDialog)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
