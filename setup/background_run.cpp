#include "setup/background_run.h"

#include <stop_token>
#include <utility>

namespace tarvo::setup {

bool BackgroundRun::Start(Body body) {
  if (running_.load()) {
    return false;
  }
  Join();
  running_.store(true);
  thread_ = std::jthread([this, body = std::move(body)](const std::stop_token& stop) {
    std::atomic<bool> cancel{false};
    const std::stop_callback on_stop(stop, [&cancel] { cancel.store(true); });
    body(cancel);
    running_.store(false);
  });
  return true;
}

void BackgroundRun::Join() {
  if (thread_.joinable()) {
    thread_.join();
  }
}

}  // namespace tarvo::setup
