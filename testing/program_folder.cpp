// The GoogleTest main: every test runs from its own scratch program folder.
#include <gtest/gtest.h>

#include "program_folder.h"

int main(int argc, char** argv) {
  return vorlix::testing::RunInScratchFolder(argc, argv, [](int n, char** args) {
    ::testing::InitGoogleTest(&n, args);
    return RUN_ALL_TESTS();
  });
}
