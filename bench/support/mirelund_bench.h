// What the database library's benchmarks share.
//
// - A private server installation made before the library loads: the
//   program makes a temporary folder (registry store naming a server root,
//   "ver.cnf", runtime folder, configuration folder, "dorwin.dll") and runs
//   itself again inside it, because the library reads its surroundings in
//   static initialisers. With a MariaDB server wanted, the parent starts one
//   with scripts/mysql-fixture (schema loaded) and stops it at the end, also
//   when the program is interrupted (private_server.h).
// - A reporter that prints, for every measured call, the median, minimum and
//   maximum of its repetitions beside those of its floor (the same work
//   through the C API) and the ratio of the medians.
// - RunSizes: the data of one size is loaded, then that size's benchmarks run
//   with their repetitions interleaved, so a change in the machine's load
//   reaches a call and its floor alike.
#ifndef ORV_BENCH_MIRELUND_BENCH_H
#define ORV_BENCH_MIRELUND_BENCH_H

#include <benchmark/benchmark.h>
#include <mysql.h>
#include <platform/win32.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/blob_text.h"
#include "bench/support/private_server.h"
#include "bench/support/sqlite_file.h"
#include "grppol/records.h"
#include "msqlpool/msqlpool.h"
#include "test_paths.h"

namespace orvbench {

namespace fs = std::filesystem;

inline constexpr char kBaseVariable[] = "ORV_BENCH_BASE";

inline void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// "ver.cnf" of version 7.4: the 8-byte header with the CRC-32 of everything
// from offset 8 in bytes 4-7, then the version record (nibbles swapped).
inline std::string VersionFile74() {
  std::string image(16 + 1060, '\0');
  image[16 + 1056] = static_cast<char>(0x70);
  image[16 + 1057] = static_cast<char>(0x40);
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 8; i < image.size(); ++i) {
    crc ^= static_cast<uint8_t>(image[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (0xEDB88320u ^ (crc >> 1)) : (crc >> 1);
  }
  crc = ~crc;
  for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<char>(crc >> (8 * i));
  return image;
}

inline fs::path Base() { return fs::path(std::getenv(kBaseVariable)); }
inline fs::path ConfigFolder() { return Base() / "server" / "config"; }
inline fs::path MySqlState() { return Base() / "mysql"; }

inline bool MakeInstallation(const fs::path& base) {
  fs::create_directories(base / "modules");
  fs::create_directories(base / "runtime");
  fs::create_directories(base / "server" / "config");
  WriteFile(base / "modules" / "ver.cnf", VersionFile74());
  WriteFile(base / "server" / "dorwin.dll", "ORV-STRINGTABLE 1\n3038 Root\n3039 Default\n");
  setenv("ORV_REGISTRY_FILE", (base / "registry.ini").c_str(), 1);
  setenv("ORV_MODULE_DIR", (base / "modules").c_str(), 1);
  setenv("ORV_RUNTIME_DIR", (base / "runtime").c_str(), 1);
  return plat::SetRegValueW(HKEY_LOCAL_MACHINE,
                            u"SOFTWARE|Microsoft|Windows|CurrentVersion|App Paths|gantrel704.exe",
                            u"Path", plat::ToU16((base / "server").string()).c_str());
}

// Runs body in a process of its own inside a new private installation (and
// beside a private MariaDB server when bWithMySql); returns its exit code.
inline int RunPrivately(int argc, char** argv, bool bWithMySql,
                        const std::function<int(int, char**)>& body) {
  if (std::getenv(kBaseVariable) != nullptr) return body(argc, argv);
  char pattern[] = "/tmp/mirelund-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  setenv(kBaseVariable, pattern, 1);
  int nResult = 1;
  bool bStopped = true;
  {
    std::optional<PrivateServer> server;
    bool bReady = MakeInstallation(pattern);
    if (bReady && bWithMySql) bReady = server.emplace(MySqlState(), pattern).started();
    if (bReady) {
      nResult = RunAgain(argv);
    } else {
      std::fprintf(stderr, "cannot set up the private installation\n");
    }
    bStopped = !server || server->Stop();
  }
  // A server that did not stop is found through its state folder, inside.
  std::error_code ec;
  if (bStopped) fs::remove_all(pattern, ec);
  return nResult;
}

// A policy as the console makes one: a name, both information blocks in
// use and a sentence of description.
inline ACPOLICY ConsolePolicy(int nId, const std::string& name) {
  ACPOLICY policy;
  std::memset(&policy, 0, sizeof(policy));
  policy.PolicyId = static_cast<WORD>(nId);
  policy.ExFlags = 5;
  const std::u16string wname = plat::ToU16(name);
  wname.copy(policy.PolicyName, std::min<size_t>(wname.size(), 255));
  for (int i = 0; i < 145; ++i) {
    policy.RpPolicyInfo[i] = static_cast<BYTE>(i * 7 + nId);
    policy.CpPolicyInfo[i] = static_cast<BYTE>(i < 40 ? 'a' + i % 26 : 0);
  }
  plat::ToU16("Settings of the endpoints of " + name).copy(policy.PolicyDescription, 259);
  return policy;
}

// The statement that writes the row of that policy (its GUID a fixed one).
inline std::string PolicyRowInsert(int nId, const std::string& name) {
  const ACPOLICY policy = ConsolePolicy(nId, name);
  return Sql("insert into policy (PolicyId, ExFlags, PolicyName, OldPolicyName, GUID, RpPolicyInfo, "
             "CpPolicyInfo, PolicyDescription ) values (%d, %u, %Q, %Q, %Q, %Q, %Q, %Q);",
             nId, static_cast<unsigned>(policy.ExFlags), Encoded(plat::ToU16(name)).c_str(),
             Encoded("", 0).c_str(), "3F2504E0-4F89-11D3-9A0C-0305E82C3301",
             Encoded(policy.RpPolicyInfo, sizeof(policy.RpPolicyInfo)).c_str(),
             Encoded(policy.CpPolicyInfo, sizeof(policy.CpPolicyInfo)).c_str(),
             Encoded(policy.PolicyDescription, sizeof(policy.PolicyDescription)).c_str());
}

inline std::string PolicyName(int nId) { return "Branch office " + std::to_string(nId); }

// The MariaDB server of the fixture: DIR/connection.cnf, key=value lines.
struct MySqlServer {
  std::string host, user, password, database;
  unsigned port = 0;
};

inline MySqlServer ReadMySqlServer() {
  MySqlServer server;
  std::ifstream in(MySqlState() / "connection.cnf");
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "host") server.host = value;
    if (key == "port") server.port = static_cast<unsigned>(std::atoi(value.c_str()));
    if (key == "user") server.user = value;
    if (key == "password") server.password = value;
    if (key == "database") server.database = value;
  }
  return server;
}

// A connection of the floor's own (character set "utf8", as the library
// asks for); null, with the reason printed, when the server refuses it.
inline MYSQL* ConnectToServer(const MySqlServer& server) {
  MYSQL* mysql = mysql_init(nullptr);
  mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8");
  if (mysql_real_connect(mysql, server.host.c_str(), server.user.c_str(), server.password.c_str(),
                         server.database.c_str(), server.port, nullptr, 0) == nullptr) {
    std::fprintf(stderr, "connect failed: %s\n", mysql_error(mysql));
    mysql_close(mysql);
    return nullptr;
  }
  return mysql;
}

// Makes the server the library's MySQL database.
inline bool StoreMySqlSettings(const MySqlServer& server) {
  MYSQL_SETTINGS settings;
  settings.port = server.port;
  std::snprintf(settings.server, sizeof(settings.server), "%s", server.host.c_str());
  std::snprintf(settings.user, sizeof(settings.user), "%s", server.user.c_str());
  std::snprintf(settings.password, sizeof(settings.password), "%s", server.password.c_str());
  std::snprintf(settings.database, sizeof(settings.database), "%s", server.database.c_str());
  DWORD dwError = 0;
  if (DBSetMySqlSettings(&settings, &dwError)) return true;
  std::fprintf(stderr, "DBSetMySqlSettings failed (%lu)\n", static_cast<unsigned long>(dwError));
  return false;
}

// Prints each measured call beside its floor once a size has run: median,
// minimum and maximum of the repetitions' real times, and the ratio of the
// medians.
class FloorReporter : public benchmark::ConsoleReporter {
 public:
  // The function names of the measured call and of its floors.
  FloorReporter(std::string measured, std::vector<std::string> floors)
      : m_measured(std::move(measured)), m_floors(std::move(floors)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      m_times[run.run_name.function_name][run.run_name.args].push_back(
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3);
    }
  }

  void Finalize() override {
    benchmark::ConsoleReporter::Finalize();
    for (auto& [args, measured] : m_times[m_measured]) {
      for (const std::string& strFloor : m_floors) {
        std::vector<double>& floor = m_times[strFloor][args];
        if (measured.empty() || floor.empty()) continue;
        const Stats m = StatsOf(measured), f = StatsOf(floor);
        std::printf("%s/%s: median %.3f ms (min %.3f, max %.3f); floor %s: median %.3f ms "
                    "(min %.3f, max %.3f); ratio %.2f\n",
                    m_measured.c_str(), args.c_str(), m.median, m.min, m.max, strFloor.c_str(),
                    f.median, f.min, f.max, m.median / f.median);
      }
    }
    std::fflush(stdout);
    m_times.clear();
  }

 private:
  struct Stats {
    double min, median, max;
  };
  static Stats StatsOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
  }

  std::string m_measured;
  std::vector<std::string> m_floors;
  std::map<std::string, std::map<std::string, std::vector<double>>> m_times;
};

// Initialises Google Benchmark with the flags, and with nRepetitions
// repetitions, interleaved, unless the flags name the count or the
// interleaving themselves.
inline void InitializeRepeated(std::vector<char*> args, int nRepetitions) {
  bool bRepetitions = false, bInterleaving = false;
  for (const char* pszArg : args) {
    const std::string arg = pszArg;
    bRepetitions |= arg.find("benchmark_repetitions") != std::string::npos;
    bInterleaving |= arg.find("benchmark_enable_random_interleaving") != std::string::npos;
  }
  std::string strRepetitions = "--benchmark_repetitions=" + std::to_string(nRepetitions);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  if (!bRepetitions) args.push_back(strRepetitions.data());
  if (!bInterleaving) args.push_back(interleave);
  args.push_back(nullptr);
  int nArgs = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&nArgs, args.data());
}

// Initialises Google Benchmark with interleaved repetitions (5 unless the
// command line names a count), then for each size loads its data and runs
// the benchmarks whose argument is that size. --sizes=N,M,... keeps only
// those sizes; --benchmark_filter applies within each size and may match
// the part of a name before the size ("DBGet") or after it ("11[12]"
// matches "BM_Policy/1000/111" and "BM_Policy/1000/112").
inline int RunSizes(int argc, char** argv, std::vector<int> sizes,
                    const std::function<bool(int)>& load, FloorReporter& reporter) {
  std::vector<char*> args;
  std::string strFilter = ".";
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--sizes=", 0) == 0) {
      sizes.clear();
      for (size_t pos = 8; pos < arg.size(); pos = arg.find(',', pos) + 1) {
        sizes.push_back(std::atoi(arg.c_str() + pos));
        if (arg.find(',', pos) == std::string::npos) break;
      }
      continue;
    }
    if (arg.rfind("--benchmark_filter=", 0) == 0) strFilter = arg.substr(19);
    args.push_back(argv[i]);
  }
  InitializeRepeated(std::move(args), 5);
  for (int nSize : sizes) {
    if (!load(nSize)) {
      std::fprintf(stderr, "loading the data of size %d failed\n", nSize);
      return 1;
    }
    const std::string strSize = "/" + std::to_string(nSize);
    benchmark::RunSpecifiedBenchmarks(&reporter, "(" + strFilter + ").*" + strSize + "(/|$)|" +
                                                     strSize + "/.*(" + strFilter + ")");
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace orvbench

#endif
