/*
 * Turns the start and end of each job into result lines in the order of the tasks, with a progress
 * line below them. Finished stores a result that comes early until `next_` reaches it, and Close
 * prints the rest after the run. Nothing here locks, so the calls must come one at a time.
 */
#include "tools/tarvoctl/fleet_console.h"

#include <algorithm>
#include <cstdio>

#include "tools/tarvoctl/console_platform.h"
#include "tools/tarvoctl/fleet_text.h"

namespace tarvo::ctl {
namespace {

using fleet::Job;
using fleet::JobResult;

void Write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

FleetConsole::FleetConsole(const std::vector<Job>& tasks, bool print_ok, bool progress)
    : results_(tasks.size()), print_ok_(print_ok), progress_(progress) {
  names_.reserve(tasks.size());
  for (const auto& task : tasks) {
    names_.push_back(task.name);
  }
}

void FleetConsole::Started(size_t index) {
  running_.push_back(index);
  Redraw();
}

void FleetConsole::Finished(size_t index, const JobResult& result) {
  std::erase(running_, index);
  ++done_;
  failed_ += result.ok ? 0 : 1;
  results_[index] = result;
  PrintReady();
  Redraw();
}

// Unlike PrintReady, this steps over gaps: a job never started has no result and gets no line, but
// finished ones behind it are still printed.
void FleetConsole::Close(const std::vector<std::optional<JobResult>>& results) {
  for (; next_ < results.size(); ++next_) {
    if (results[next_] && !results_[next_]) {
      results_[next_] = results[next_];
    }
    if (results_[next_]) {
      PrintResult(next_, *results_[next_]);
    }
  }
  ClearProgress();
}

void FleetConsole::PrintReady() {
  // If job 1 ends before job 0, nothing is printed; the end of job 0 then prints both.
  for (; next_ < results_.size() && results_[next_]; ++next_) {
    PrintResult(next_, *results_[next_]);
  }
}

void FleetConsole::PrintResult(size_t index, const JobResult& result) {
  if (result.ok && !print_ok_) {
    return;
  }
  // Without this the result would be written onto the end of the progress line, which has no line
  // end.
  ClearProgress();
  if (result.ok) {
    Write(stdout, names_[index] + ": OK\n");
  } else {
    Write(stderr, names_[index] + ": " + result.message + "\n");
  }
}

void FleetConsole::Redraw() {
  if (!progress_) {
    return;
  }
  std::vector<std::string> running;
  running.reserve(running_.size());
  for (const size_t index : running_) {
    running.push_back(names_[index]);
  }
  // One column short of the width, so the line never wraps and \r returns
  // to its start.
  const size_t width = TerminalWidth();
  Write(stderr,
        "\r\033[K" + FormatProgress(done_, failed_, names_.size(), running, width > 1 ? width - 1 : 1));
  progress_shown_ = true;
}

void FleetConsole::ClearProgress() {
  if (progress_shown_) {
    Write(stderr, "\r\033[K");
    progress_shown_ = false;
  }
}

}  // namespace tarvo::ctl
