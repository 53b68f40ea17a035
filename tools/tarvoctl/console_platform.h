#pragma once

// What tarvoctl asks of the console it runs in, answered by the platform's
// file (posix/ or win32/): the terminal's width here, the interrupts and
// whether standard error is a terminal in fleet_console.h.

#include <cstddef>

namespace tarvo::ctl {

// Columns of the terminal standard error writes to; 80 when it is none or
// does not say.
std::size_t TerminalWidth();

}  // namespace tarvo::ctl
