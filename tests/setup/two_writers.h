// Two writers storing at once into one settings file, as the window program
// and tarvoctl may: each stores `count` numbers named by its letter and the
// number ("A0" = 0, "A1" = 1, ...), and none of them may go missing.
#pragma once

#include <string>
#include <vector>

namespace tarvo::setup::test {

// The numbers one writer stores, one write at a time; how many failed.
template <typename Store>
int StoreNumbers(const std::string& path, char writer, int count) {
  Store store(path);
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    failures += store.WriteNumber(std::string(1, writer) + std::to_string(i), i) != 0 ? 1 : 0;
  }
  return failures;
}

// What the writers left out, read through a Store of its own.
template <typename Store>
std::vector<std::string> LostValues(const std::string& path, const std::vector<char>& writers, int count) {
  Store store(path);
  std::vector<std::string> lost;
  for (const char prefix : writers) {
    for (int i = 0; i < count; ++i) {
      const std::string name = std::string(1, prefix) + std::to_string(i);
      if (store.ReadNumber(name) != i) {
        lost.push_back(name);
      }
    }
  }
  return lost;
}

}  // namespace tarvo::setup::test
