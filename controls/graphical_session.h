#pragma once

// Whether the window programs can open a window at all. Without a display Qt
// aborts in the QApplication's constructor with a core dump and an advice to
// reinstall, which tells someone on an SSH login nothing; the programs ask
// first and say what to do instead.

#include <string_view>

namespace tarvo::controls {

// From the environment's DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM (empty
// when unset): true when Qt will find a platform to open windows on. A
// platform chosen by QT_QPA_PLATFORM that needs no display server
// ("offscreen", "vnc", "eglfs", ...) always counts; "xcb" needs DISPLAY,
// "wayland" WAYLAND_DISPLAY. A list ("wayland;xcb") counts when any of its
// platforms does, options after ':' aside.
bool CanOpenWindows(std::string_view display, std::string_view wayland_display,
                    std::string_view qpa_platform);

}  // namespace tarvo::controls
