// TarvoConfig's main window on a database in a temporary folder whose
// encoders point at the encoder simulator in the same process, over loopback
// TCP; the waits for a silent encoder are short.
#pragma once

#include <QPushButton>
#include <QString>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "config/shell/qt/config_main_dlg.h"
#include "config/shell/qt/location_tree_view.h"
#include "support/temporary_folder.h"
#include "tools/sim/encoder.h"
#include "tools/sim/tcp_server.h"

namespace tarvo::test_support {

// tcp.txt of an encoder on the loopback address.
inline std::string TcpFile(uint16_t port) {
  return "127.0.0.1\r\n" + std::to_string(port) + "\r\nTCP/IP\r\n3\r\n1\r\n";
}

class ConfigWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<sim::TcpServer>(encoder_);
    ASSERT_EQ(server_->Start(), 0) << server_->LastError();
  }

  // An encoder folder with a tcp.txt (the simulator's unless given).
  void AddEncoder(const std::string& location, const std::string& name, std::string tcp_file = {}) {
    const std::filesystem::path folder = work_.path() / "LocationData" / location / name;
    std::filesystem::create_directories(folder);
    WriteFile(folder / "tcp.txt", tcp_file.empty() ? TcpFile(server_->Port()) : tcp_file);
  }

  shell::ConfigMainDlg& Window() {
    if (!window_) {
      shell::MainWindowOptions options;
      options.folder = work_.path();
      options.remember_settings = false;
      options.history_folder = history_folder_;
      link::LinkTimings timings;
      timings.tcp_frame_wait = frame_wait_;
      timings.serial_silence = frame_wait_;
      timings.pause_without_ack = std::chrono::milliseconds(10);
      options.timings = timings;
      window_ = std::make_unique<shell::ConfigMainDlg>(options);
      window_->show();
    }
    return *window_;
  }

  void Select(database::NodeId node) { Window().TreeView().SelectNode(node); }
  database::NodeId Selected() { return Window().TreeView().CurrentNode(); }

  template <typename T>
  T* Find(const char* name) {
    T* widget = Window().findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void Click(const char* button) { Find<QPushButton>(button)->click(); }

  std::filesystem::path EncoderFile(const std::string& location, const std::string& encoder,
                                    const std::string& name) const {
    return work_.path() / "LocationData" / location / encoder / name;
  }

  // How long the link waits for a frame that does not come.
  std::chrono::milliseconds frame_wait_{300};
  TemporaryFolder work_{"tarvo-window"};
  // The history of reads and sends, inside the test's own folder.
  std::filesystem::path history_folder_ = work_.path() / "history";
  sim::Encoder encoder_;
  std::unique_ptr<sim::TcpServer> server_;
  std::unique_ptr<shell::ConfigMainDlg> window_;
};

}  // namespace tarvo::test_support
