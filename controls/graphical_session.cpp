/*
 * Answers from three environment texts alone whether Qt could open a window, trying the listed
 * platforms in turn until one is usable.
 */
#include "controls/graphical_session.h"

namespace tarvo::controls {
namespace {

bool PlatformUsable(std::string_view platform, std::string_view display, std::string_view wayland_display) {
  platform = platform.substr(0, platform.find(':'));
  if (platform == "xcb") {
    return !display.empty();
  }
  if (platform.starts_with("wayland")) {
    return !wayland_display.empty();
  }
  return !platform.empty();
}

}  // namespace

bool CanOpenWindows(std::string_view display, std::string_view wayland_display,
                    std::string_view qpa_platform) {
  if (qpa_platform.empty()) {
    return !display.empty() || !wayland_display.empty();
  }
  // With "wayland;xcb" and only DISPLAY set, "wayland" fails, the prefix up to ';' is removed and
  // "xcb" succeeds. An empty entry never counts.
  while (!qpa_platform.empty()) {
    const size_t end = qpa_platform.find(';');
    if (PlatformUsable(qpa_platform.substr(0, end), display, wayland_display)) {
      return true;
    }
    if (end == std::string_view::npos) {
      break;
    }
    qpa_platform.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace tarvo::controls
