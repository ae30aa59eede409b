// A benchmark that measures nothing, for bench_starter_test.sh: the
// starter the database library's benchmarks share (orvbench::RunPrivately)
// lays down a private installation, starts its MariaDB server and runs
// this program again inside them. The run writes what the program made to
// the file its argument names, a line each ("state" and the server's state
// folder, "folder" and the installation's, "process" and its own pid, that
// of the measuring child), and ends normally once that file has been
// removed.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/support/mirelund_bench.h"

namespace {

int Run(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path told = argv[1];
  const std::filesystem::path draft = told.string() + ".tmp";
  std::ofstream(draft) << "state " << orvbench::MySqlState().string() << '\n'
                       << "folder " << orvbench::Base().string() << '\n'
                       << "process " << getpid() << '\n';
  std::filesystem::rename(draft, told);
  while (std::filesystem::exists(told)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return orvbench::RunPrivately(argc, argv, true, Run); }
