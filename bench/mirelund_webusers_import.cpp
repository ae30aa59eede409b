// DBImportWebConUser of a file of 1,000, 3,000 and 10,000 new web-console
// users into "hestoril.db", which holds its administrator, against its
// floor: the same inserts through the SQLite C API, one prepared statement
// in one transaction on a connection kept open, the values read from the
// file beforehand. The file is made by DBExportWebConUser from a list of
// users written through the store; after each call the imported users are
// taken out again (not timed), so every call inserts the same users.
#include <sandrel/sandrel.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "acadmnst/acadmnst.h"
#include "bench/support/mirelund_bench.h"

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

WEBCON_USER_INFO User(const std::string& name, BYTE bType, int nIndex) {
  WEBCON_USER_INFO user;
  std::memset(&user, 0, sizeof(user));
  plat::ToU16(name).copy(user.Username, 99);
  std::snprintf(user.UserGUID, sizeof(user.UserGUID), "6F9619FF-8B86-D011-B42D-%012d", nIndex);
  plat::ToU16("Secret-" + std::to_string(nIndex * 7919)).copy(user.Password, 99);
  user.UserType = bType;
  user.UserStatus = 1;
  std::snprintf(user.EmailId, sizeof(user.EmailId), "operator%d@example.com", nIndex);
  user.bIsAdminEmailIdSet = 1;
  return user;
}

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
  std::vector<WEBCON_USER_INFO> vtUsers = {User("Root", 0, 0)};
  for (int i = 1; i <= nUsers; ++i)
    vtUsers.push_back(User("Operator " + std::to_string(i), static_cast<BYTE>(1 + i % 4), i));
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

// One user's values bound to the insert, parameter i + 1 the file's
// column i: the texts as texts, the integers as integers.
void BindRow(sqlite3_stmt* pInsert, const std::vector<std::string>& row) {
  for (int i : {0, 1, 2, 5, 6})
    sqlite3_bind_text(pInsert, i + 1, row[i].c_str(), -1, SQLITE_STATIC);
  for (int i : {3, 4, 7, 8}) sqlite3_bind_int(pInsert, i + 1, std::atoi(row[i].c_str()));
}

void CApiInsert(benchmark::State& state) {
  orvbench::SqliteFile db(AdminFile());
  sqlite3_stmt* pInsert = nullptr;
  if (sqlite3_prepare_v2(db.get(), kInsert, -1, &pInsert, nullptr) != SQLITE_OK)
    state.SkipWithError(sqlite3_errmsg(db.get()));
  for (auto _ : state) {
    if (pInsert == nullptr) break;
    bool bOk = sqlite3_exec(db.get(), "BEGIN IMMEDIATE TRANSACTION;", nullptr, nullptr,
                            nullptr) == SQLITE_OK;
    for (size_t i = 0; bOk && i < g_fileRows.size(); ++i) {
      BindRow(pInsert, g_fileRows[i]);
      bOk = sqlite3_step(pInsert) == SQLITE_DONE;
      sqlite3_reset(pInsert);
    }
    bOk = bOk && sqlite3_exec(db.get(), "COMMIT TRANSACTION;", nullptr, nullptr, nullptr) ==
                     SQLITE_OK;
    if (!bOk) {
      state.SkipWithError(sqlite3_errmsg(db.get()));
      sqlite3_exec(db.get(), "ROLLBACK;", nullptr, nullptr, nullptr);
      break;
    }
    if (!RemoveImported(state)) break;
  }
  sqlite3_finalize(pInsert);
}

BENCHMARK(DBImportWebConUser)
    ->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CApiInsert)
    ->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

int Run(int argc, char** argv) {
  const orvbench::fs::path base = orvbench::Base();
  orvbench::fs::create_directories(base / "server" / "temp");
  // The server's default logging: errors and the flow lines, to a file.
  SetEventLoggerOptions(plat::ToU16((base / "bench.log").string()).c_str(),
                        plat::ToU16((base / "bench.bak").string()).c_str(), 3, 64u << 20);
  std::vector<WEBCON_USER_INFO> vtAdministrator = {User("Root", 0, 0)};
  if (!StoreUsers(vtAdministrator)) return 1;
  try {
    g_admin.Open(AdminFile());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  orvbench::FloorReporter reporter("DBImportWebConUser", {"CApiInsert"});
  return orvbench::RunSizes(argc, argv, {1000, 3000, 10000}, MakeFile, reporter);
}

}  // namespace

int main(int argc, char** argv) { return orvbench::RunPrivately(argc, argv, false, Run); }
