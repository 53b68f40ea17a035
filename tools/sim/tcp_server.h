// The encoder's TCP/IP port: a listening socket and one thread that serves
// every connection with poll() (WSAPoll on Windows). Clients may come and go one after another or
// overlap; each has its own Session, all share one Encoder.
//
//   sim::Encoder encoder;
//   sim::TcpServer server(encoder);
//   if (server.Start() != 0) { ... server.LastError() ... }
//   connect to 127.0.0.1:server.Port()
//   // the destructor stops the thread and closes every socket
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "protocol/reporting.h"
#include "tools/sim/encoder.h"
#include "tools/sim/sim_sockets.h"

namespace tarvo::sim {

struct TcpServerOptions {
  std::string bind_address = "127.0.0.1";  // IPv4 or IPv6 literal
  uint16_t port = 0;                       // 0: the system picks a free port
  int max_connections = 16;                // more are accepted and closed at once
};

class TcpServer {
 public:
  // `encoder` and `log` (may be null; called from the server thread) must
  // outlive the server.
  explicit TcpServer(Encoder& encoder, TcpServerOptions options = {}, FrameLog* log = nullptr);
  ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // Binds, listens and starts the thread. 0, or -1 with LastError() set.
  // Port() is valid as soon as Start has returned 0.
  int Start();
  // Stops the thread and closes the listening socket and every connection.
  // Safe to call twice.
  void Stop();

  uint16_t Port() const { return port_.load(); }
  std::string BindAddress() const { return options_.bind_address; }
  int ConnectionsAccepted() const { return accepted_.load(); }
  int ConnectionsClosed() const { return closed_.load(); }
  std::string LastError() const;

 private:
  void Run();

  Encoder& encoder_;
  TcpServerOptions options_;
  FrameLog* log_;
  net::Socket listener_ = net::kNoSocket;
  net::Wake wake_;
  std::atomic<uint16_t> port_{0};
  std::atomic<int> accepted_{0};
  std::atomic<int> closed_{0};
  mutable std::mutex error_mutex_;
  std::string error_;
  std::thread thread_;
};

}  // namespace tarvo::sim
