/*
 * Sends every report out as one assembled string in a single fwrite, so the lines of threads
 * writing at once stay whole. PrintError and UsageError also hand their text to the FirstErrorKept
 * that is alive, found through a file-wide pointer without a lock. SendLines holds its last line
 * back, because the text and image may still change, until a new line, the enabling of the buttons
 * or its destruction writes it out.
 */
#include "tools/tarvoctl/console.h"

#include <cstdio>

#include "tools/tarvoctl/options.h"

namespace tarvo::ctl {

void PrintOut(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

namespace {

FirstErrorKept* kept_error = nullptr;

}  // namespace

FirstErrorKept::FirstErrorKept() {
  kept_error = this;
}

FirstErrorKept::~FirstErrorKept() {
  kept_error = nullptr;
}

void FirstErrorKept::Keep(std::string_view text) {
  if (text_.empty()) {
    text_ = std::string(text);
  }
}

void PrintError(const std::string& text) {
  if (kept_error != nullptr) {
    kept_error->Keep(text);
  }
  const std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

int UsageError(std::string_view text) {
  // The reason without the pointer to the help.
  if (kept_error != nullptr) {
    // Has to come before PrintError, whose own Keep then finds a text in place and leaves this
    // shorter one alone.
    kept_error->Keep(text);
  }
  PrintError("tarvoctl: " + std::string(text) + " (see tarvoctl --help)");
  return kExitUsage;
}
namespace {

void WriteLine(std::FILE* stream, std::string_view text) {
  std::string line(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

}  // namespace

void StderrMessages::First(std::string_view text) {
  WriteLine(stderr, prefix_ + std::string(text));
}

void StderrMessages::Hint(std::string_view text) {
  WriteLine(stderr, prefix_ + std::string(text));
}

void StderrFrameLog::LogFrame(FrameDirection direction, std::span<const uint8_t> bytes) {
  WriteLine(stderr, prefix_ + FormatPortLogLine(static_cast<int>(direction), bytes));
}

SendLines::~SendLines() {
  FlushLine();
}

void SendLines::AddLine(std::string_view text, setup::LineImage image) {
  FlushLine();
  line_ = std::string(text);
  image_ = image;
}

void SendLines::AppendToLastLine(std::string_view text, std::optional<setup::LineImage> image) {
  if (!line_) {
    line_.emplace();
  }
  *line_ += text;
  if (image) {
    image_ = *image;
  }
}

void SendLines::SetButtonsEnabled(bool enabled) {
  // The dialog enables its buttons again when the run is over.
  if (enabled) {
    FlushLine();
  }
}

void SendLines::FlushLine() {
  if (!line_) {
    return;
  }
  WriteLine(stdout, *line_);
  ++lines_;
  // Judged by the image at writing time: a line added as under way and later given kFailure by
  // AppendToLastLine counts, with its appended text.
  if (image_ == setup::LineImage::kFailure && !first_failure_) {
    first_failure_ = *line_;
  }
  line_.reset();
}

void TestStatusLines::ShowStatus(std::string_view text) {
  last_ = std::string(text);
  WriteLine(stdout, text);
}

}  // namespace tarvo::ctl
