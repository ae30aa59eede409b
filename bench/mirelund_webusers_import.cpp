// DBImportWebConUser of a file of 1,000, 3,000 and 10,000 new web-console
// users into "hestoril.db", which holds its administrator, against its
// floor: the same inserts through the SQLite C API, one prepared statement
// in one transaction on a connection kept open, the values read from the
// file beforehand (CApiInsert); and against the same with the file read
// too (CApiCopy). Beside those the import checks every user of the file
// (its password deciphered) before it writes, and finds the stored users.
// The file is made by DBExportWebConUser from a list of users written
// through the store; after each call the imported users are taken out
// again (not timed), so every call inserts the same users.
#include <sandrel/sandrel.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "acadmnst/acadmnst.h"
#include "bench/support/mirelund_bench.h"
#include "bench/support/web_user.h"

namespace {

constexpr char kInsert[] =
    "insert into WebConUsers(Username, UserGUID, Password, UserType, UserStatus, PendingTask, "
    "EmailId, TempPassword, IsTempPwdAuthenticated, IsAdminEmailIdSet) values (?, ?, ?, ?, ?, "
    "32, ?, ?, ?, ?);";
// The file's columns in the order of the insert's parameters.
constexpr char kFileRows[] =
    "select Username, UserGUID, Password, UserType, UserStatus, EmailId, TempPassword, "
    "IsTempPwdAuthenticated, IsAdminEmailIdSet from WebConUsers where UserType != 0;";

orvbench::SqliteFile g_admin;
std::string g_strFile;                               // the export file of the current size
std::vector<std::vector<std::string>> g_fileRows;    // its users, as kFileRows reads them

std::string AdminFile() { return (orvbench::ConfigFolder() / "hestoril.db").string(); }

// Writes the users through the store (its list replaces every user).
bool StoreUsers(std::vector<WEBCON_USER_INFO>& vtUsers) {
  DWORD dwError = 0;
  if (DBSetACAdminSetting(6, nullptr, &vtUsers, 0, &dwError)) return true;
  std::fprintf(stderr, "DBSetACAdminSetting failed (%lu)\n", static_cast<unsigned long>(dwError));
  return false;
}

// The export file of nUsers users of types 1 to 4; "hestoril.db" is left
// with its administrator alone.
bool MakeFile(int nUsers) {
  std::vector<WEBCON_USER_INFO> vtUsers = {orvbench::WebUser("Root", 0, 0)};
  for (int i = 1; i <= nUsers; ++i)
    vtUsers.push_back(orvbench::WebUser("Operator " + std::to_string(i), static_cast<BYTE>(1 + i % 4), i));
  if (!StoreUsers(vtUsers)) return false;
  WCHAR wszFile[MAX_PATH] = {};
  DWORD dwError = 0;
  if (!DBExportWebConUser(wszFile, MAX_PATH, &dwError)) {
    std::fprintf(stderr, "DBExportWebConUser failed (%lu)\n", static_cast<unsigned long>(dwError));
    return false;
  }
  g_strFile = plat::ToUtf8(wszFile);
  vtUsers.resize(1);
  if (!StoreUsers(vtUsers)) return false;
  orvbench::SqliteFile file(g_strFile);
  g_fileRows = file.Rows(kFileRows);
  return static_cast<int>(g_fileRows.size()) == nUsers;
}

// Takes the imported users out again (not timed).
bool RemoveImported(benchmark::State& state) {
  state.PauseTiming();
  bool bRemoved = true;
  try {
    g_admin.Run("delete from WebConUsers where UserType != 0;");
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    bRemoved = false;
  }
  state.ResumeTiming();
  return bRemoved;
}

void DBImportWebConUser(benchmark::State& state) {
  const std::u16string wstrFile = plat::ToU16(g_strFile);
  for (auto _ : state) {
    DWORD dwError = 0;
    if (!::DBImportWebConUser(wstrFile.c_str(), &dwError)) {
      state.SkipWithError("DBImportWebConUser failed");
      break;
    }
    if (!RemoveImported(state)) break;
  }
}

// The file's columns i (kFileRows) bound to the insert's parameters i + 1:
// the texts as texts, the integers as integers.
constexpr int kTextColumns[] = {0, 1, 2, 5, 6};
constexpr int kIntegerColumns[] = {3, 4, 7, 8};

// Runs one insert with its values bound; false when it fails.
bool StepInsert(sqlite3_stmt* pInsert) {
  const bool bDone = sqlite3_step(pInsert) == SQLITE_DONE;
  sqlite3_reset(pInsert);
  return bDone;
}

// Runs inserts() (bool()) in one transaction that takes the write lock at
// its start; false, rolled back and the benchmark marked, on an error.
template <typename Inserts>
bool InOneTransaction(benchmark::State& state, sqlite3* pDB, Inserts&& inserts) {
  const bool bOk =
      sqlite3_exec(pDB, "BEGIN IMMEDIATE TRANSACTION;", nullptr, nullptr, nullptr) == SQLITE_OK &&
      inserts() && sqlite3_exec(pDB, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (bOk) return true;
  state.SkipWithError(sqlite3_errmsg(pDB));
  sqlite3_exec(pDB, "ROLLBACK;", nullptr, nullptr, nullptr);
  return false;
}

// The insert prepared on the floors' own connection, kept open.
class FloorInsert {
 public:
  explicit FloorInsert(benchmark::State& state) : m_db(AdminFile()) {
    if (sqlite3_prepare_v2(m_db.get(), kInsert, -1, &m_pInsert, nullptr) != SQLITE_OK)
      state.SkipWithError(sqlite3_errmsg(m_db.get()));
  }
  ~FloorInsert() { sqlite3_finalize(m_pInsert); }
  FloorInsert(const FloorInsert&) = delete;
  FloorInsert& operator=(const FloorInsert&) = delete;

  sqlite3* Db() const { return m_db.get(); }
  sqlite3_stmt* get() const { return m_pInsert; }

 private:
  orvbench::SqliteFile m_db;
  sqlite3_stmt* m_pInsert = nullptr;
};

// The same inserts, their values read from the file beforehand.
void CApiInsert(benchmark::State& state) {
  const FloorInsert insert(state);
  for (auto _ : state) {
    if (insert.get() == nullptr) break;
    const bool bOk = InOneTransaction(state, insert.Db(), [&] {
      for (const std::vector<std::string>& row : g_fileRows) {
        for (int i : kTextColumns)
          sqlite3_bind_text(insert.get(), i + 1, row[i].c_str(), -1, SQLITE_STATIC);
        for (int i : kIntegerColumns)
          sqlite3_bind_int(insert.get(), i + 1, std::atoi(row[i].c_str()));
        if (!StepInsert(insert.get())) return false;
      }
      return true;
    });
    if (!bOk || !RemoveImported(state)) break;
  }
}

// The same inserts with the file read as well: opened for each run, as the
// import opens it, its rows stepped through straight into the inserts.
void CApiCopy(benchmark::State& state) {
  const FloorInsert insert(state);
  for (auto _ : state) {
    if (insert.get() == nullptr) break;
    orvbench::SqliteFile file(g_strFile);
    sqlite3_stmt* pRows = nullptr;
    if (sqlite3_prepare_v2(file.get(), kFileRows, -1, &pRows, nullptr) != SQLITE_OK) {
      state.SkipWithError(sqlite3_errmsg(file.get()));
      break;
    }
    const bool bOk = InOneTransaction(state, insert.Db(), [&] {
      while (sqlite3_step(pRows) == SQLITE_ROW) {
        for (int i : kTextColumns)
          sqlite3_bind_text(insert.get(), i + 1,
                            reinterpret_cast<const char*>(sqlite3_column_text(pRows, i)), -1,
                            SQLITE_STATIC);
        for (int i : kIntegerColumns)
          sqlite3_bind_int(insert.get(), i + 1, sqlite3_column_int(pRows, i));
        if (!StepInsert(insert.get())) return false;
      }
      return true;
    });
    sqlite3_finalize(pRows);
    if (!bOk || !RemoveImported(state)) break;
  }
}

BENCHMARK(DBImportWebConUser)
    ->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CApiInsert)
    ->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CApiCopy)
    ->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

int Run(int argc, char** argv) {
  const orvbench::fs::path base = orvbench::Base();
  orvbench::fs::create_directories(base / "server" / "temp");
  // The server's default logging: errors and the flow lines, to a file.
  SetEventLoggerOptions(plat::ToU16((base / "bench.log").string()).c_str(),
                        plat::ToU16((base / "bench.bak").string()).c_str(), 3, 64u << 20);
  std::vector<WEBCON_USER_INFO> vtAdministrator = {orvbench::WebUser("Root", 0, 0)};
  if (!StoreUsers(vtAdministrator)) return 1;
  try {
    g_admin.Open(AdminFile());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  orvbench::FloorReporter reporter("DBImportWebConUser", {"CApiInsert", "CApiCopy"});
  return orvbench::RunSizes(argc, argv, {1000, 3000, 10000}, MakeFile, reporter);
}

}  // namespace

int main(int argc, char** argv) { return orvbench::RunPrivately(argc, argv, false, Run); }
