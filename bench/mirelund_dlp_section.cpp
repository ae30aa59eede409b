// Cost of reading a policy's DLP settings section over catalogues of a
// server's size: 1,000 applications in 20 categories, 300 file types, 5
// confidential-data categories of 20 sub-categories each applying to 50
// of 200 countries, 200 dictionaries, and white lists of 100 applications,
// 100 domains and 50 network shares; about half of every list selected.
// Argument: the number of policies holding such selections.
//
// The floor runs the very statements one read runs (recorded from the
// library's connection) through the SQLite C API, reading every column of
// every row as text: what the read costs the database alone.
//
// The program runs itself again with a private runtime folder, so that no
// other process changes the shared log level while it measures.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <platform/win32.h>
#include <sandrel/sandrel.h>

#include "grppol/schema.h"
#include "internal/internal.h"
#include "orv_test_env.h"
#include "polsett/dlp_section.h"
#include "shared/dbscope.h"

namespace fs = std::filesystem;

namespace {

// A policy of every argument's selections.
constexpr WORD kReadPolicy = 1;

// --- Statements the library's connections run, while recording.

bool g_bRecording = false;
std::vector<std::string> g_vtStatements;

int TraceStatement(unsigned, void*, void*, void* pSql) {
  if (g_bRecording) g_vtStatements.emplace_back(static_cast<const char*>(pSql));
  return 0;
}

// Every connection opened from now on (the library's too) reports the
// statements it starts.
int TraceEveryConnection(sqlite3* pDB, const char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(pDB, SQLITE_TRACE_STMT, TraceStatement, nullptr);
  return SQLITE_OK;
}

// --- The catalogues.

std::string Name(const char* pszStem, int nId) { return pszStem + std::to_string(nId); }

std::vector<DLP_APP_CATEGORY_STATUS> Applications() {
  std::vector<DLP_APP_CATEGORY_STATUS> vtCategories(20);
  for (int c = 0; c < 20; ++c) {
    vtCategories[c].CategoryId = static_cast<DWORD>(c + 1);
    vtCategories[c].CategoryName = Name("Application category ", c + 1);
    for (int a = 0; a < 50; ++a) {
      const int nId = c * 50 + a + 1;
      DLP_APPLICATION_STATUS app;
      app.LocalAppId = static_cast<DWORD>(nId);
      app.AppName = Name(nId % 2 ? "application " : "Application ", 1000 - nId);
      app.Platform = static_cast<BYTE>(1 + nId % 3);
      app.vtApplicationId = {Name("com.vendor.product", nId)};
      if (nId % 3 == 0) app.vtApplicationId.push_back(Name("com.vendor.helper", nId));
      vtCategories[c].vtApplications.push_back(app);
    }
  }
  return vtCategories;
}

// Categories 1 to 11 without 5, whose members are the custom file types.
std::vector<DLP_CATEGORY_STATUS> FileTypes() {
  std::vector<DLP_CATEGORY_STATUS> vtCategories;
  int nId = 1;
  for (DWORD dwCategory = 1; dwCategory <= 11; ++dwCategory) {
    DLP_CATEGORY_STATUS category;
    category.Id = dwCategory;
    category.Name = Name("File type category ", static_cast<int>(dwCategory));
    if (dwCategory != 5) {
      for (int f = 0; f < 30; ++f, ++nId) {
        DLP_FILE_TYPE_STATUS fileType;
        fileType.FileTypeId = static_cast<DWORD>(nId);
        fileType.FileTypeName = Name("type", nId);
        for (int m = 0; m <= nId % 3; ++m) fileType.vtMimeTypes.push_back(Name("application/x-", nId * 10 + m));
        category.vtFileTypes.push_back(fileType);
      }
    }
    vtCategories.push_back(category);
  }
  return vtCategories;
}

std::vector<DLP_CATEGORY_STATUS> ConfidentialData() {
  std::vector<DLP_CATEGORY_STATUS> vtCategories(5);
  for (int c = 0; c < 5; ++c) {
    vtCategories[c].Id = static_cast<DWORD>(c + 1);
    vtCategories[c].Name = Name("Confidential category ", c + 1);
    for (int s = 0; s < 20; ++s) {
      DLP_CATEGORY_STATUS sub;
      const int nSub = c * 20 + s + 1;
      sub.Id = static_cast<DWORD>(nSub);
      sub.Name = Name("Sub-category ", nSub);
      for (int k = 0; k < 50; ++k) {
        const int nCountry = (nSub + 4 * k) % 200 + 1;  // 50 different countries of 200
        DLP_CDATA_COUNTRY_STATUS country;
        country.CountryId = static_cast<DWORD>(nCountry);
        country.CountryName = Name("Country ", nCountry);
        country.CountryCode = Name("C", nCountry);
        sub.vtCountries.push_back(country);
      }
      vtCategories[c].vtSubCategories.push_back(sub);
    }
  }
  return vtCategories;
}

void FillAdministratorLists(CppSQLite3DB& db) {
  CppSQLite3FormatBuffer sql;
  std::string strKeywords;
  for (int k = 0; k < 30; ++k) strKeywords += Name("keyword", k) + "\n";
  for (int d = 1; d <= 200; ++d) {
    db.runStatement(sql.format("insert into DlpGlobalDictionary values (%d, %Q, 'd', %Q, 30);", d,
                               Name("Dictionary ", d).c_str(), strKeywords.c_str()));
  }
  for (int i = 1; i <= 100; ++i) {
    db.runStatement(sql.format("insert into DlpGlobalAppWhiteList values (%d, %Q, %Q, %Q, 1);", i,
                               Name("app", i).append(".exe").c_str(), Name("App ", i).c_str(),
                               Name("id-", i).c_str()));
    db.runStatement(sql.format("insert into DlpGlobalDomainWhiteList values (%d, %Q);", i,
                               Name("domain", i).append(".example").c_str()));
  }
  for (int i = 1; i <= 50; ++i) {
    db.runStatement(sql.format("insert into DlpGlobalNetShareWhiteList values (%d, %Q, 1);", i,
                               Name("\\\\server\\share", i).c_str()));
  }
  for (int i = 1; i <= 20; ++i) {
    db.runStatement(sql.format("insert into DlpGlobalCustomFileTypes values (%d, %Q);", 1000 + i,
                               Name("custom", i).c_str()));
  }
}

// Every other entry of every list selected.
template <typename E>
void SelectHalf(std::vector<E>& vtEntries) {
  for (size_t i = 0; i < vtEntries.size(); ++i) vtEntries[i].status = i % 2 ? 0 : 1;
}

void SelectHalf(DLP_SETTINGS& settings) {
  for (DLP_APP_CATEGORY_STATUS& category : settings.vtAppCategories) SelectHalf(category.vtApplications);
  for (DLP_CATEGORY_STATUS& category : settings.vtFileTypeCategories) SelectHalf(category.vtFileTypes);
  SelectHalf(settings.vtCDataCategories);
  for (DLP_CATEGORY_STATUS& category : settings.vtCDataCategories) {
    SelectHalf(category.vtSubCategories);
    for (DLP_CATEGORY_STATUS& sub : category.vtSubCategories) SelectHalf(sub.vtCountries);
  }
  SelectHalf(settings.vtDictionaries);
  SelectHalf(settings.vtAppWhiteList);
  SelectHalf(settings.vtDomainWhiteList);
  SelectHalf(settings.vtNetShareWhiteList);
}

// The section's write as the front door makes it.
bool Write(const DLP_SETTINGS& settings, WORD wPolicyId) {
  DWORD dwError = 0;
  dbscope::CSqliteFile file;
  if (!file.Open(DB_TYPE_RIZUVU, &dwError)) return false;
  dbscope::CSqliteTransaction transaction(file.get());
  if (!CreatePolicySettingTable(file.get(), POLSETT_TABLE_ID_DLP_SETTINGS, &dwError) ||
      !SetDLPSetting(file.get(), &settings, wPolicyId, &dwError))
    return false;
  transaction.Commit();
  return true;
}

bool Read(WORD wPolicyId, DLP_SETTINGS* pSettings) {
  DWORD dwError = 0;
  return GetDLPSetting(pSettings, wPolicyId, &dwError) != FALSE;
}

// The installation, the catalogues and the selections of the policies
// written so far (policies 0 to 9 exist).
class Catalogue {
 public:
  bool Prepare() {
    installation_ = std::make_unique<orvtest::ServerInstallation>("mirelund_dlp_bench");
    orvtest::WriteText(installation_->Root() / "dorwin.dll",
                       "ORV-STRINGTABLE 1\n3038 Root\n3039 Default\n");
    if (!installation_->NameRoot()) return false;
    const fs::path log = installation_->Base() / "bench.log";
    SetEventLoggerOptions(plat::ToU16(log.string()).c_str(),
                          plat::ToU16((installation_->Base() / "bench.bak").string()).c_str(), 1,
                          64u << 20);
    DWORD dwError = 0;
    if (!OpenDatabase(&dwError)) return false;
    CppSQLite3DB db;
    if (!OpenDatabase(&db, DB_TYPE_RIZUVU, &dwError)) return false;
    CppSQLite3FormatBuffer sql;
    for (int nId = 2; nId <= 9; ++nId)
      db.runStatement(sql.format("insert into policy values (%d, 0, %Q, NULL, %Q, 'x', 'x', NULL);",
                                 nId, Name("p", nId).c_str(), Name("guid-", nId).c_str()));
    DLP_SETTINGS seed;
    seed.vtAppCategories = Applications();
    seed.vtFileTypeCategories = FileTypes();
    seed.vtCDataCategories = ConfidentialData();
    if (!Write(seed, 0)) return false;
    FillAdministratorLists(db);
    CloseDatabase(&db);
    if (!Read(0, &selection_)) return false;
    SelectHalf(selection_);
    return true;
  }

  // Writes the selections of policies 0 to n - 1 that are not there yet.
  bool SelectIn(int nPolicies) {
    for (; nWritten_ < nPolicies; ++nWritten_) {
      if (!Write(selection_, static_cast<WORD>(nWritten_))) return false;
    }
    return true;
  }

  fs::path File() const { return installation_->Config() / "rizuvu.db"; }

 private:
  std::unique_ptr<orvtest::ServerInstallation> installation_;
  DLP_SETTINGS selection_;
  int nWritten_ = 0;
};

Catalogue* g_pCatalogue = nullptr;

bool Ready(benchmark::State& state) {
  if (g_pCatalogue->SelectIn(static_cast<int>(state.range(0)))) return true;
  state.SkipWithError("cannot write the selections");
  return false;
}

void BM_GetDLPSetting(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    DLP_SETTINGS settings;
    if (!Read(kReadPolicy, &settings)) {
      state.SkipWithError("GetDLPSetting failed");
      return;
    }
    benchmark::DoNotOptimize(settings.vtCDataCategories.data());
  }
}

// The same statements on the C API, every value read as text.
void BM_FloorSameStatements(benchmark::State& state) {
  if (!Ready(state)) return;
  g_vtStatements.clear();
  g_bRecording = true;
  DLP_SETTINGS recorded;
  const bool bRead = Read(kReadPolicy, &recorded);
  g_bRecording = false;
  sqlite3* pDB = nullptr;
  if (!bRead || sqlite3_open_v2(g_pCatalogue->File().c_str(), &pDB, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(pDB);
    state.SkipWithError("cannot record the statements");
    return;
  }
  for (auto _ : state) {
    for (const std::string& strSql : g_vtStatements) {
      sqlite3_stmt* pStmt = nullptr;
      if (sqlite3_prepare_v2(pDB, strSql.c_str(), -1, &pStmt, nullptr) != SQLITE_OK) continue;
      std::vector<std::string> vtValues;
      const int nColumns = sqlite3_column_count(pStmt);
      while (sqlite3_step(pStmt) == SQLITE_ROW) {
        for (int i = 0; i < nColumns; ++i) {
          const unsigned char* pszValue = sqlite3_column_text(pStmt, i);
          vtValues.emplace_back(pszValue != nullptr ? reinterpret_cast<const char*>(pszValue) : "");
        }
      }
      sqlite3_finalize(pStmt);
      benchmark::DoNotOptimize(vtValues.data());
    }
  }
  state.counters["statements"] = static_cast<double>(g_vtStatements.size());
  sqlite3_close(pDB);
}
// The selections only grow: each argument's read and floor run before the
// next argument writes more policies.
BENCHMARK(BM_GetDLPSetting)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorSameStatements)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDLPSetting)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorSameStatements)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("MIRELUND_DLP_BENCH_RUNTIME") == nullptr) {
    char pattern[] = "/tmp/mirelund-dlp-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    setenv("MIRELUND_DLP_BENCH_RUNTIME", pattern, 1);
    setenv("ORV_RUNTIME_DIR", pattern, 1);
    execv("/proc/self/exe", argv);
    return 1;
  }
  sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(TraceEveryConnection));
  Catalogue catalogue;
  g_pCatalogue = &catalogue;
  benchmark::Initialize(&argc, argv);
  try {
    if (!catalogue.Prepare()) {
      std::fprintf(stderr, "cannot prepare the catalogues\n");
      return 1;
    }
  } catch (const CppSQLite3Exception& e) {
    std::fprintf(stderr, "cannot prepare the catalogues: %s\n", e.message());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(std::getenv("MIRELUND_DLP_BENCH_RUNTIME"), ec);
  return 0;
}
