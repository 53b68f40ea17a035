// The assignment table's files in a folder of their own.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setup/assignment_table.h"
#include "support/recording.h"
#include "support/temporary_folder.h"

namespace tarvo::setup::test {

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every slot distinct, including negative and out-of-list values, so a
// misplaced value cannot go unnoticed.
inline AssignmentTable DistinctTable() {
  AssignmentTable table;
  for (int group = 0; group < kGroupCount; ++group) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
      table.SetSlot(group, slot, Slot{group * 100 + slot - 1, -(group * 1000 + slot * 7) - 1});
    }
  }
  return table;
}

class AssignmentFileOnDiskTest : public ::testing::Test {
 protected:
  test_support::TemporaryFolder dir_{"setup-table"};
  test_support::RecordingSink messages_;
};

}  // namespace tarvo::setup::test
