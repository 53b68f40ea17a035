/*
 * Builds the progress and summary texts of a fleet run from counts and names alone; nothing is
 * printed or remembered here, so the caller decides where the text goes.
 */
#include "tools/tarvoctl/fleet_text.h"

namespace tarvo::ctl {
namespace {

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

}  // namespace

std::string FormatProgress(size_t done, size_t failed, size_t total, const std::vector<std::string>& running,
                           size_t width) {
  std::string text =
      std::to_string(done) + " of " + std::to_string(total) + " done, " + std::to_string(failed) + " failed";
  for (size_t i = 0; i < running.size(); ++i) {
    text += (i == 0 ? " | " : ", ") + running[i];
  }
  size_t characters = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (IsContinuationByte(text[at])) {
      continue;
    }
    // The cut falls on the first byte of the character past the width, so no UTF-8 sequence is
    // split: "abüd" at width 3 is cut at byte 4 and keeps both bytes of the ü.
    if (++characters > width) {
      text.resize(at);
      break;
    }
  }
  return text;
}

std::string FormatSummary(size_t total, size_t ok, size_t failed) {
  std::string text = std::to_string(total) + (total == 1 ? " encoder: " : " encoders: ") +
                     std::to_string(ok) + " OK, " + std::to_string(failed) + " failed";
  if (ok + failed < total) {
    text += ", " + std::to_string(total - ok - failed) + " not started";
  }
  return text;
}

}  // namespace tarvo::ctl
