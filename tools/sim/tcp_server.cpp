#include "tools/sim/tcp_server.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "tools/sim/session.h"

namespace tarvo::sim {
namespace {

// A client that stops reading must not make the simulator hoard replies.
constexpr size_t kMaxUnsent = size_t{64} * 1024;
constexpr size_t kReceiveChunk = 1024;
constexpr int kMaxReadsPerWake = 64;
constexpr int kIdlePollMs = 1000;

struct Connection {
  net::Socket socket = net::kNoSocket;
  std::unique_ptr<Session> session;
  Bytes unsent;
  bool broken = false;
};

// Writes as much of `conn.unsent` as the socket takes now.
void Flush(Connection& conn) {
  while (!conn.unsent.empty()) {
    const long sent = net::SendSome(conn.socket, conn.unsent);
    if (sent <= 0) {
      conn.broken = conn.broken || sent < 0;
      return;
    }
    conn.unsent.erase(conn.unsent.begin(), conn.unsent.begin() + sent);
  }
}

}  // namespace

TcpServer::TcpServer(Encoder& encoder, TcpServerOptions options, FrameLog* log)
    : encoder_(encoder), options_(std::move(options)), log_(log) {}

TcpServer::~TcpServer() {
  Stop();
}

std::string TcpServer::LastError() const {
  std::lock_guard lock(error_mutex_);
  return error_;
}

int TcpServer::Start() {
  if (thread_.joinable()) {
    return 0;
  }
  std::string error;
  uint16_t port = 0;
  listener_ = net::Listen(options_.bind_address, options_.port, port, error);
  if (listener_ == net::kNoSocket || !wake_.Open(error)) {
    {
      std::lock_guard lock(error_mutex_);
      error_ = error;
    }
    if (listener_ != net::kNoSocket) {
      net::Close(listener_);
      listener_ = net::kNoSocket;
    }
    return -1;
  }
  port_ = port;
  thread_ = std::thread(&TcpServer::Run, this);
  return 0;
}

void TcpServer::Stop() {
  if (thread_.joinable()) {
    wake_.Ring();
    thread_.join();
  }
  if (listener_ != net::kNoSocket) {
    net::Close(listener_);
    listener_ = net::kNoSocket;
  }
  wake_.Close();
}

void TcpServer::Run() {
  std::vector<Connection> connections;
  std::vector<net::Watch> watches;
  while (true) {
    const auto now = Session::Clock::now();
    int timeout = kIdlePollMs;
    watches.clear();
    watches.push_back({wake_.Watched()});
    watches.push_back({listener_});
    for (auto& conn : connections) {
      watches.push_back({conn.socket, !conn.unsent.empty()});
      if (const auto due = conn.session->NextDue()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
        timeout = std::clamp(static_cast<int>(wait), 0, timeout);
      }
    }
    if (!net::Poll(watches, timeout)) {
      break;
    }
    if (watches[0].readable) {
      break;
    }
    if (watches[1].readable) {
      const net::Socket socket = net::Accept(listener_);
      if (socket != net::kNoSocket) {
        ++accepted_;
        if (static_cast<int>(connections.size()) >= options_.max_connections) {
          net::Close(socket);
          ++closed_;
        } else {
          connections.push_back({socket, std::make_unique<Session>(encoder_, log_), {}, false});
        }
      }
    }
    for (size_t i = 0; i < connections.size(); ++i) {
      auto& conn = connections[i];
      const bool watched = i + 2 < watches.size() && watches[i + 2].socket == conn.socket;
      if (watched && (watches[i + 2].readable || watches[i + 2].failed)) {
        std::array<uint8_t, kReceiveChunk> buffer{};
        for (int reads = 0; reads < kMaxReadsPerWake; ++reads) {
          const long got = net::ReceiveSome(conn.socket, buffer);
          if (got > 0) {
            conn.session->Receive(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(got)),
                                  Session::Clock::now());
            // A short read took all there was; asking again would only
            // hear "nothing more" (poll brings what comes later).
            if (static_cast<size_t>(got) < buffer.size()) {
              break;
            }
            continue;
          }
          if (got != -1) {
            conn.broken = true;  // the client went away: normal
          }
          break;
        }
      }
      for (auto& write : conn.session->TakeDue(Session::Clock::now())) {
        // Each timed write is one send call, so split pieces stay apart.
        Flush(conn);
        conn.unsent.insert(conn.unsent.end(), write.begin(), write.end());
        Flush(conn);
      }
      Flush(conn);
      if (conn.unsent.size() > kMaxUnsent) {
        conn.broken = true;
      }
    }
    for (auto it = connections.begin(); it != connections.end();) {
      if (it->broken || (it->session->Finished() && it->unsent.empty())) {
        net::DrainAndClose(it->socket);
        ++closed_;
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& conn : connections) {
    net::DrainAndClose(conn.socket);
    ++closed_;
  }
}

}  // namespace tarvo::sim
