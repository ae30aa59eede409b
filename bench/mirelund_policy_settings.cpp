// A policy's settings in a "rizuvu.db" of N policies (10, 100, 1,000), each
// with all twenty sections filled: the samples of the settings tests with
// lists of tens of entries, the DLP section over the DLP benchmark's
// catalogues with about half of every list selected, and the device and
// application-control catalogues of the settings tests. Policy 1 is written
// through the front door; every other policy is its copy (DBInsertPolicy
// with policy 1 as the reference), as the console makes policies; the
// policy rows are the console's (their GUIDs the library's own), and the
// copy's MySQL mirror, without a server here, is only logged.
//
// - BM_Policy/N/101: DBGetPolicySettings of section 1 for policy 1, then
//   DBFreePolicySettings.
// - BM_Policy/1000/1nn: DBSetPolicySettings of section nn of policy 1 with
//   the record its own read gives.
// Each against BM_PolicyFloor with the same arguments: the very statements
// the call ran (recorded from the library's connections) through the SQLite
// C API on one open connection, every column of every row read as text;
// the call's own transactions are among them (a write's, and the read
// transactions of a whole read), so the floor takes SQLite's locks as the
// call does.
//
// The whole read also against BM_PolicyLimit: the same rows read the
// fastest honest way (limit_read.h), one query a table the read's
// statements name, the country statuses matched in memory.
//
// Repetitions are interleaved; the report gives median, minimum and maximum
// beside the floor's and the ratio of the medians.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/dlp_catalogue.h"
#include "bench/support/first_open.h"
#include "bench/support/limit_read.h"
#include "bench/support/mirelund_bench.h"
#include "bench/support/statement_floor.h"
#include "grppol/grppol.h"
#include "polsett/polsett.h"
#include "section_samples.h"
#include "whole_policy_data.h"

namespace {

constexpr WORD kPolicy = 1;
// Lists of tens of entries (the samples' lists grow with the seed; an odd
// seed keeps the patch schedule consistent with its section).
constexpr int kSeed = 21;
constexpr int kWholeRead = 101;  // second argument: 100 + section id

// --- The data.

std::string RizuvuFile() { return (orvbench::ConfigFolder() / "rizuvu.db").string(); }

// The DLP benchmark's catalogues, seeded by the preconfigured policy's
// first DLP write, and the administrator's lists.
bool SeedLargeDlp() {
  DLP_SETTINGS seed;
  seed.vtAppCategories = dlpbench::Applications();
  seed.vtFileTypeCategories = dlpbench::FileTypes();
  seed.vtCDataCategories = dlpbench::ConfidentialData();
  DWORD dwError = 0;
  if (!DBSetPolicySettings(0, SECTION_DLP_SETTINGS, &seed, nullptr, &dwError)) return false;
  orvbench::SqliteFile db(RizuvuFile());
  dlpbench::FillAdministratorLists(db);
  return true;
}

// About half of every DLP list selected in policies 0 and 1.
bool SelectLargeDlp() {
  DWORD dwError = 0;
  void* pvData = nullptr;
  if (!DBGetPolicySettings(0, SECTION_DLP_SETTINGS, &pvData, nullptr, &dwError)) return false;
  DLP_SETTINGS selection = *static_cast<DLP_SETTINGS*>(pvData);
  DBFreePolicySettings(SECTION_DLP_SETTINGS, &pvData, nullptr, &dwError);
  dlpbench::SelectHalf(selection);
  selection.EnableDLP = 1;
  return DBSetPolicySettings(0, SECTION_DLP_SETTINGS, &selection, nullptr, &dwError) &&
         DBSetPolicySettings(kPolicy, SECTION_DLP_SETTINGS, &selection, nullptr, &dwError);
}

// The catalogues of the settings tests, whose helper writes through a
// connection of the library's wrapper of its own.
bool RegisterTestCatalogues() {
  CppSQLite3DB db;
  db.open(RizuvuFile().c_str());
  return polsett_test::RegisterCatalogues(db);
}

// A policy as the console makes one with the settings of policy 1.
bool AddPolicy(int nId) {
  ACPOLICY policy = orvbench::ConsolePolicy(nId, orvbench::PolicyName(nId));
  DWORD dwError = 0;
  return DBInsertPolicy(&policy, kPolicy, &dwError);
}

int g_nPolicies = 0;

// Policies 0 to nPolicies - 1.
bool LoadPolicies(int nPolicies) {
  DWORD dwError = 0;
  if (g_nPolicies == 0) {
    if (!orvbench::OpenThroughLibrary() || !RegisterTestCatalogues() || !SeedLargeDlp() ||
        !polsett_test::WriteWholePolicy(0, kSeed, &dwError) ||
        !polsett_test::WriteWholePolicy(kPolicy, kSeed, &dwError) || !SelectLargeDlp())
      return false;
    g_nPolicies = kPolicy + 1;
  }
  for (; g_nPolicies < nPolicies; ++g_nPolicies)
    if (!AddPolicy(g_nPolicies)) return false;
  return true;
}

// --- The calls.

bool ReadWhole() {
  void* pvData = nullptr;
  DWORD dwError = 0;
  return DBGetPolicySettings(kPolicy, SECTION_ALL_SETTINGS, &pvData, nullptr, &dwError) &&
         DBFreePolicySettings(SECTION_ALL_SETTINGS, &pvData, nullptr, &dwError);
}

// A section of policy 1 as its own read gives it, written back.
class SectionRecord {
 public:
  explicit SectionRecord(DWORD dwSectionId) : m_dwSectionId(dwSectionId) {
    DWORD dwError = 0;
    DBGetPolicySettings(kPolicy, dwSectionId, &m_pvData, nullptr, &dwError);
  }
  ~SectionRecord() {
    DWORD dwError = 0;
    DBFreePolicySettings(m_dwSectionId, &m_pvData, nullptr, &dwError);
  }
  SectionRecord(const SectionRecord&) = delete;
  SectionRecord& operator=(const SectionRecord&) = delete;

  bool Write() const {
    DWORD dwError = 0;
    return m_pvData != nullptr &&
           DBSetPolicySettings(kPolicy, m_dwSectionId, m_pvData, nullptr, &dwError);
  }

 private:
  DWORD m_dwSectionId;
  void* m_pvData = nullptr;
};

bool Call(int nWhat, const SectionRecord* pRecord) {
  return nWhat == kWholeRead ? ReadWhole() : pRecord->Write();
}

std::unique_ptr<SectionRecord> RecordFor(int nWhat) {
  if (nWhat == kWholeRead) return nullptr;
  return std::make_unique<SectionRecord>(static_cast<DWORD>(nWhat - 100));
}

void BM_Policy(benchmark::State& state) {
  const int nWhat = static_cast<int>(state.range(1));
  const auto pRecord = RecordFor(nWhat);
  for (auto _ : state) {
    if (!Call(nWhat, pRecord.get())) {
      state.SkipWithError("the call failed");
      return;
    }
  }
}

// A connection of the C API to the installation's "rizuvu.db" for the
// recorded statements; null, with the benchmark skipped, when there are none
// or the file does not open.
sqlite3* OpenForStatements(benchmark::State& state, const std::vector<std::string>& vtStatements) {
  sqlite3* pDB = nullptr;
  const std::string strFile = (orvbench::ConfigFolder() / "rizuvu.db").string();
  if (vtStatements.empty() || sqlite3_open(strFile.c_str(), &pDB) != SQLITE_OK) {
    sqlite3_close(pDB);
    state.SkipWithError("cannot record the statements");
    return nullptr;
  }
  sqlite3_busy_timeout(pDB, 60000);
  return pDB;
}

// The statements of one call, replayed on one connection.
void BM_PolicyFloor(benchmark::State& state) {
  const int nWhat = static_cast<int>(state.range(1));
  const auto pRecord = RecordFor(nWhat);
  const std::vector<std::string> vtStatements =
      statementfloor::Record([&] { return Call(nWhat, pRecord.get()); });
  sqlite3* pDB = OpenForStatements(state, vtStatements);
  if (pDB == nullptr) return;
  if (std::getenv("ORV_BENCH_COSTLIEST") != nullptr) statementfloor::PrintCostliest(pDB, vtStatements, 15);
  for (auto _ : state) statementfloor::Replay(pDB, vtStatements);
  state.counters["statements"] = static_cast<double>(vtStatements.size());
  sqlite3_close(pDB);
}

// The rows of the whole read, one query a table it touches.
void BM_PolicyLimit(benchmark::State& state) {
  const std::vector<std::string> vtStatements = statementfloor::Record(&ReadWhole);
  sqlite3* pDB = OpenForStatements(state, vtStatements);
  if (pDB == nullptr) return;
  const std::vector<limitread::Table> vtTables = limitread::TablesOf(pDB, vtStatements);
  for (auto _ : state) limitread::Read(pDB, vtTables, kPolicy);
  state.counters["tables"] = static_cast<double>(vtTables.size());
  sqlite3_close(pDB);
}

void Register(int nPolicies, int nWhat) {
  const std::pair<const char*, void (*)(benchmark::State&)> functions[] = {
      {"BM_Policy", &BM_Policy},
      {"BM_PolicyFloor", &BM_PolicyFloor},
      {"BM_PolicyLimit", &BM_PolicyLimit}};
  for (const auto& [pszName, pFunction] : functions) {
    if (pFunction == &BM_PolicyLimit && nWhat != kWholeRead) continue;
    benchmark::RegisterBenchmark(pszName, pFunction)
        ->Args({nPolicies, nWhat})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

int Run(int argc, char** argv) {
  statementfloor::TraceEveryConnection();
  for (int nPolicies : {10, 100, 1000}) Register(nPolicies, kWholeRead);
  for (int nSection = SECTION_SCAN_SETTINGS;
       nSection <= static_cast<int>(SECTION_SCHD_PATCH_MANAGEMENT_SETTINGS);
       ++nSection)
    Register(1000, 100 + nSection);
  orvbench::FloorReporter reporter("BM_Policy", {"BM_PolicyFloor", "BM_PolicyLimit"});
  try {
    return orvbench::RunSizes(argc, argv, {10, 100, 1000}, LoadPolicies, reporter);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot load the policies: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "cannot load the policies\n");
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) { return orvbench::RunPrivately(argc, argv, false, Run); }
