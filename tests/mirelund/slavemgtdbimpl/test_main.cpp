// The entry of every MySQL test program of this folder: one server
// installation for the whole run.
#include <gtest/gtest.h>

#include "installation_env.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new mirelund_test::ServerEnvironment());
  return RUN_ALL_TESTS();
}
