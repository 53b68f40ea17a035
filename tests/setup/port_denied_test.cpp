// TarvoSetup's send and connection test on a port whose device refuses the
// user: the one failure line says why and which group to join. Both runs go
// on the calling thread, in a child process that is not root.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include <grp.h>
#include <gtest/gtest.h>

#include "setup/send_worker.h"
#include "setup/test_worker.h"
#include "support/pty_fixture.h"
#include "support/unprivileged.h"

namespace tarvo::setup {
namespace {

class Lines : public SendObserver, public TestObserver {
 public:
  void AddLine(std::string_view text, LineImage /*image*/) override { text_ += std::string(text) + "\n"; }
  void AppendToLastLine(std::string_view text, std::optional<LineImage> /*image*/) override {
    text_.insert(text_.empty() ? 0 : text_.size() - 1, text);
  }
  void ShowStatus(std::string_view text) override { text_ += std::string(text) + "\n"; }
  void SetButtonsEnabled(bool /*enabled*/) override {}
  void SpeedFound(long speed) override { text_ += "speed " + std::to_string(speed) + "\n"; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

using PortDeniedTest = test_support::PtyFixture;

TEST_F(PortDeniedTest, SendAndConnectionTestNameTheGroupToJoin) {
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(slave_path_.c_str(), 0000), 0);
  struct stat status {};
  ASSERT_EQ(::stat(slave_path_.c_str(), &status), 0);
  const group* entry = ::getgrgid(status.st_gid);
  const std::string note = " ( Zugriff verweigert: Mitglied der Gruppe '" +
                           std::string(entry != nullptr ? entry->gr_name : "dialout") + "' werden )";

  const auto result = test_support::RunUnprivileged([] {
    Lines send_lines;
    SendJob send;
    send.groups = kSendAll;
    send.settings.port_name = "COM5";
    RunSend(send, send_lines, nullptr);
    Lines test_lines;
    TestJob test;
    test.settings.port_name = "COM5";
    RunTest(test, test_lines, nullptr);
    return send_lines.Text() + "--\n" + test_lines.Text();
  });
  if (!result.ran) {
    GTEST_SKIP() << result.text;
  }
  EXPECT_EQ(result.text, "COM Port kann nicht geöffnet werden" + note +
                             ".\n"
                             "--\n"
                             "Öffne COM Port...\n"
                             "COM Port kann nicht geöffnet werden" +
                             note + "!\n");
}

}  // namespace
}  // namespace tarvo::setup
