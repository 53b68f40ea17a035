#include "common/leftovers.h"

#include <charconv>
#include <system_error>
#include <vector>

namespace tarvo::common {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMark = "tmp-";

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string TemporaryName(std::string_view name, unsigned counter) {
  std::string text = ".";
  if (!name.empty()) {
    text += name;
    text += '.';
  }
  return text + std::string(kMark) + std::to_string(CurrentProcessId()) + "-" + std::to_string(counter);
}

std::optional<long> TemporaryOwner(std::string_view name) {
  if (!name.starts_with('.')) {
    return std::nullopt;
  }
  // The mark is searched from the end: the name inside may hold "tmp-" too.
  const size_t mark = name.rfind(kMark);
  if (mark == std::string_view::npos || (mark != 1 && name[mark - 1] != '.') || mark == 2) {
    return std::nullopt;
  }
  const std::string_view numbers = name.substr(mark + kMark.size());
  const size_t dash = numbers.find('-');
  if (dash == std::string_view::npos || !AllDigits(numbers.substr(0, dash)) ||
      !AllDigits(numbers.substr(dash + 1))) {
    return std::nullopt;
  }
  long pid = 0;
  const auto parsed = std::from_chars(numbers.data(), numbers.data() + dash, pid);
  if (parsed.ec != std::errc() || pid <= 0) {
    return std::nullopt;
  }
  return pid;
}

int RemoveLeftovers(const fs::path& folder) {
  std::vector<fs::path> dead;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const auto owner = TemporaryOwner(it->path().filename().string());
    if (owner && !ProcessAlive(*owner)) {
      dead.push_back(it->path());
    }
  }
  int removed = 0;
  for (const fs::path& path : dead) {
    // remove_all takes a symbolic link as the link, never what it leads to.
    std::error_code ignored;
    if (fs::remove_all(path, ignored) > 0) {
      ++removed;
    }
  }
  return removed;
}

}  // namespace tarvo::common
