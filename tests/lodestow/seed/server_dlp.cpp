/*
 * Seeds DLP data into the server database that the policy library also uses. LayDownServerDlp
 * opens its own SQLite connection to rizuvu.db and stops early if the first gate table already has
 * a row. Otherwise it drops the gate tables, writes the catalogues as policy 0's DLP section
 * through DBSetPolicySettings, and then fills the administrator's lists in one transaction.
 * SelectServerDlp reads a policy's DLP section through the library, copies it out before freeing
 * the library's buffer, applies dlpbench::SelectHalf, sets EnableDLP and writes the section back.
 * Every failure is printed by Fail, which returns false so callers can return it directly.
 */
#include "server_dlp.h"

#include <platform/text.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/dlp_catalogue.h"
#include "lodestow_policy/rootlib.h"
#include "polsett/polsett.h"

namespace lodestow_test {
namespace {

// The first table of each catalogue, whose absence lets the preconfigured
// policy's write fill it.
const char* const kGateTables[] = {"DlpGlobalAppCat", "DlpGlobalFileTypeCat",
                                   "DlpGlobalCDataCat"};

// Always returns false, so a caller can write `return Fail(...)`; the detail is printed in
// parentheses after the step name.
bool Fail(const char* pszWhat, const std::string& strDetail) {
  std::fprintf(stderr, "lodestow_seed: %s failed (%s)\n", pszWhat, strDetail.c_str());
  return false;
}

// Deleter for Db, so the connection is closed on every return path, early failures included.
struct CloseDb {
  void operator()(sqlite3* pDb) const { sqlite3_close(pDb); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

// "rizuvu.db" of the root folder the registry names, on a connection of
// its own beside the library's.
Db OpenRizuvu() {
  WCHAR wszRoot[MAX_PATH] = {};
  if (!GetAdminRootDir(wszRoot)) return nullptr;
  // The root folder and "config/rizuvu.db" are joined with no separator added, so the folder text
  // must already end in one.
  const std::string strFile = plat::ToUtf8(wszRoot) + "config/rizuvu.db";
  sqlite3* pDb = nullptr;
  // READWRITE without SQLITE_OPEN_CREATE: a missing file fails here instead of creating an empty
  // database.
  const int nRc = sqlite3_open_v2(strFile.c_str(), &pDb, SQLITE_OPEN_READWRITE, nullptr);
  // Wrapped before rc is checked, so a handle that sqlite3_open_v2 returns on failure is still
  // closed when null is returned.
  Db db(pDb);
  if (nRc != SQLITE_OK) return nullptr;
  // Waits up to 60 s for locks held by the library's own connection instead of failing at once
  // with SQLITE_BUSY.
  sqlite3_busy_timeout(pDb, 60000);
  return db;
}

bool Exec(sqlite3* pDb, const std::string& strSql) {
  char* pszError = nullptr;
  // On failure, the SQL text is reported as the step and SQLite's message as the detail;
  // sqlite3_free accepts the null left on success.
  const bool bOk = sqlite3_exec(pDb, strSql.c_str(), nullptr, nullptr, &pszError) == SQLITE_OK;
  if (!bOk) Fail(strSql.c_str(), pszError != nullptr ? pszError : "");
  sqlite3_free(pszError);
  return bOk;
}

// Whether the table holds a row; false also when it is missing.
bool HasRows(sqlite3* pDb, const char* pszTable) {
  sqlite3_stmt* pStmt = nullptr;
  const std::string strSql = std::string("select 1 from ") + pszTable + " limit 1;";
  // If prepare fails, for example because the table is missing, && skips the step; finalizing the
  // null statement that remains is harmless.
  const bool bRow = sqlite3_prepare_v2(pDb, strSql.c_str(), -1, &pStmt, nullptr) == SQLITE_OK &&
                    sqlite3_step(pStmt) == SQLITE_ROW;
  sqlite3_finalize(pStmt);
  return bRow;
}

// One transaction, rolled back unless committed.
class Transaction {
 public:
  // m_bOpen records whether "begin" succeeded; Open() and the destructor's rollback both depend on
  // it.
  explicit Transaction(sqlite3* pDb) : m_pDb(pDb), m_bOpen(Exec(pDb, "begin transaction;")) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (m_bOpen) sqlite3_exec(m_pDb, "rollback;", nullptr, nullptr, nullptr);
  }
  bool Open() const { return m_bOpen; }
  bool Commit() {
    // A successful commit clears m_bOpen, so the destructor does nothing; a failed commit leaves
    // it set and the destructor rolls back.
    m_bOpen = !Exec(m_pDb, "commit transaction;");
    return !m_bOpen;
  }

 private:
  sqlite3* m_pDb;
  bool m_bOpen;
};

bool FillAdministratorLists(sqlite3* pDb) {
  Transaction transaction(pDb);
  if (!transaction.Open()) return false;
  // Any failing statement returns at once, and the Transaction destructor then rolls back the
  // statements already run.
  for (const std::string& strSql : dlpbench::AdministratorListStatements())
    if (!Exec(pDb, strSql)) return false;
  return transaction.Commit();
}

}  // namespace

bool LayDownServerDlp() {
  Db db = OpenRizuvu();
  if (!db) return Fail("opening rizuvu.db", "no root folder or no file");
  // Only the first gate table is checked: a row there means an earlier seeding, and nothing is
  // changed.
  if (HasRows(db.get(), kGateTables[0])) return true;
  for (const char* pszTable : kGateTables)
    if (!Exec(db.get(), std::string("drop table if exists ") + pszTable + ";")) return false;
  const DLP_SETTINGS catalogues = dlpbench::Catalogues();
  DWORD dwError = 0;
  // Policy id 0 carries the catalogues; a nonzero result is reported with the library's error
  // code.
  if (!DBSetPolicySettings(0, SECTION_DLP_SETTINGS, &catalogues, nullptr, &dwError))
    return Fail("DBSetPolicySettings(0, DLP)", "error " + std::to_string(dwError));
  return FillAdministratorLists(db.get());
}

bool SelectServerDlp(WORD wPolicyId) {
  void* pvData = nullptr;
  DWORD dwError = 0;
  if (!DBGetPolicySettings(wPolicyId, SECTION_DLP_SETTINGS, &pvData, nullptr, &dwError))
    return Fail("DBGetPolicySettings(DLP)", "error " + std::to_string(dwError));
  // The structure is copied by value before DBFreePolicySettings releases the library's buffer.
  DLP_SETTINGS selection = *static_cast<DLP_SETTINGS*>(pvData);
  DBFreePolicySettings(SECTION_DLP_SETTINGS, &pvData, nullptr, &dwError);
  dlpbench::SelectHalf(selection);
  selection.EnableDLP = 1;
  // Fail runs only when the write fails, and its false becomes the result.
  return DBSetPolicySettings(wPolicyId, SECTION_DLP_SETTINGS, &selection, nullptr, &dwError) ||
         Fail("DBSetPolicySettings(DLP)", "error " + std::to_string(dwError));
}

}  // namespace lodestow_test
