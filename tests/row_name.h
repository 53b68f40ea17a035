// Names the rows of a parameterised test after their `name` member, so a
// failure reads "escape_byte_in_the_crc" instead of "7".
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace tarvo::test_support {

struct RowName {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    std::string name = row.param.name;
    for (char& c : name) {
      const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      if (!alnum) {
        c = '_';
      }
    }
    return name;
  }
};

}  // namespace tarvo::test_support
