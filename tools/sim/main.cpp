// tarvo-encoder-sim: stands in for the encoder on a TCP port and on a
// pseudo-terminal serial port, so the programs can be tried and tested
// without the hardware. All behaviour lives in the tarvo_sim library; this
// file only reads the command line, reports where to connect and waits for
// a signal.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <sys/stat.h>

#include <CLI/CLI.hpp>

#include "comlink/port_names.h"
#include "protocol/messages.h"
#include "protocol/reporting.h"
#include "tools/sim/encoder.h"
#include "tools/sim/serial_server.h"
#include "tools/sim/tcp_server.h"

namespace {

using namespace tarvo;

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

void Usage(std::FILE* out) {
  std::fputs(
      "usage: tarvo-encoder-sim [--tcp PORT] [--serial COMn] [options]\n"
      "\n"
      "Behaves like the encoder on the wire: answers every parameter, status, port,\n"
      "clock and dynamic-value message of TarvoConfig and the assignment and connection\n"
      "test messages of TarvoSetup, with an acknowledgement frame and then the answer.\n"
      "Runs until SIGINT or SIGTERM. At least one of --tcp and --serial is needed.\n"
      "\n"
      "Transports:\n"
      "  --tcp PORT        listen for TCP connections on PORT; 0 picks a free port.\n"
      "                    Prints \"tcp ADDRESS PORT\" on stdout once listening.\n"
      "  --bind ADDRESS    listen address (default 127.0.0.1, loopback only).\n"
      "  --serial COMn     create a pseudo-terminal and link its slave as COMn in the\n"
      "                    ports directory. Prints \"serial COMn LINK PTY\" on stdout.\n"
      "  --ports-dir DIR   ports directory (default $TARVO_PORTS_DIR, else\n"
      "                    $XDG_CONFIG_HOME/Velmar/ports, else ~/.config/Velmar/ports).\n"
      "  --baud N          serial: answer only while the line is set to N baud; bytes\n"
      "                    received at another speed are dropped as noise.\n"
      "\n"
      "Behaviour:\n"
      "  --ack             send acknowledgement frames (the default).\n"
      "  --no-ack          send no acknowledgement frames, not even negative ones.\n"
      "  --delay MS        wait MS milliseconds before each reply frame (the\n"
      "                    acknowledgement after the command, the answer after the\n"
      "                    acknowledgement). Default 0.\n"
      "  --time-step MS    simulated time advances MS per command received instead of\n"
      "                    with the wall clock: readings and clock become a function of\n"
      "                    the command count. Default: wall clock.\n"
      "  --state FILE      load the encoder's state from FILE if it exists, save it\n"
      "                    there on exit. Text, one \"key = value\" per line.\n"
      "  --fault RULE      inject a fault; repeatable, RULEs may also be joined by\n"
      "                    commas. RULE is KIND[=VALUE][@N | @N-M | @N+]: it hits\n"
      "                    command N, commands N to M, or N and later; without @ every\n"
      "                    command. Commands are the frames received since start,\n"
      "                    counted from 1 over all connections. KIND is one of\n"
      "                      no-ack            no acknowledgement\n"
      "                      no-answer         no answer frame (acknowledgement still sent)\n"
      "                      wrong-element[=E] last reply frame carries element code E\n"
      "                                        (default: the right code + 1)\n"
      "                      bad-crc           last reply frame carries a wrong CRC\n"
      "                      garbage[=N]       N noise bytes before the reply (default 8)\n"
      "                      nak[=C]           acknowledgement code C (default 9), no\n"
      "                                        answer, the command is not carried out\n"
      "                      split[=N]         reply frames written in N-byte pieces\n"
      "                                        5 ms apart (default 3)\n"
      "                      coalesce          acknowledgement and answer in one write\n"
      "                      close-after=N     end the connection after N frames received\n"
      "                                        on it (serial: hang up and link a new\n"
      "                                        pseudo-terminal under the same name)\n"
      "                    The last reply frame is the answer of a request, otherwise\n"
      "                    the acknowledgement. VALUE is decimal or 0x-hexadecimal.\n"
      "                    Examples: --fault no-ack@3 --fault nak=5@4,garbage@1\n"
      "                              --fault wrong-element=0x3b@9 --fault split\n"
      "  -v, --verbose     log every frame on stderr: \"<- \" received, \"-> \" sent,\n"
      "                    each byte as on the wire in \"%02X \".\n"
      "  -h, --help        show this text.\n"
      "  --version         show the version.\n"
      "\n"
      "Exit status: 0 after a signal, 1 when a transport cannot start or the state\n"
      "cannot be read or saved, 2 on usage errors.\n",
      out);
}

class StderrLog : public FrameLog {
 public:
  void LogFrame(FrameDirection direction, std::span<const uint8_t> bytes) override {
    const std::string line = FormatPortLogLine(static_cast<int>(direction), bytes);
    std::lock_guard lock(mutex_);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  }

 private:
  std::mutex mutex_;
};

std::optional<long> ParseCount(std::string_view text, long low, long high) {
  const std::string copy(text);
  char* end = nullptr;
  const long value = std::strtol(copy.c_str(), &end, 10);
  if (copy.empty() || *end != '\0' || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

int UsageError(std::string_view why) {
  std::fprintf(stderr, "tarvo-encoder-sim: %.*s (see --help)\n", static_cast<int>(why.size()), why.data());
  return kExitUsage;
}

}  // namespace

// Parse errors arrive as CLI11's exceptions and are caught; what else could
// escape is a failed allocation, for which ending the program is right.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  std::optional<long> tcp_port;
  std::string bind_address = "127.0.0.1";
  sim::SerialServerOptions serial;
  bool want_serial = false;
  sim::EncoderOptions options;
  std::string state_file;
  bool verbose = false;

  CLI::App app;
  app.set_help_flag();
  app.allow_extras();  // reported below as "unknown option"
  bool help = false;
  app.add_flag("-h,--help", help);
  bool version = false;
  app.add_flag("--version", version);
  app.add_flag("-v,--verbose", verbose);
  // The last of --ack and --no-ack wins.
  app.add_flag_callback("--ack", [&options] { options.acknowledge = true; })->trigger_on_parse();
  app.add_flag_callback("--no-ack", [&options] { options.acknowledge = false; })->trigger_on_parse();
  std::optional<std::string> tcp_text, serial_text, ports_dir, baud_text, delay_text, time_step_text,
      state_text;
  app.add_option("--tcp", tcp_text);
  app.add_option("--bind", bind_address);
  app.add_option("--serial", serial_text);
  app.add_option("--ports-dir", ports_dir);
  app.add_option("--baud", baud_text);
  app.add_option("--delay", delay_text);
  app.add_option("--time-step", time_step_text);
  app.add_option("--state", state_text);
  std::vector<std::string> fault_texts;
  app.add_option("--fault", fault_texts)
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ArgumentMismatch& error) {
    const std::string_view message = error.what();
    return UsageError(std::string(message.substr(0, message.find(':'))) + " needs a value");
  } catch (const CLI::ParseError& error) {
    return UsageError(error.what());
  }
  if (help) {
    Usage(stdout);
    return 0;
  }
  if (version) {
    std::puts("tarvo-encoder-sim " TARVO_VERSION_TEXT);
    return 0;
  }
  if (!app.remaining().empty()) {
    return UsageError("unknown option '" + app.remaining().front() + "'");
  }
  if (tcp_text && !(tcp_port = ParseCount(*tcp_text, 0, 65535))) {
    return UsageError("--tcp needs a port number from 0 to 65535");
  }
  if (serial_text) {
    if (comlink::PortNumberFromName(*serial_text) == comlink::kNoSuchPort) {
      return UsageError("--serial needs a port name COM1 to COM66");
    }
    serial.port_name = *serial_text;
    want_serial = true;
  }
  if (ports_dir) {
    if (ports_dir->empty()) {
      return UsageError("--ports-dir needs a directory");
    }
    serial.ports_dir = *ports_dir;
  }
  if (baud_text) {
    const auto baud = ParseCount(*baud_text, 1, 4'000'000);
    if (!baud || !sim::IsStandardBaud(static_cast<int>(*baud))) {
      return UsageError("--baud needs a standard speed such as 9600 or 19200");
    }
    serial.required_baud = static_cast<int>(*baud);
  }
  for (const auto& [name, text, target] : {std::tuple{"--delay", &delay_text, &options.reply_delay},
                                           std::tuple{"--time-step", &time_step_text, &options.time_step}}) {
    if (*text) {
      const auto ms = ParseCount(**text, 0, 600'000);
      if (!ms) {
        return UsageError(std::string(name) + " needs milliseconds from 0 to 600000");
      }
      *target = std::chrono::milliseconds(*ms);
    }
  }
  if (state_text) {
    if (state_text->empty()) {
      return UsageError("--state needs a file");
    }
    state_file = *state_text;
  }
  for (const std::string& text : fault_texts) {
    std::string error;
    const auto rules = sim::ParseFaults(text, &error);
    if (!rules) {
      return UsageError(error);
    }
    for (const auto& rule : *rules) {
      options.faults.Add(rule);
    }
  }
  if (!tcp_port && !want_serial) {
    std::fputs("tarvo-encoder-sim: give --tcp PORT, --serial COMn or both (see --help)\n", stderr);
    return kExitUsage;
  }

  options.state.clock = sim::HostClock(true);
  if (!state_file.empty()) {
    struct stat info {};
    if (::stat(state_file.c_str(), &info) == 0) {
      std::string error;
      if (sim::LoadState(state_file, options.state, &error) != 0) {
        std::fprintf(stderr, "tarvo-encoder-sim: %s\n", error.c_str());
        return kExitFailure;
      }
    }
  }

  // Signals are taken by sigwait below; the server threads inherit the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  StderrLog log;
  FrameLog* frame_log = verbose ? &log : nullptr;
  sim::Encoder encoder(std::move(options));
  std::unique_ptr<sim::TcpServer> tcp;
  std::unique_ptr<sim::SerialServer> pty;
  if (tcp_port) {
    sim::TcpServerOptions tcp_options;
    tcp_options.bind_address = bind_address;
    tcp_options.port = static_cast<uint16_t>(*tcp_port);
    tcp = std::make_unique<sim::TcpServer>(encoder, tcp_options, frame_log);
    if (tcp->Start() != 0) {
      std::fprintf(stderr, "tarvo-encoder-sim: TCP: %s\n", tcp->LastError().c_str());
      return kExitFailure;
    }
    std::printf("tcp %s %u\n", bind_address.c_str(), static_cast<unsigned>(tcp->Port()));
  }
  if (want_serial) {
    pty = std::make_unique<sim::SerialServer>(encoder, serial, frame_log);
    if (pty->Start() != 0) {
      std::fprintf(stderr, "tarvo-encoder-sim: serial: %s\n", pty->LastError().c_str());
      return kExitFailure;
    }
    std::printf("serial %s %s %s\n", serial.port_name.c_str(), pty->LinkPath().c_str(),
                pty->SlavePath().c_str());
  }
  std::fflush(stdout);

  int received = 0;
  sigwait(&signals, &received);

  if (pty) {
    pty->Stop();
  }
  if (tcp) {
    tcp->Stop();
  }
  if (!state_file.empty()) {
    std::string error;
    if (sim::SaveState(encoder.State(), state_file, &error) != 0) {
      std::fprintf(stderr, "tarvo-encoder-sim: %s\n", error.c_str());
      return kExitFailure;
    }
  }
  return 0;
}
