// When the window programs may build their QApplication, and when they say
// instead that they need a graphical session.
#include "controls/graphical_session.h"

#include <gtest/gtest.h>

namespace tarvo::controls {
namespace {

TEST(GraphicalSessionTest, DisplaysAndPlatforms) {
  struct Case {
    const char* display;
    const char* wayland;
    const char* platform;
    bool windows;
  };
  const Case cases[] = {
      {"", "", "", false},  // an SSH login without forwarding
      {":0", "", "", true},
      {"", "wayland-0", "", true},
      {"", "", "offscreen", true},  // the tests
      {"", "", "vnc:size=800x600", true},
      {"", "", "xcb", false},  // chosen, but nothing to connect to
      {":0", "", "xcb", true},
      {"", "", "wayland", false},
      {"", "wayland-0", "wayland-egl", true},
      {":0", "", "wayland;xcb", true},  // the second of a list
      {"", "", "wayland;xcb", false},
      {"", "", ";", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanOpenWindows(c.display, c.wayland, c.platform), c.windows)
        << "DISPLAY=" << c.display << " WAYLAND_DISPLAY=" << c.wayland << " QT_QPA_PLATFORM=" << c.platform;
  }
}

}  // namespace
}  // namespace tarvo::controls
