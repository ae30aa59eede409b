// A connection of the SQLite C API for what the benchmarks write and read
// beside the library: an installation's rows laid down in plain statements
// and the floors' own work. Statements are text, formatted by SQLite's own
// printf (%Q quotes); a failed statement throws std::runtime_error with
// SQLite's message, so a set-up stops at its first failure.
#ifndef ORV_BENCH_SQLITE_FILE_H
#define ORV_BENCH_SQLITE_FILE_H

#include <sqlite3.h>

#include <cstdarg>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvbench {

// A statement formatted as SQLite formats it.
inline std::string Sql(const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  char* pszSql = sqlite3_vmprintf(pszFormat, args);
  va_end(args);
  std::string strSql = pszSql != nullptr ? pszSql : "";
  sqlite3_free(pszSql);
  return strSql;
}

class SqliteFile {
 public:
  SqliteFile() = default;
  // Opens (and creates) the file, waiting up to a minute for another
  // connection's lock; throws when it does not open.
  explicit SqliteFile(const std::string& strPath) { Open(strPath); }
  ~SqliteFile() { Close(); }
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  void Open(const std::string& strPath) {
    Close();
    if (sqlite3_open_v2(strPath.c_str(), &m_pDB, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
      const std::string strError = m_pDB != nullptr ? sqlite3_errmsg(m_pDB) : "out of memory";
      Close();
      throw std::runtime_error(strPath + ": " + strError);
    }
    sqlite3_busy_timeout(m_pDB, 60000);
  }

  void Close() {
    sqlite3_close_v2(m_pDB);
    m_pDB = nullptr;
  }

  sqlite3* get() const { return m_pDB; }

  // Runs one or more statements, their rows unread.
  void Run(const std::string& strSql) {
    char* pszError = nullptr;
    if (sqlite3_exec(m_pDB, strSql.c_str(), nullptr, nullptr, &pszError) == SQLITE_OK) return;
    const std::string strError = pszError != nullptr ? pszError : sqlite3_errmsg(m_pDB);
    sqlite3_free(pszError);
    throw std::runtime_error(strError + " (" + strSql.substr(0, 200) + ")");
  }

  // Every row of one statement, every value as text ("" for NULL).
  std::vector<std::vector<std::string>> Rows(const std::string& strSql) {
    sqlite3_stmt* pStmt = nullptr;
    if (sqlite3_prepare_v2(m_pDB, strSql.c_str(), -1, &pStmt, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(sqlite3_errmsg(m_pDB)) + " (" + strSql + ")");
    std::vector<std::vector<std::string>> vtRows;
    const int nColumns = sqlite3_column_count(pStmt);
    int nStep = SQLITE_ROW;
    while ((nStep = sqlite3_step(pStmt)) == SQLITE_ROW) {
      std::vector<std::string>& row = vtRows.emplace_back();
      for (int i = 0; i < nColumns; ++i) {
        const unsigned char* pszValue = sqlite3_column_text(pStmt, i);
        row.emplace_back(pszValue != nullptr ? reinterpret_cast<const char*>(pszValue) : "");
      }
    }
    sqlite3_finalize(pStmt);
    if (nStep != SQLITE_DONE)
      throw std::runtime_error(std::string(sqlite3_errmsg(m_pDB)) + " (" + strSql + ")");
    return vtRows;
  }

  // The first value of the first row as a number (0 for none or NULL).
  long long Scalar(const std::string& strSql) {
    const std::vector<std::vector<std::string>> vtRows = Rows(strSql);
    if (vtRows.empty() || vtRows[0].empty()) return 0;
    return std::atoll(vtRows[0][0].c_str());
  }

 private:
  sqlite3* m_pDB = nullptr;
};

}  // namespace orvbench

#endif  // ORV_BENCH_SQLITE_FILE_H
