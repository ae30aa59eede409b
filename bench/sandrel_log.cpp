// Cost of a log line: an accepted line (formatted, written and flushed)
// against a bare fwrite+fflush loop writing the same bytes, and a line of a
// suppressed level.
//
// The program runs itself again with a private runtime folder (shared level
// mask, reload event) and module folder (no orvlogcfg.ini), so other
// processes of the machine can't change what is measured.
#include <benchmark/benchmark.h>
#include <sandrel/sandrel.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <platform/win32.h>

namespace fs = std::filesystem;

namespace {

fs::path g_dir;

std::u16string U16(const fs::path& p) { return plat::ToU16(p.string()); }

bool OpenLog(const fs::path& log, DWORD mask) {
  // No rotation while measuring: the bare loop doesn't rotate either.
  return SetEventLoggerOptions(U16(log).c_str(), U16(g_dir / "bench.bak").c_str(), mask,
                               0xFFFFFFFFu);
}

bool WriteSampleLine() {
  return WriteToLogExA(2, "pellicor.dll", "GetAdmnConRootDir", "c:\\src\\pellicor\\dirs.cpp", 42,
                       "root folder %s holds %d sub-folders", "C:\\Program Files\\ORV\\", 6);
}

// The bytes of one accepted line, as the library writes it.
std::string SampleLineBytes() {
  fs::path sample = g_dir / "sample.log";
  fs::remove(sample);
  if (!OpenLog(sample, 15) || !WriteSampleLine()) return "";
  std::ifstream in(sample, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_BareFwriteFlush(benchmark::State& state) {
  const std::string line = SampleLineBytes();
  FILE* f = std::fopen((g_dir / "bare.log").c_str(), "ab");
  if (line.empty() || f == nullptr) {
    state.SkipWithError("cannot prepare the bare loop");
    return;
  }
  for (auto _ : state) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fflush(f);
  }
  std::fclose(f);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_BareFwriteFlush);

void BM_AcceptedLine(benchmark::State& state) {
  const std::string line = SampleLineBytes();
  if (line.empty() || !OpenLog(g_dir / "accepted.log", 3)) {
    state.SkipWithError("cannot open the log");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(WriteSampleLine());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_AcceptedLine);

void BM_AcceptedLineWide(benchmark::State& state) {
  if (!OpenLog(g_dir / "accepted_wide.log", 3)) {
    state.SkipWithError("cannot open the log");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(WriteToLogExW(2, "mirelund.dll", "DBGetSubGroupsForGroup",
                                           "c:\\src\\mirelund\\grppol.cpp", 1234,
                                           u"group %d has %s", 17, u"12 sub-groups"));
  }
}
BENCHMARK(BM_AcceptedLineWide);

void BM_SuppressedLine(benchmark::State& state) {
  if (!OpenLog(g_dir / "suppressed.log", 1)) {
    state.SkipWithError("cannot open the log");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(WriteToLogExA(8, "mirelund.dll", "DBGetSubGroupsForGroup",
                                           "c:\\src\\mirelund\\grppol.cpp", 1234,
                                           "group %d has %d sub-groups", 17, 12));
  }
}
BENCHMARK(BM_SuppressedLine);

}  // namespace

int main(int argc, char** argv) {
  const char* privateDir = std::getenv("SANDREL_BENCH_DIR");
  if (privateDir == nullptr) {
    char pattern[] = "/tmp/sandrel-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    fs::create_directories(fs::path(pattern) / "runtime");
    fs::create_directories(fs::path(pattern) / "module");
    setenv("SANDREL_BENCH_DIR", pattern, 1);
    setenv("ORV_RUNTIME_DIR", (fs::path(pattern) / "runtime").c_str(), 1);
    setenv("ORV_MODULE_DIR", (fs::path(pattern) / "module").c_str(), 1);
    execv("/proc/self/exe", argv);
    return 1;
  }
  g_dir = privateDir;
  // The figure that counts is the ratio of two loops whose cost is mostly a
  // system call, so the repetitions of all loops are interleaved: a change
  // in the machine's load reaches both sides alike. --benchmark_enable_
  // random_interleaving=false runs them one after the other again.
  std::vector<char*> args(argv, argv + argc);
  bool bInterleavingGiven = false;
  for (char* arg : args)
    bInterleavingGiven |= std::strstr(arg, "benchmark_enable_random_interleaving") != nullptr;
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  if (!bInterleavingGiven) args.push_back(interleave);
  args.push_back(nullptr);
  argc = static_cast<int>(args.size()) - 1;
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(g_dir, ec);
  return 0;
}
