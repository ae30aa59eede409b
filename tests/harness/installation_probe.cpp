// A test program that hangs in its installation, for
// ctest_interrupt_test.sh: it lays down a server installation where the
// database library's tests do (orvtest::MemoryTempRoot), writes the
// installation's folder to the file its argument names, and waits to be
// killed by its ctest time-out.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "orv_test_env.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  orvtest::ServerInstallation installation("probe", orvtest::MemoryTempRoot());
  const std::string told = std::string(argv[1]) + ".tmp";
  std::ofstream(told) << installation.Base().string() << '\n';
  std::filesystem::rename(told, argv[1]);
  for (;;) pause();
}
