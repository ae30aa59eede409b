// A client benchmark that measures nothing, for bench_starter_test.sh: the
// frame of mirelund_clientwrite and mirelund_clientread (clientbench::Main)
// starts its MariaDB server and lays down its installation, and the one
// benchmark writes what the program made to the file its argument names
// (as bench_starter_probe does: a "state" line, and a "folder" line for the
// temporary folder and for the installation) and ends normally once that
// file has been removed.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/support/client_bench.h"

namespace {

namespace fs = std::filesystem;

void Told(const fs::path& told, const clientbench::Setup& setup) {
  // Main names the server's connection file STATE/connection.cnf, STATE
  // being in the program's temporary folder.
  const fs::path state = fs::path(std::getenv("ORV_TEST_MYSQL_CNF")).parent_path();
  const fs::path draft = told.string() + ".tmp";
  std::ofstream(draft) << "state " << state.string() << '\n'
                       << "folder " << state.parent_path().string() << '\n'
                       << "folder " << setup.installation->Base().string() << '\n';
  fs::rename(draft, told);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const fs::path told = argv[1];
  char* args[] = {argv[0], nullptr};
  const auto registerAll = [told](clientbench::Setup& setup) {
    const auto wait = [told, &setup](benchmark::State& state) {
      for (auto _ : state) {
        Told(told, setup);
        while (fs::exists(told)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    };
    benchmark::RegisterBenchmark("Wait", wait)->Iterations(1)->Repetitions(1);
  };
  return clientbench::Main(1, args, "harness_client_bench_probe", false, registerAll, {});
}
