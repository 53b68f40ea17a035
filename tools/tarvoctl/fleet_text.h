// What a fleet run says on the terminal while and after it runs over the
// database's encoders: the progress line and the summary line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarvo::ctl {

// "5 of 12 done, 1 failed | Hochberg/Enc1, Talstation/Studio", cut to fit
// `width` columns (counted in characters, not bytes).
std::string FormatProgress(size_t done, size_t failed, size_t total, const std::vector<std::string>& running,
                           size_t width);

// "12 encoders: 10 OK, 1 failed, 1 not started" (the last part only when some were not).
std::string FormatSummary(size_t total, size_t ok, size_t failed);

}  // namespace tarvo::ctl
