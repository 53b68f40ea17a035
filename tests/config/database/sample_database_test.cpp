#include "sample_database.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/database/database_test_support.h"
#include "config/database/location_tree.h"

namespace tarvo::database {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;

const fs::path kSampleWorkingDirectory = TARVO_SAMPLE_WORKING_DIRECTORY;

// The kept sample is exactly what the generator writes today.
TEST(SampleDatabase, MatchesItsGenerator) {
  test_support::TempWorkingDirectory work;
  ASSERT_TRUE(test_support::WriteSampleDatabase(work.path()));
  std::vector<fs::path> generated;
  for (const auto& entry : fs::recursive_directory_iterator(work.Data())) {
    generated.push_back(fs::relative(entry.path(), work.Data()));
  }
  std::vector<fs::path> kept;
  for (const auto& entry : fs::recursive_directory_iterator(kSampleWorkingDirectory / "LocationData")) {
    kept.push_back(fs::relative(entry.path(), kSampleWorkingDirectory / "LocationData"));
  }
  std::sort(generated.begin(), generated.end());
  std::sort(kept.begin(), kept.end());
  ASSERT_EQ(kept, generated);
  for (const auto& path : kept) {
    if (fs::is_regular_file(work.Data() / path)) {
      EXPECT_EQ(ReadFile(kSampleWorkingDirectory / "LocationData" / path), ReadFile(work.Data() / path))
          << path;
    }
  }
}

TEST(SampleDatabase, BuildsTwoLocationsWithThreeEncoders) {
  const LocationDatabase database(kSampleWorkingDirectory);
  LocationTree tree(database);
  tree.Build();
  ASSERT_EQ(tree.TopLevel().size(), 2u);
  std::vector<std::string> encoders;
  for (const NodeId location : tree.TopLevel()) {
    for (const NodeId encoder : tree.Node(location).children) {
      encoders.push_back(tree.Node(location).label + "/" + tree.Node(encoder).label);
    }
  }
  EXPECT_EQ(encoders, (std::vector<std::string>{"Hochberg/Enc1 - 127.0.0.1", "Hochberg/Enc2 - COM1",
                                                "Talstation/Studio - 127.0.0.1"}));
  EXPECT_EQ(ReadFile(kSampleWorkingDirectory / "LocationData/Hochberg/Enc1/tcp.txt"),
            "127.0.0.1\r\n4001\r\nTCP/IP\r\n3\r\n1\r\n");
}

}  // namespace
}  // namespace tarvo::database
