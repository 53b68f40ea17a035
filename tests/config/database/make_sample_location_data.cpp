// Writes the sample location database: make_sample_location_data DIR creates
// DIR/LocationData.

#include <cstdio>

#include "sample_database.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s WORKING_DIRECTORY\n", argv[0]);
    return 2;
  }
  return tarvo::test_support::WriteSampleDatabase(argv[1]) ? 0 : 1;
}
